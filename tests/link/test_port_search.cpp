// The port search over real pseudo-terminals: the order of the ports tried, what is saved, the
// progress shown, and stopping the poller at a new search or at shutdown.
#include "SensorSim.h"
#include "link/PortSearch.h"
#include "platform/IniFile.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>

namespace {

class PortSearchTest : public testing::Test {
protected:
    void SetUp() override {
        TestApp(); // the device watch's notifications come through the event loop
        ASSERT_TRUE(folder.isValid());
        settings = std::filesystem::path(folder.path().toStdString()) / "vextor-config.INI";
        PortNameContext names;
        names.DeviceDir = folder.path().toStdString(); // no real serial devices in the list
        names.SysTtyDir = folder.path().toStdString();
        names.SettingsFile = settings;
        comm.SetPortNameContext(names);
        comm.OnRxChar = [this](TThreadComm*, uint32_t count) {
            ReceiveWaitingBytes(tables, search->ComThread(), count);
        };
        TPortSearch::Hooks hooks;
        hooks.ArmProbeTimer = [this] { ++probes; };
        hooks.EnableDisplayTimer = [this] { ++displayEnabled; };
        hooks.SetProgress = [this](int p) { progress.push_back(p); };
        search = std::make_unique<TPortSearch>(tables, comm, settings, nullptr, hooks);
    }
    void TearDown() override {
        search.reset(); // the poller stops before the port closes
        comm.Close();
    }

    // Settings with the saved port (none: no PortComm key) and COMn mapped to the given devices;
    // every other COMn maps to a device that does not exist.
    void WriteSettings(const std::optional<std::string>& saved,
                       const std::map<int, std::string>& ports) {
        std::string text = "[Vextor]\r\n";
        if (saved)
            text += "PortComm=" + *saved + "\r\n";
        text += "[Ports]\r\n";
        for (int n = 1; n <= 10; ++n) {
            auto it = ports.find(n);
            text += "COM" + std::to_string(n) + "=" +
                    (it != ports.end() ? it->second : folder.path().toStdString() + "/none") +
                    "\r\n";
        }
        std::ofstream(settings, std::ios::binary) << text;
    }
    std::unique_ptr<SensorSimulator> Sim(bool silent = false) {
        SensorSimulator::Options o;
        o.Faults.Silent = silent;
        if (getenv("SIM_LOG"))
            o.Log = [](const std::string& t) { fprintf(stderr, "sim: %s\n", t.c_str()); };
        return std::make_unique<SensorSimulator>(o);
    }

    // Runs the search to its end, as the timers would, and returns the ports opened in turn.
    std::vector<std::string> RunSearch() {
        std::vector<std::string> tried;
        search->Start();
        for (int tick = 0; tick < 100 && search->SearchStep != 0; ++tick) {
            if (search->SearchStep == 2)
                tried.push_back(comm.DeviceName());
            if (search->SearchStep == 3) {
                // Waits for an answer as the 2000 ms probe timer would.
                if (!SpinUntil([&] { return tables.RxSeen == 1; }, 2000))
                    search->ProbeTimeout();
            }
            search->SearchTick();
        }
        return tried;
    }

