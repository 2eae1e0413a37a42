#include "link/PortSearch.h"

#include "link/Time.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/LinkLog.h"

#include <algorithm>
#include <exception>
#include <string_view>

TPortSearch::TPortSearch(SensorTables& tables, TComm& comm, std::filesystem::path settingsFile,
                         ReplyHooks* replyHooks, Hooks hooks)
    : tables_(tables), comm_(comm), settingsFile_(std::move(settingsFile)), replyHooks_(replyHooks),
      hooks_(std::move(hooks)) {}

TPortSearch::~TPortSearch() {
    StopPoller();
}

void TPortSearch::StopPoller() {
    if (!comThread_)
        return;
    comThread_->Terminate();
    comThread_->WaitFor();
    comThread_.reset();
}

const char* TPortSearch::LinkStateText() const {
    if (tables_.LinkActive == 1)
        return "On-Line";
    return SearchStep == 0 ? "Off-Line" : "Search-Line";
}

void TPortSearch::SearchTick() {
    if (AutoReconnect != (deviceWatch_ != nullptr))
        UpdateDeviceWatch(); // switched on or off
    if (SearchStep == 0 && AutoReconnect) {
        if (plugSeen_ && tables_.LinkActive != 1) {
            StartIfPlugged();
            return;
        }
        ReconnectWhenDue();
    }
    switch (SearchStep) {
    case 1:
        PortIndex = 0;
        if (hooks_.SetProgress)
            hooks_.SetProgress(0);
        StopPoller();
        // A port still open (the button pressed just after a success) would make every Open
        // fail as "already assigned": start from a closed port.
        comm_.Close();
        portNote_.clear();
        SavedPort = IniFile(settingsFile_).ReadString(SettingsSection, PortKey, DefaultPort);
        if (deviceWatch_)
            UpdateDeviceWatch(); // the settings may name other devices now
        tables_.LinkActive = 0;
        comm_.SetDeviceName(SavedPort);
        comm_.SetBaudRate(br38400);
        SearchStep = 2;
        break;
    case 2:
        OpenAndProbe();
        break;
    case 3:
        if (tables_.RxSeen == 1) {
            SavedPort = comm_.DeviceName();
            // A settings file that cannot be written must not keep the link down: the link
            // comes up, and the error is reported once after that.
            std::exception_ptr saveError;
            try {
                IniFile(settingsFile_).WriteString(SettingsSection, PortKey, SavedPort);
            } catch (const EIniFileException&) {
                saveError = std::current_exception();
            }
            // The probe and its answer are the search's, not the poller's: the poller counts
            // its own requests and their replies from 0. The answer is dropped here, so that
            // it is neither counted nor taken as the reply to the poller's first request.
            comm_.PurgeIn();
            comThread_ = std::make_unique<TComThread>(tables_, comm_, replyHooks_);
            comThread_->RaiseRequest(ReqReadSetup | ReqReadInfo);
            if (hooks_.EnableDisplayTimer)
                hooks_.EnableDisplayTimer();
            tables_.LinkActive = 1;
            SearchStep = 0;
            if (deviceWatch_)
                UpdateDeviceWatch(); // the saved port may be another one now
            qCDebug(lcLink, "link up on %s (%s)", SavedPort.c_str(), comm_.DevicePath().c_str());
            if (saveError)
                std::rethrow_exception(saveError);
        } else if (ProbeTimedOut == 1) {
            qCDebug(lcLink, "%s (%s): no answer to the probe", comm_.DeviceName().c_str(),
                    comm_.DevicePath().c_str());
            comm_.Close();
            SearchStep = 4;
        }
        break;
    case 4:
        if (PortIndex > 9) {
            SearchStep = 0; // no port answered: Off-Line
            break;
        }
        comm_.SetDeviceName(PortList[static_cast<size_t>(PortIndex)]);
        ++PortIndex;
        if (hooks_.SetProgress)
            hooks_.SetProgress(PortIndex);
        SearchStep = 2;
        break;
    default:
        break;
    }
}

void TPortSearch::ReconnectWhenDue() {
    if (tables_.LinkActive == 1) {
        downNoted_ = false;
        return;
    }
    if (!downNoted_) {
        downNoted_ = true;
        downSince_ = TickNow();
        return;
    }
    if (TickElapsed(downSince_) > ReconnectDelayMs) {
        qCDebug(lcLink, "searching again for the sensor by itself");
        downNoted_ = false;
        Start();
    }
}

