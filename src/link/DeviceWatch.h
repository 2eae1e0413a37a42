#pragma once
// Tells when a serial device may have been plugged in: a name created in (or moved into) a
// watched folder, or a name there whose attributes changed (the device manager gives a new
// device node its group and mode just after creating it). Watches folders with inotify; the
// notifications arrive on the thread that created the watch, through its Qt event loop, so
// nothing here runs on a thread of its own and an idle watch costs nothing.
#include "platform/UniqueFd.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

class TDeviceWatch {
public:
    // Called on the creating thread with the full path of each name that appeared.
    using Appeared = std::function<void(const std::filesystem::path&)>;

    explicit TDeviceWatch(Appeared onAppeared);
    ~TDeviceWatch();
    TDeviceWatch(const TDeviceWatch&) = delete;
    TDeviceWatch& operator=(const TDeviceWatch&) = delete;

    // Watches these folders from now on instead of the earlier ones. A folder that does not
    // exist (or cannot be watched) is left out. Returns how many are watched.
    size_t Watch(const std::vector<std::filesystem::path>& folders);
    std::vector<std::filesystem::path> Folders() const;

private:
    void ReadEvents();

    Appeared onAppeared_;
    UniqueFd fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::filesystem::path> folders_; // by watch descriptor
};