    QTemporaryDir folder;
    std::filesystem::path settings;
    SensorTables tables;
    TComm comm;
    std::unique_ptr<TPortSearch> search;
    int probes = 0;
    int displayEnabled = 0;
    std::vector<int> progress;
};

TEST_F(PortSearchTest, SavedPortFirstThenTheListUntilTheSensorAnswers) {
    auto sim = Sim();
    WriteSettings("COM1", {{5, sim->SlavePath()}});
    const auto tried = RunSearch();
    EXPECT_EQ(tried, (std::vector<std::string>{"COM1", "COM1", "COM2", "COM3", "COM4", "COM5"}));
    EXPECT_EQ(IniFile(settings).ReadString("Vextor", "PortComm", ""), "COM5");
    EXPECT_EQ(progress.back(), 5);
    EXPECT_EQ(tables.LinkActive, 1);
    ASSERT_NE(search->ComThread(), nullptr);
    EXPECT_EQ(search->ComThread()->RequestFlags.load() & (ReqReadSetup | ReqReadInfo),
              unsigned(ReqReadSetup | ReqReadInfo));
    EXPECT_EQ(displayEnabled, 1);
    EXPECT_STREQ(search->LinkStateText(), "On-Line");
    // The first reads follow: the parameter block arrives.
    EXPECT_TRUE(SpinUntil([&] { return tables.SetupReceived == 1; }, 10000));
}

TEST_F(PortSearchTest, ASavedPortThatAnswersAtOnceIsTheOnlyOneTried) {
    auto sim = Sim();
    WriteSettings(sim->SlavePath(), {});
    EXPECT_EQ(RunSearch(), (std::vector<std::string>{sim->SlavePath()}));
    EXPECT_EQ(IniFile(settings).ReadString("Vextor", "PortComm", ""), sim->SlavePath());
    EXPECT_EQ(progress, (std::vector<int>{0}));
    EXPECT_EQ(probes, 1);
}

TEST_F(PortSearchTest, ASilentPortIsClosedAfterTheProbeWaitAndTheSearchGoesOn) {
    auto silent = Sim(/*silent=*/true);
    auto sensor = Sim();
    WriteSettings("COM2", {{2, silent->SlavePath()}, {3, sensor->SlavePath()}});
    EXPECT_EQ(RunSearch(), (std::vector<std::string>{"COM2", "COM1", "COM2", "COM3"}));
    EXPECT_EQ(IniFile(settings).ReadString("Vextor", "PortComm", ""), "COM3");
    EXPECT_EQ(probes, 3);
}

TEST_F(PortSearchTest, NoSensorAnywhereEndsOffLineAfterElevenAttempts) {
    WriteSettings(std::nullopt, {}); // no PortComm: "COM1" first
    const auto tried = RunSearch();
    ASSERT_EQ(tried.size(), 11u);
    EXPECT_EQ(tried[0], "COM1");
    EXPECT_EQ(tried[1], "COM1");
    EXPECT_EQ(tried[10], "COM10");
    EXPECT_EQ(search->SearchStep, 0);
    EXPECT_EQ(progress.back(), 10);
    EXPECT_EQ(tables.LinkActive, 0);
    EXPECT_STREQ(search->LinkStateText(), "Off-Line");
    EXPECT_EQ(search->ComThread(), nullptr);
}

TEST_F(PortSearchTest, WithoutASettingsFileTheSearchStartsAtCom1) {
    std::vector<std::string> tried = RunSearch();
    ASSERT_EQ(tried.size(), 11u);
    EXPECT_EQ(tried[0], "COM1");
    EXPECT_EQ(tried[1], "COM1");
    EXPECT_EQ(tried[10], "COM10");
    EXPECT_FALSE(std::filesystem::exists(settings)) << "nothing is written without an answer";
}

TEST_F(PortSearchTest, ALostLinkStaysDownUntilANewSearchStopsTheOldPoller) {
    auto sim = Sim();
    WriteSettings(sim->SlavePath(), {});
    RunSearch();
    ASSERT_TRUE(SpinUntil([&] { return tables.SetupReceived == 1; }, 10000));
    SimFaults f;
    f.Silent = true;
    sim->SetFaults(f);
    ASSERT_TRUE(SpinUntil([&] { return search->ComThread()->LinkCounters.LinksLost == 1; }, 10000));
    EXPECT_STREQ(search->LinkStateText(), "Off-Line");
    EXPECT_FALSE(comm.Enabled());
    const TComThread* old = search->ComThread();
    ASSERT_NE(old, nullptr) << "the poller lives on after the loss";
    sim->SetFaults({});
    EXPECT_EQ(RunSearch(), (std::vector<std::string>{sim->SlavePath()})); // "Connetti"
    EXPECT_EQ(tables.LinkActive, 1);
    EXPECT_EQ(search->ComThread()->LinkCounters.LinksLost, 0) << "a new poller counts afresh";
}

// The probe and its answer are the search's: the poller's statistics count neither, so the good
// replies never outnumber the frames sent, on the first connection and on the one after a loss.
TEST_F(PortSearchTest, TheStatisticsCountNeitherTheProbeNorItsAnswer) {
    auto sim = Sim();
    WriteSettings(sim->SlavePath(), {});
    enum class Connection { First, AfterALoss };
    for (const Connection connection : {Connection::First, Connection::AfterALoss}) {
        SCOPED_TRACE(connection == Connection::First ? "first connection" : "after a loss");
        if (connection == Connection::AfterALoss) {
            SimFaults silent;
            silent.Silent = true;
            sim->SetFaults(silent);
            ASSERT_TRUE(
                SpinUntil([&] { return search->ComThread()->LinkCounters.LinksLost == 1; }, 10000));
            const TLinkCounters& lost = search->ComThread()->LinkCounters;
            EXPECT_EQ(lost.RepliesGood + 1, lost.FramesSent) << "all answered but the last";
            sim->SetFaults({});
        }
        const uint64_t probes = sim->RequestCount(0x10);
        ASSERT_EQ(RunSearch(), (std::vector<std::string>{sim->SlavePath()}));
        ASSERT_EQ(sim->RequestCount(0x10), probes + 1) << "one probe";
        const TLinkCounters& counters = search->ComThread()->LinkCounters;
        // Sampled on this thread, where the receiver counts: 0x10, 0x15 and two polls.
        int worst = 0; // the largest excess of good replies over frames sent seen
        ASSERT_TRUE(SpinUntil(
            [&] {
                worst = std::max(worst, counters.RepliesGood - counters.FramesSent);
                return counters.RepliesGood >= 4;
            },
            15000));
        EXPECT_LE(worst, 0) << "more good replies than frames sent";
        EXPECT_GE(counters.FramesSent, counters.RepliesGood);
        EXPECT_LE(counters.FramesSent, counters.RepliesGood + 1) << "one reply at most to come";
        EXPECT_EQ(counters.ChecksumErrors, 0);
        EXPECT_EQ(sim->RequestCount(0x10), probes + 2) << "the probe and the first read";
    }
}

TEST_F(PortSearchTest, ANewSearchWhileThePortIsStillOpenStartsFromAClosedPort) {
    auto sim = Sim();
    WriteSettings(sim->SlavePath(), {});
    RunSearch();
    ASSERT_TRUE(comm.Enabled());
    // "Connetti" pressed in the moment after a success: the search closes the port first
    // instead of failing every Open with "Port already assigned".
    EXPECT_EQ(RunSearch(), (std::vector<std::string>{sim->SlavePath()}));
    EXPECT_EQ(tables.LinkActive, 1);
}

// With AutoReconnect set, an adapter pulled and plugged back in: the device that appears starts
// a search there and then, before any tick of the connection timer (which the test does not run
// until the search has started, so the 5-second retry cannot be what starts it). The search
// finds the sensor; a fresh poller sends 0x10 and 0x15 first. The device is the link that the
// saved port names, in a folder of its own, or a tty node in the device folder that COM1 maps to.
TEST_F(PortSearchTest, WithAutoReconnectAPluggedDeviceStartsASearchAtOnce) {
    struct Case {
        const char* name;
        std::string link;  // where the simulator's device appears
        std::string saved; // PortComm
    };
    const std::filesystem::path dir = folder.path().toStdString();
    std::filesystem::create_directory(dir / "links");
    const std::vector<Case> cases = {
        {"the saved port's own path", (dir / "links" / "sensor").string(),
         (dir / "links" / "sensor").string()},
        {"a ttyUSB node, COM1", (dir / "ttyUSB0").string(), "COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorSimulator::Options o;
        o.LinkPath = c.link;
        SensorSimulator sim(o);
        std::ofstream(settings, std::ios::binary) << "[Vextor]\r\nPortComm=" << c.saved << "\r\n";
        search->AutoReconnect = true;
        ASSERT_FALSE(RunSearch().empty());
        ASSERT_EQ(tables.LinkActive, 1);
        const auto watched = search->WatchedFolders();
        EXPECT_NE(
            std::find(watched.begin(), watched.end(), std::filesystem::path(c.link).parent_path()),
            watched.end());
        ASSERT_TRUE(SpinUntil([&] { return sim.RequestCount(0x50) >= 1; }, 10000));

        sim.Unplug(); // the poller's reply wait ends the link; no tick runs meanwhile
        ASSERT_TRUE(SpinUntil([&] { return tables.LinkActive == 0; }, 10000));
        ASSERT_EQ(search->SearchStep, 0);
        EXPECT_FALSE(SpinUntil([&] { return search->SearchStep != 0; }, 500))
            << "nothing has appeared yet";
        const SimCounters before = sim.Counters();
        uint64_t requestsBefore = 0;
        for (uint64_t n : before.Requests)
            requestsBefore += n;

        sim.Replug();
        const auto plugged = std::chrono::steady_clock::now();
        ASSERT_TRUE(SpinUntil([&] { return search->SearchStep != 0; }, 3000))
            << "no search started at the device's appearance";
        const auto started = std::chrono::steady_clock::now() - plugged;
        EXPECT_LT(started, std::chrono::milliseconds(TPortSearch::ReconnectDelayMs / 2));
        EXPECT_EQ(search->SearchStep, 2) << "step 1 ran at once; the port opens at the next tick";
        EXPECT_EQ(search->ComThread(), nullptr) << "the old poller is gone";

        // The ticks from here on, as the timer would run them.
        for (int tick = 0; tick < 100 && search->SearchStep != 0; ++tick) {
            if (search->SearchStep == 3 && !SpinUntil([&] { return tables.RxSeen == 1; }, 2000))
                search->ProbeTimeout();
            search->SearchTick();
        }
        ASSERT_EQ(tables.LinkActive, 1);
        ASSERT_NE(search->ComThread(), nullptr);
        EXPECT_EQ(search->ComThread()->LinkCounters.LinksLost, 0) << "a fresh poller";
        ASSERT_TRUE(
            SpinUntil([&] { return sim.RequestCount(0x15) > before.Requests[0x15]; }, 10000));
        std::vector<int> order;
        const std::vector<LoggedRequest> recent = sim.RecentRequests();
        uint64_t requestsAfter = 0;
        for (uint64_t n : sim.Counters().Requests)
            requestsAfter += n;
        const size_t fresh = static_cast<size_t>(requestsAfter - requestsBefore);
        ASSERT_GE(recent.size(), fresh);
        for (size_t i = recent.size() - fresh; i < recent.size(); ++i)
            order.push_back(recent[i].Bytes.at(3));
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3),
                  (std::vector<int>{0x10, 0x10, 0x15}))
            << "the probe, then the fresh poller's reads";

        search->AutoReconnect = false;
        search->StopPoller();
        comm.Close();
    }
}

