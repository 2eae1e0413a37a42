#pragma once
// Finding the sensor and bringing the link up: the step machine run by the main window's
// connection timer. A search tries the port saved in the settings file, then "COM1" to "COM10";
// on each it opens the port at 38400 baud, sends the 0x10 request as a probe and waits up to
// 2000 ms for any byte. The first port that answers is saved, the probe's answer is dropped, a
// new poller is created on it, the first reads are raised and LinkActive becomes 1. Everything
// here runs on the UI thread.
#include "link/Comm.h"
#include "link/Comthread.h"
#include "link/DeviceWatch.h"
#include "model/SensorTables.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPortSearch {
public:
    // What the search drives in the main window.
    struct Hooks {
        std::function<void()> ArmProbeTimer;      // enable TimerSearch (2000 ms)
        std::function<void()> EnableDisplayTimer; // enable TimerVisual
        std::function<void(int)> SetProgress;     // ProgressBarCOM position
    };

    static constexpr std::array<const char*, 10> PortList = {
        "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"};
    static constexpr const char* DefaultPort = "COM1";
    static constexpr const char* SettingsSection = "Vextor";
    static constexpr const char* PortKey = "PortComm";

    TPortSearch(SensorTables& tables, TComm& comm, std::filesystem::path settingsFile,
                ReplyHooks* replyHooks, Hooks hooks);
    ~TPortSearch();
    TPortSearch(const TPortSearch&) = delete;
    TPortSearch& operator=(const TPortSearch&) = delete;

    // "Connetti" and the main window's first showing: the search starts at the next tick.
    void Start() {
        SearchStep = 1;
        downNoted_ = false;
        plugSeen_ = false; // this search looks at every port anyway
    }
    // One step, at every tick of TimerConnect.
    void SearchTick();
    // With AutoReconnect set, a link that is down (lost, or a search that found nothing) is
    // searched for again by itself once it has been down for more than ReconnectDelayMs, and
    // again after each search that fails, until the sensor answers: a sensor switched off and
    // on behind an adapter that stayed plugged in.
    //
    // A serial device that appears meanwhile (an adapter plugged in: a tty node in the device
    // folder, or the device or link that the saved port or a [Ports] entry names) starts a
    // search at once, without waiting for the retry: its first step runs there and then, the
    // port is opened at the next tick. No search starts while one runs or while the link is up;
    // a device that appeared then starts one as soon as the link is down and no search runs.
    bool AutoReconnect = false;
    static constexpr uint32_t ReconnectDelayMs = 5000;
    // A device appeared at `path` (the device watch calls this; tests may too).
    void DeviceAppeared(const std::filesystem::path& path);
    // The folders watched for new devices while AutoReconnect is set (tests).
    std::vector<std::filesystem::path> WatchedFolders() const;
    // The tick of TimerSearch: the probe wait is over.
    void ProbeTimeout() { ProbeTimedOut = 1; }
    // Asks the poller to stop, waits for it (serving its hand-offs) and destroys it.
    void StopPoller();

    TComThread* ComThread() const { return comThread_.get(); }
    // "On-Line", "Off-Line" or "Search-Line".
    const char* LinkStateText() const;
    // Why the last search could not use a port that exists (for instance no permission), for
    // the port label's tooltip; empty when there is nothing to say.
    const std::string& PortNote() const { return portNote_; }

    int32_t SearchStep = 0; // 0 idle, 1 start, 2 open and probe, 3 wait, 4 next port
    int16_t PortIndex = 0;
    uint8_t ProbeTimedOut = 0;
    std::string SavedPort;

private:
    void OpenAndProbe();
    void NoteOpenFailure();
    void ReconnectWhenDue();
    void UpdateDeviceWatch();
    bool IsSerialCandidate(const std::filesystem::path& path) const;
    void StartIfPlugged();

    SensorTables& tables_;
    TComm& comm_;
    std::filesystem::path settingsFile_;
    ReplyHooks* replyHooks_;
    Hooks hooks_;
    std::unique_ptr<TComThread> comThread_;
    std::string portNote_;
    bool downNoted_ = false; // the link is down and downSince_ holds since when
    uint32_t downSince_ = 0;
    std::unique_ptr<TDeviceWatch> deviceWatch_;       // while AutoReconnect is set
    std::vector<std::filesystem::path> namedDevices_; // the saved port's and [Ports] devices
    bool plugSeen_ = false; // a device appeared since the last search started
};
