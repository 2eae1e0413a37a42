/*
 * Watches folders with inotify and reports each name that appears in them. The constructor opens a
 * non-blocking descriptor and attaches a Qt socket notifier, so ReadEvents runs on the creating
 * thread's event loop whenever events wait. Watch replaces the watched folders, kept by watch
 * descriptor, and ReadEvents maps each event's descriptor back to its folder to build the full
 * path.
 */
#include "link/DeviceWatch.h"

#include "platform/LinkLog.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes inotify_add_watch fail for a path that is not a folder, so Watch leaves it out.
// IN_ATTRIB catches a node whose mode or group changes just after creation.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;

} // namespace

TDeviceWatch::TDeviceWatch(Appeared onAppeared)
    : onAppeared_(std::move(onAppeared)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Without a descriptor no notifier is made, and Watch then watches nothing and returns 0.
    if (!fd_) {
        qCDebug(lcLink, "no device watch: inotify: %s", std::strerror(errno));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_.Get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

TDeviceWatch::~TDeviceWatch() {
    notifier_.reset(); // before the descriptor closes
}

size_t TDeviceWatch::Watch(const std::vector<std::filesystem::path>& folders) {
    if (!fd_)
        return 0;
    std::map<int, std::filesystem::path> watched;
    for (const std::filesystem::path& folder : folders) {
        // The same folder gives the same watch descriptor again.
        const int wd = ::inotify_add_watch(fd_.Get(), folder.c_str(), kWatchedEvents);
        if (wd >= 0)
            watched.emplace(wd, folder);
    }
    // A folder kept in the new list got its old descriptor back above, so only dropped folders are
    // removed here.
    for (const auto& [wd, folder] : folders_)
        if (!watched.count(wd))
            ::inotify_rm_watch(fd_.Get(), wd);
    folders_ = std::move(watched);
    return folders_.size();
}

std::vector<std::filesystem::path> TDeviceWatch::Folders() const {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : folders_)
        folders.push_back(entry.second);
    return folders;
}

void TDeviceWatch::ReadEvents() {
    alignas(inotify_event) std::array<char, 4096> buffer;
    std::set<std::filesystem::path> appeared; // once per name and batch
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EAGAIN: all read
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Each record is the fixed header followed by len name bytes, so this steps to the
            // next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || (event->mask & IN_ISDIR))
                continue;
            const auto folder = folders_.find(event->wd);
            if (folder != folders_.end())
                appeared.insert(folder->second / event->name);
        }
    }
    // The set turns a create and its attribute change for the same name into one call per batch.
    for (const std::filesystem::path& path : appeared)
        if (onAppeared_)
            onAppeared_(path);
}