// A sensor switched off and on behind an adapter that stayed: nothing appears, and the search
// waits for the retry at the ticks. A name that is no serial device starts nothing either.
TEST_F(PortSearchTest, WithAutoReconnectOnlyASerialDeviceStartsASearchAtOnce) {
    auto sim = Sim();
    WriteSettings(sim->SlavePath(), {});
    search->AutoReconnect = true;
    RunSearch();
    ASSERT_EQ(tables.LinkActive, 1);
    SimFaults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    ASSERT_TRUE(SpinUntil([&] { return tables.LinkActive == 0; }, 10000));
    const std::filesystem::path dir = folder.path().toStdString();
    std::ofstream(dir / "notes.txt") << "not a serial device";
    std::ofstream(dir / "ttyUSBx") << "not numbered";
    search->DeviceAppeared("/elsewhere/ttyUSB0");
    EXPECT_FALSE(SpinUntil([&] { return search->SearchStep != 0; }, 1000));
    search->SearchTick(); // the link is seen down at a tick: the retry is due later
    EXPECT_EQ(search->SearchStep, 0);
    sim->SetFaults({});
    ASSERT_TRUE(SpinUntil(
        [&] {
            search->SearchTick();
            return search->SearchStep != 0;
        },
        int(TPortSearch::ReconnectDelayMs) + 5000));
}