void TPortSearch::OpenAndProbe() {
    comm_.Open(); // raises when the port opened but could not be set up: SearchStep stays 2
    if (!comm_.Enabled()) {
        NoteOpenFailure();
        SearchStep = 4;
        return;
    }
    tables_.RxSeen = 0;
    // The probe is the 0x10 request; any byte that comes back counts as an answer.
    uint8_t probe[SensorFrame::ShortLength];
    SensorFrame::EncodeRequest(SensorFrame::CmdReadSetup, tables_, probe);
    comm_.Write(probe, sizeof probe);
    ProbeTimedOut = 0;
    if (hooks_.ArmProbeTimer)
        hooks_.ArmProbeTimer();
    SearchStep = 3;
}

void TPortSearch::NoteOpenFailure() {
    const PortFault fault = comm_.LastOpenFault();
    if (fault != PortFault::InUse && fault != PortFault::NoPermission)
        return; // absent ports are the normal case of a search
    if (!portNote_.empty())
        portNote_ += "\n";
    portNote_ += comm_.DeviceName() + ": " + PortFaultText(fault);
}

std::vector<std::filesystem::path> TPortSearch::WatchedFolders() const {
    return deviceWatch_ ? deviceWatch_->Folders() : std::vector<std::filesystem::path>{};
}

void TPortSearch::UpdateDeviceWatch() {
    if (!AutoReconnect) {
        deviceWatch_.reset();
        plugSeen_ = false;
        return;
    }
    // The folders follow the settings, read again at every search: the device folder, and the
    // folder of every device that the saved port or a [Ports] entry names by its path.
    const PortNameContext names = comm_.PortNames();
    std::vector<std::filesystem::path> named;
    const IniFile settings(settingsFile_);
    const std::string saved = settings.ReadString(SettingsSection, PortKey, DefaultPort);
    if (!ComPortNumber(saved))
        named.emplace_back(saved);
    if (!names.SettingsFile.empty()) {
        const IniFile ports(names.SettingsFile);
        for (int n = 1; n <= static_cast<int>(PortList.size()); ++n) {
            const std::string device = std::string(
                IniText::TrimBlanks(ports.ReadString(PortsSection, "COM" + std::to_string(n), "")));
            if (!device.empty())
                named.emplace_back(device);
        }
    }
    std::vector<std::filesystem::path> folders{names.DeviceDir};
    for (std::filesystem::path& device : named) {
        device = device.lexically_normal();
        if (device.has_parent_path() &&
            std::find(folders.begin(), folders.end(), device.parent_path()) == folders.end())
            folders.push_back(device.parent_path());
    }
    if (!deviceWatch_)
        deviceWatch_ = std::make_unique<TDeviceWatch>(
            [this](const std::filesystem::path& path) { DeviceAppeared(path); });
    if (folders != deviceWatch_->Folders() || named != namedDevices_)
        deviceWatch_->Watch(folders);
    namedDevices_ = std::move(named);
}

bool TPortSearch::IsSerialCandidate(const std::filesystem::path& path) const {
    const std::filesystem::path device = path.lexically_normal();
    if (std::find(namedDevices_.begin(), namedDevices_.end(), device) != namedDevices_.end())
        return true;
    if (device.parent_path() != comm_.PortNames().DeviceDir.lexically_normal())
        return false;
    // The names that number the ports "COM1", "COM2", ... (PortNames.h).
    const std::string name = device.filename().string();
    for (const std::string_view prefix : {"ttyUSB", "ttyACM", "ttyS"})
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    return false;
}

void TPortSearch::DeviceAppeared(const std::filesystem::path& path) {
    if (!AutoReconnect || !IsSerialCandidate(path))
        return;
    qCDebug(lcLink, "a serial device appeared: %s", path.c_str());
    plugSeen_ = true;
    StartIfPlugged();
}

void TPortSearch::StartIfPlugged() {
    if (!plugSeen_ || SearchStep != 0 || tables_.LinkActive == 1)
        return; // looked at again when the link is down and no search runs
    qCDebug(lcLink, "searching for the sensor at once: a serial device appeared");
    Start();
    // The first step now (it stops an old poller and closes the port): the search opens the
    // port at the next tick of the connection timer, as it does when it starts at a tick.
    try {
        SearchTick();
    } catch (...) {
        // Nothing of step 1 raises on a closed port; should it, the next tick tries again.
        qCDebug(lcLink, "a search started by a new device: %s", LogText(std::current_exception()));
    }
}