// Shutdown while the poller polls, after it lost the link (it lives on, the port is closed) and
// after a search that found nothing (there is no poller): each ends with no poller, and a port
// that is still open is closed only after the poller has gone.
TEST_F(PortSearchTest, ShutdownStopsThePollerBeforeThePortClosesConnectedOrNot) {
    enum class At { Polling, LinkLost, NeverConnected };
    for (const At at : {At::Polling, At::LinkLost, At::NeverConnected}) {
        SCOPED_TRACE(static_cast<int>(at));
        auto sim = Sim();
        WriteSettings(at == At::NeverConnected ? std::nullopt : std::optional(sim->SlavePath()),
                      {});
        RunSearch();
        if (at == At::NeverConnected) {
            ASSERT_EQ(search->ComThread(), nullptr);
            ASSERT_EQ(tables.LinkActive, 0);
        } else {
            ASSERT_TRUE(SpinUntil([&] { return sim->RequestCount(0x50) >= 1; }, 10000));
        }
        if (at == At::LinkLost) {
            SimFaults f;
            f.Silent = true;
            sim->SetFaults(f);
            ASSERT_TRUE(
                SpinUntil([&] { return search->ComThread()->LinkCounters.LinksLost == 1; }, 10000));
            ASSERT_FALSE(comm.Enabled());
            ASSERT_NE(search->ComThread(), nullptr);
        }
        search->StopPoller(); // polling and handing off, waiting for a link, or nothing at all
        EXPECT_EQ(search->ComThread(), nullptr);
        EXPECT_EQ(comm.Enabled(), at == At::Polling)
            << "the poller is gone before the port is closed";
        comm.Close();
        EXPECT_FALSE(comm.Enabled());
        const uint64_t requests = sim->Counters().Requests[0x50];
        EXPECT_FALSE(SpinUntil([&] { return sim->Counters().Requests[0x50] != requests; },
                               2 * TComThread::IdlePollMs))
            << "nothing polls after the shutdown";
    }
}

} // namespace
