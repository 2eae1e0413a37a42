// Recordings that outlive the program: the chart windows journal every stored sample, a
// recording left unfinished (the program killed, or closed during an acquisition) comes back at
// the next start in its window with a notice in the main window, and a journal that cannot be
// written never stops the acquisition.
#include "WindowSetFixture.h"
#include "app/Main.h"
#include "app/Recovery.h"
#include "app/Windows.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "charts/Recordings.h"
#include "model/SensorTables.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingJournal.h"
#include "runtime/Translation.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct Stored {
    int32_t primary;
    int32_t secondary;
    int64_t timeMs;
};

std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

void SetModified(const fs::path& file, int64_t ms) {
    const timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// A journal as the chart windows write it, with `samples` records, last written at modifiedMs.
fs::path WriteJournal(const fs::path& file, const QString& window, int samples,
                      int64_t modifiedMs) {
    RecordingHeader h;
    h.Window = window;
    h.Start = QDateTime::fromMSecsSinceEpoch(modifiedMs - samples * 1000LL);
    h.OutputIndex = 1;
    h.OutputTitle = QStringLiteral("Portata [m³/h]");
    h.Unit = QStringLiteral("m³/h");
    h.FullScale = 500;
    std::string bytes = recording_format::EncodeHeader(h, h.Start).toStdString();
    for (int i = 0; i < samples; ++i) {
        unsigned char r[recording_format::RecordSize];
        recording_format::EncodeRecord(r, {h.Start.toMSecsSinceEpoch() + i * 1000LL, i, 200},
                                       static_cast<uint32_t>(i));
        bytes.append(reinterpret_cast<const char*>(r), sizeof r);
    }
    std::ofstream(file, std::ios::binary) << bytes;
    SetModified(file, modifiedMs);
    return file;
}

// RLIMIT_FSIZE for this process while it lives, as a full disk: a write that would make a file
// larger fails with EFBIG (SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// The windows on their own tables, journalling into a folder of the test's own.
class ChartJournal : public testing::Test {
protected:
    void SetUp() override {
        Translation().SetLanguage(1);
        ASSERT_TRUE(dir.isValid());
    }
    ChartSources Sources() {
        ChartSources s;
        s.OutputIndex = [this] { return outputIndex; };
        s.OutputText = [this] { return outputText; };
        s.NowMs = [this] { return nowMs += 1000; };
        s.RecordingsFolder = [this] { return folder; };
        return s;
    }

    QApplication& app = UiApp();
    QTemporaryDir dir;
    fs::path folder = fs::path(dir.path().toStdString()) / "recordings";
    SensorTables tables;
    int outputIndex = 0;
    QString outputText = QStringLiteral("Velocità Flusso [mt/sec]");
    int64_t nowMs = 1796977800000;
};

TEST_F(ChartJournal, StopAdqFinishesAJournalHoldingEverySample) {
    tables.SetupWords[6] = 1500;
    TGraficoForm grafico(tables, Sources());
    grafico.SpeedButton2Click();
    grafico.Timer2.stop();
    for (int i = 0; i < 25; ++i)
        grafico.AddSample(1000 + i, 250 + i);
    ASSERT_NE(grafico.Journal(), nullptr);
    EXPECT_FALSE(grafico.Journal()->Failed());
    grafico.SpeedButton3Click();
    const_cast<RecordingJournal*>(grafico.Journal())->WaitIdle();
    EXPECT_TRUE(UnfinishedJournals(folder).empty()); // finished: nothing to recover

    const fs::path file = grafico.Journal()->File();
    const std::optional<Recording> read = ReadRecording(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->Finished);
    EXPECT_EQ(read->Header.Window, QStringLiteral("Grafico"));
    EXPECT_EQ(read->Header.OutputIndex, 0);
    EXPECT_EQ(read->Header.OutputTitle, outputText);
    EXPECT_EQ(read->Header.Unit, QStringLiteral("mt/sec"));
    EXPECT_EQ(read->Header.FullScale, 1500);
    ASSERT_EQ(read->Samples.size(), 25u);
    for (int32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(read->Samples[size_t(i)].Primary, grafico.Samples().PrimarySample(i));
        EXPECT_EQ(read->Samples[size_t(i)].Secondary, grafico.Samples().SecondarySample(i));
        EXPECT_EQ(read->Samples[size_t(i)].TimeMs, grafico.Samples().SampleTimeMs(i));
    }
}

TEST_F(ChartJournal, TheLastSampleOfTheDayFinishesTheJournal) {
    TDebugForm debugForm(tables, Sources());
    debugForm.SpeedButton2Click();
    debugForm.Timer2.stop();
    tables.StatusWords[9] = 4000;
    while (debugForm.Samples().Acquiring())
        debugForm.Timer2Timer();
    const_cast<RecordingJournal*>(debugForm.Journal())->WaitIdle();
    EXPECT_TRUE(UnfinishedJournals(folder).empty());
    const std::optional<Recording> read = ReadRecording(debugForm.Journal()->File());
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->Finished);
    EXPECT_EQ(read->Header.Window, QStringLiteral("Debug"));
    ASSERT_EQ(read->Samples.size(), size_t{Acquisition::Capacity});
    EXPECT_EQ(read->Samples.back().Secondary, 1200); // stored rescaled, as the window keeps it
}

TEST_F(ChartJournal, AnUnwritableFolderLeavesTheAcquisitionRunningAndSaysSoOnce) {
    // A folder inside a regular file cannot be created, whoever runs the test.
    std::ofstream(dir.filePath(QStringLiteral("plain-file")).toStdString()) << "x";
    folder = fs::path(dir.filePath(QStringLiteral("plain-file")).toStdString()) / "recordings";
    ErrorReports errors;
    TGraficoForm grafico(tables, Sources());
    grafico.show();
    grafico.SpeedButton2Click();
    for (int i = 0; i < 5; ++i)
        grafico.Timer2Timer();
    EXPECT_TRUE(grafico.Samples().Acquiring());
    EXPECT_EQ(grafico.Samples().SampleCount(), 5);
    EXPECT_EQ(grafico.Edit1.text(), QStringLiteral("0:00:05"));
    EXPECT_FALSE(grafico.JournalProblem().isEmpty());
    EXPECT_TRUE(grafico.LabelRec.isVisible());
    EXPECT_TRUE(grafico.LabelRec.text().startsWith(
        QStringLiteral("La registrazione non viene salvata su disco")));
    EXPECT_TRUE(grafico.LabelRec.text().contains(grafico.JournalProblem()));
    EXPECT_EQ(grafico.Edit1.toolTip(), grafico.LabelRec.text());
    EXPECT_TRUE(errors.messages.empty()); // no dialog for each sample, nor for the first

    Translation().SetLanguage(2);
    EXPECT_TRUE(grafico.LabelRec.text().startsWith(
        QStringLiteral("The recording is not being saved to disk")));
    Translation().SetLanguage(1);

    // A new acquisition into a folder that works again starts clean.
    folder = fs::path(dir.path().toStdString()) / "recordings";
    grafico.SpeedButton3Click();
    grafico.SpeedButton2Click();
    grafico.Timer2Timer();
    EXPECT_TRUE(grafico.JournalProblem().isEmpty());
    EXPECT_FALSE(grafico.LabelRec.isVisible());
}

// The disk fills up during an acquisition: "Stop ADQ" still finishes the journal with what it
// holds, so the next start does not report a crash that never happened.
TEST_F(ChartJournal, StopAfterAWriteFailureFinishesTheJournal) {
    TGraficoForm grafico(tables, Sources());
    grafico.SpeedButton2Click();
    grafico.Timer2.stop();
    grafico.AddSample(1, 2);
    grafico.AddSample(3, 4);
    ASSERT_NE(grafico.Journal(), nullptr);
    const fs::path open = grafico.Journal()->File();
    {
        // The file may not grow by a whole record more (as on a full disk).
        const FileSizeLimit limit(fs::file_size(open) + 30);
        for (int i = 0; i < 3; ++i)
            grafico.AddSample(5 + i, 6);
    }
    ASSERT_FALSE(grafico.JournalProblem().isEmpty());
    EXPECT_EQ(grafico.Samples().SampleCount(), 5); // the acquisition went on in memory
    grafico.SpeedButton3Click();
    const_cast<RecordingJournal*>(grafico.Journal())->WaitIdle();
    EXPECT_TRUE(UnfinishedJournals(folder).empty()) << "left as if the program had died";
    EXPECT_FALSE(fs::exists(open));
    const auto list = ListRecordings(folder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].State, RecordingState::Finished);
    const std::optional<Recording> read = ReadRecording(list[0].File);
    ASSERT_TRUE(read.has_value());
    EXPECT_GE(read->Samples.size(), 3u); // every whole record written before the disk was full
}

// The application's window set, recovering from the recordings folder under XDG_DATA_HOME.
class ChartRecovery : public WindowSetTest {
protected:
    fs::path Recordings() const { return Folder() / "data" / "vextor-config" / "recordings"; }
    // After DestroyWindows: whether the run left `count` journals unfinished, once their writers
    // have let go of them (a journal's sync thread closes its file just after its window).
    bool LeftUnfinished(size_t count) const {
        return SpinUntil([&] { return UnfinishedJournals(Recordings()).size() == count; }, 10000);
    }
    // Runs the chart recorder on `window` ("grafico" or "debug") from startMs until it has
    // reported at least `count` samples, then kills it with SIGKILL: no destructor, no flush of
    // our own runs. Returns what it reported as stored (what it printed after its last complete
    // line is not counted; what it stored after its last report may be in the journal too).
    std::vector<Stored> RecordUntilKilled(const char* window, int64_t startMs, size_t count) {
        QProcess recorder;
        recorder.start(QStringLiteral(VEXTOR_CHART_RECORDER),
                       {QString::fromStdString(Recordings().string()), QString::fromUtf8(window),
                        QString::number(startMs)});
        EXPECT_TRUE(recorder.waitForStarted(30000));
        std::vector<Stored> stored;
        QByteArray pending;
        const bool enough = SpinUntil(
            [&] {
                recorder.waitForReadyRead(50);
                pending += recorder.readAllStandardOutput();
                qsizetype end;
                while ((end = pending.indexOf('\n')) >= 0) {
                    std::istringstream line(pending.left(end).toStdString());
                    pending.remove(0, end + 1);
                    int index = 0;
                    Stored s{};
                    long long time = 0;
                    line >> index >> s.primary >> s.secondary >> time;
                    s.timeMs = time;
                    EXPECT_EQ(index, static_cast<int>(stored.size()));
                    stored.push_back(s);
                }
                return stored.size() >= count;
            },
            60000);
        EXPECT_TRUE(enough) << "the recorder reported " << stored.size() << " samples";
        recorder.kill();
        EXPECT_TRUE(recorder.waitForFinished(30000));
        return stored;
    }
    // Whether `window` shows at least the samples `stored`, each as stored.
    static testing::AssertionResult Shows(const TChartForm& window,
                                          const std::vector<Stored>& stored) {
        if (window.Samples().SampleCount() < static_cast<int32_t>(stored.size()))
            return testing::AssertionFailure()
                   << window.Samples().SampleCount() << " samples shown of " << stored.size();
        for (size_t i = 0; i < stored.size(); ++i) {
            const auto n = static_cast<int32_t>(i);
            if (window.Samples().PrimarySample(n) != stored[i].primary ||
                window.Samples().SecondarySample(n) != stored[i].secondary ||
                window.Samples().SampleTimeMs(n) != stored[i].timeMs)
                return testing::AssertionFailure() << "sample " << i << " differs";
        }
        return testing::AssertionSuccess();
    }
};

// A program killed while it records: every sample it had stored comes back.
TEST_F(ChartRecovery, EverySampleStoredBeforeAKillComesBackInItsWindow) {
    const std::vector<Stored> stored = RecordUntilKilled("grafico", 1796977800000, 3000);
    ASSERT_GE(stored.size(), 3000u);
    // What it printed after the last complete line is not counted; what it stored later than
    // its last report may be in the journal too.
    CreateWindows();
    MainForm->show();
    const QString notice = RecoverRecordings(Recordings());
    ASSERT_FALSE(notice.isEmpty());
    ASSERT_GE(GraficoForm->Samples().SampleCount(), static_cast<int32_t>(stored.size()));
    for (size_t i = 0; i < stored.size(); ++i) {
        const auto n = static_cast<int32_t>(i);
        ASSERT_EQ(GraficoForm->Samples().PrimarySample(n), stored[i].primary) << i;
        ASSERT_EQ(GraficoForm->Samples().SecondarySample(n), stored[i].secondary) << i;
        ASSERT_EQ(GraficoForm->Samples().SampleTimeMs(n), stored[i].timeMs) << i;
    }
    EXPECT_FALSE(GraficoForm->Samples().Acquiring());
    EXPECT_TRUE(GraficoForm->ShowsLoadedRecording());
    // Recovered once: the next start finds nothing more.
    EXPECT_TRUE(UnfinishedJournals(Recordings()).empty());
    EXPECT_TRUE(RecoverRecordings(Recordings()).isEmpty());
}

// Killed twice in a row on each of the two windows: at the next start every sample of all four
// recordings is reachable from the recordings window, and each opens in its own chart window;
// a copy from another folder opens with "Apri file…".
TEST_F(ChartRecovery, EverySampleOfEveryKilledRecordingOpensFromTheRecordingsWindow) {
    struct Run {
        const char* window;
        int64_t startMs;
        std::vector<Stored> stored;
    };
    std::vector<Run> runs = {{"grafico", 1796977800000, {}},
                             {"debug", 1796981400000, {}},
                             {"grafico", 1796985000000, {}},
                             {"debug", 1796988600000, {}}};
    for (Run& run : runs) {
        run.stored = RecordUntilKilled(run.window, run.startMs, 400);
        ASSERT_GE(run.stored.size(), 400u) << run.window;
    }

    StartApplication();
    MainForm->TimerConnect.stop(); // no sensor: no port is probed
    ASSERT_TRUE(SpinUntil(
        [] { return GraficoForm->ShowsLoadedRecording() && DebugForm->ShowsLoadedRecording(); },
        20000));
    // The newest of each window is back in it.
    EXPECT_TRUE(Shows(*GraficoForm, runs[2].stored));
    EXPECT_TRUE(Shows(*DebugForm, runs[3].stored));

    RecordingsForm->show();
    const std::vector<RecordingInfo> listed = RecordingsForm->Listed();
    ASSERT_EQ(listed.size(), runs.size());
    for (const Run& run : runs) {
        SCOPED_TRACE(run.startMs);
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const RecordingInfo& r) {
            return r.Header.Start.toMSecsSinceEpoch() == run.startMs;
        });
        ASSERT_NE(it, listed.end());
        EXPECT_EQ(it->State, RecordingState::Recovered);
        EXPECT_GE(it->Samples, static_cast<int64_t>(run.stored.size()));
        ASSERT_TRUE(RecordingsForm->OpenRecording(it->File));
        const bool debug = std::string(run.window) == "debug";
        const TChartForm& window = debug ? static_cast<const TChartForm&>(*DebugForm)
                                         : static_cast<const TChartForm&>(*GraficoForm);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(Shows(window, run.stored));
    }

    // Copied in from another PC, under a name of its own.
    const fs::path elsewhere = Folder() / "from-the-plant" / "night shift.vxrec";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(listed.back().File, elsewhere);
    RecordingsForm->ChooseFile = [&](const QString&, const QString&, const QString&) {
        return QString::fromStdString(elsewhere.string());
    };
    GraficoForm->SpeedButton2Click(); // something else on the screen first
    GraficoForm->SpeedButton3Click();
    RecordingsForm->SpeedButton3Click();
    const Run& copied = *std::find_if(runs.begin(), runs.end(), [&](const Run& r) {
        return r.startMs == listed.back().Header.Start.toMSecsSinceEpoch();
    });
    const TChartForm& target = std::string(copied.window) == "debug"
                                   ? static_cast<const TChartForm&>(*DebugForm)
                                   : static_cast<const TChartForm&>(*GraficoForm);
    EXPECT_TRUE(target.ShowsLoadedRecording());
    EXPECT_TRUE(Shows(target, copied.stored));
}

TEST_F(ChartRecovery, ARecordingLeftByAClosedProgramReturnsAsRecordedWithANotice) {
    // A run that closes during two acquisitions, with velocity on the output.
    CreateWindows();
    MainForm->ComboBox1.setCurrentIndex(0);
    MainForm->Tables.SetupWords[6] = 2000;
    GraficoForm->SpeedButton2Click();
    DebugForm->SpeedButton2Click();
    for (int i = 0; i < 3725; ++i) {
        GraficoForm->AddSample(100 + i % 500, 215);
        if (i < 10)
            DebugForm->Timer2Timer();
    }
    const QString title = MainForm->ComboBox1.currentText();
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(GraficoForm->Samples().SampleTimeMs(0));
    DestroyWindows();
    ASSERT_TRUE(LeftUnfinished(2));

    // The next run has a flow on the output and another full scale.
    CreateWindows();
    MainForm->ComboBox1.setCurrentIndex(1);
    MainForm->Tables.SetupWords[6] = 9;
    MainForm->show();
    const QString notice = RecoverRecordings(Recordings());
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Recuperata una registrazione di 1:02:05 del ")))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral("si può vedere in \"Grafico\".")))
        << notice.toStdString();
    EXPECT_EQ(MainForm->StaticText1.text(), notice);
    EXPECT_TRUE(MainForm->StaticText1.isVisible());
    EXPECT_GE(MainForm->StaticText1.height(), 40); // room for the whole sentence

    EXPECT_EQ(GraficoForm->Samples().SampleCount(), 3725);
    EXPECT_EQ(GraficoForm->Edit1.text(), QStringLiteral("1:02:05"));
    EXPECT_EQ(GraficoForm->AdvGDIPChartView1.Panes[0].Title, title); // as recorded
    EXPECT_EQ(GraficoForm->AdvGDIPChartView1.Panes[0].Series[0].Maximum, 2000);
    EXPECT_DOUBLE_EQ(GraficoForm->AdvGDIPChartView1.Panes[0].Series[0].PointY(0), 1.00);
    EXPECT_EQ(DebugForm->Samples().SampleCount(), 10);
    EXPECT_TRUE(GraficoForm->SpeedButton2.isEnabled());

    // "Start ADQ" begins a new recording with today's output type.
    GraficoForm->SpeedButton2Click();
    GraficoForm->Timer2Timer();
    EXPECT_FALSE(GraficoForm->ShowsLoadedRecording());
    EXPECT_EQ(GraficoForm->AdvGDIPChartView1.Panes[0].Title, MainForm->ComboBox1.currentText());
    GraficoForm->SpeedButton3Click();
}

// The program's own start, as main() runs it: what the last run left unfinished is back in its
// window, with the notice, without anything else asking for it.
TEST_F(ChartRecovery, TheStartOfTheProgramBringsBackWhatTheLastRunLeftUnfinished) {
    CreateWindows();
    GraficoForm->SpeedButton2Click();
    DebugForm->SpeedButton2Click();
    for (int i = 0; i < 65; ++i) {
        GraficoForm->AddSample(300 + i, 215);
        if (i < 7)
            DebugForm->Timer2Timer();
    }
    DestroyWindows(); // closed during both acquisitions
    ASSERT_TRUE(LeftUnfinished(2));

    StartApplication();
    MainForm->TimerConnect.stop(); // no sensor: no port is probed
    EXPECT_TRUE(MainForm->isVisible());
    // Found off the UI thread, shown as soon as the event loop runs.
    ASSERT_TRUE(SpinUntil([] { return GraficoForm->ShowsLoadedRecording(); }, 20000));
    EXPECT_EQ(GraficoForm->Samples().SampleCount(), 65);
    EXPECT_EQ(GraficoForm->Samples().PrimarySample(64), 364);
    EXPECT_TRUE(GraficoForm->ShowsLoadedRecording());
    EXPECT_FALSE(GraficoForm->Samples().Acquiring());
    EXPECT_EQ(DebugForm->Samples().SampleCount(), 7);
    EXPECT_TRUE(MainForm->StaticText1.text().startsWith(
        QStringLiteral("Recuperata una registrazione di 0:01:05 del ")))
        << MainForm->StaticText1.text().toStdString();
    EXPECT_TRUE(UnfinishedJournals(Recordings()).empty());
}

TEST_F(ChartRecovery, TheNoticeIsInTheActiveLanguage) {
    CreateWindows();
    GraficoForm->SpeedButton2Click();
    GraficoForm->AddSample(1, 2);
    DestroyWindows();
    ASSERT_TRUE(LeftUnfinished(1));
    WriteSettings("[Vextor]\r\nLang=1\r\n"); // English
    CreateWindows();
    MainForm->show();
    const QString notice = RecoverRecordings(Recordings());
    EXPECT_TRUE(notice.startsWith(QStringLiteral("A recording of 0:00:01 from ")))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral("it can be viewed in \"Grafico\".")));
}

// A start never loses a recording it finds: every unfinished journal is recovered, whatever
// else is in the folder, and stays reachable; the newest of each window is shown.
TEST_F(ChartRecovery, EveryUnfinishedRecordingIsRecoveredAndKept) {
    fs::create_directories(Recordings());
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // 20 short finished recordings, newer than everything else.
    for (int i = 0; i < 20; ++i)
        WriteJournal(Recordings() / ("grafico-20261212-1000" + TwoDigits(i) + "-7-1.vxrec"),
                     QStringLiteral("Grafico"), 2, now - 60'000);
    // A long night on the debug window, left unfinished, and older than all of them; two
    // unfinished acquisitions; and many small ones a crashing run left behind.
    const fs::path night = WriteJournal(Recordings() / "debug-20261211-080000-5-1.vxrec.open",
                                        QStringLiteral("Debug"), 3600, now - 3 * 3'600'000);
    WriteJournal(Recordings() / "grafico-20261211-090000-5-2.vxrec.open", QStringLiteral("Grafico"),
                 30, now - 2 * 3'600'000);
    WriteJournal(Recordings() / "grafico-20261211-100000-5-3.vxrec.open", QStringLiteral("Grafico"),
                 40, now - 3'600'000);
    for (int i = 0; i < 3000; ++i)
        WriteJournal(Recordings() /
                         ("grafico-20261101-000000-6-" + std::to_string(i) + ".vxrec.open"),
                     QStringLiteral("Grafico"), 1, now - 40 * 86'400'000LL);

    CreateWindows();
    MainForm->show();
    const QString notice = RecoverRecordings(Recordings());
    EXPECT_EQ(DebugForm->Samples().SampleCount(), 3600);
    EXPECT_EQ(GraficoForm->Samples().SampleCount(), 40); // the newest by its start
    EXPECT_TRUE(notice.contains(QStringLiteral("Altre registrazioni recuperate: 3001")))
        << notice.toStdString();
    // The whole of it in the strip.
    EXPECT_EQ(MainForm->StaticText1.text(), notice);
    EXPECT_LE(MainForm->StaticText1.heightForWidth(MainForm->StaticText1.width()),
              MainForm->StaticText1.height());

    size_t recovered = 0;
    for (const RecordingInfo& r : ListRecordings(Recordings()))
        recovered += r.State == RecordingState::Recovered ? 1 : 0;
    EXPECT_EQ(recovered, 3003u);
    EXPECT_TRUE(fs::exists(Recordings() / "debug-20261211-080000-5-1.recovered.vxrec"));
    EXPECT_FALSE(fs::exists(night));
    // Held for this run, whatever the housekeeping would say of them.
    PruneRecordings(Recordings(), now + 1000LL * 86'400'000, {0, 0});
    recovered = 0;
    for (const RecordingInfo& r : ListRecordings(Recordings()))
        recovered += r.State == RecordingState::Recovered ? 1 : 0;
    EXPECT_EQ(recovered, 3003u);
}

// The housekeeping at the program's start: of 150 finished recordings over 200 days, exactly the
// ones older than 90 days beyond the newest 100 go; nothing unfinished, damaged or large does.
TEST_F(ChartRecovery, TheStartKeepsTheNewestHundredAndEverythingYoungerThanNinetyDays) {
    fs::create_directories(Recordings());
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t day = 86'400'000;
    struct Kept {
        fs::path file;
        int64_t modified;
    };
    std::vector<Kept> finished;
    for (int i = 0; i < 150; ++i) {
        const int64_t modified = now - (i * 200 * day) / 150 - 3'600'000;
        finished.push_back(
            {WriteJournal(Recordings() / ("grafico-2026" + TwoDigits(1 + i % 12) + "01-000000-8-" +
                                          std::to_string(i) + ".vxrec"),
                          QStringLiteral("Grafico"), 5, modified),
             modified});
    }
    // One of 250 MB, finished a hundred days ago: it counts among the recordings, no more.
    const fs::path large = WriteJournal(Recordings() / "grafico-20260901-000000-9-1.vxrec",
                                        QStringLiteral("Grafico"), 5, now);
    fs::resize_file(large, 250ull * 1024 * 1024);
    SetModified(large, now - 100 * day);
    finished.push_back({large, now - 100 * day});
    std::vector<fs::path> alwaysKept;
    for (int i = 0; i < 3; ++i)
        alwaysKept.push_back(WriteJournal(
            Recordings() / ("debug-20260301-000000-9-" + std::to_string(10 + i) + ".vxrec.open"),
            QStringLiteral("Debug"), 5 + i, now - 300 * day));
    const fs::path damaged = Recordings() / "grafico-20260101-000000-9-20.vxrec";
    std::ofstream(damaged, std::ios::binary) << "VEXTOR-RECORDING 1\nwindow=Grafico\n";
    SetModified(damaged, now - 300 * day);

    // What must go: beyond the newest 100 by the files' times, and older than 90 days.
    std::sort(finished.begin(), finished.end(),
              [](const Kept& a, const Kept& b) { return a.modified > b.modified; });
    std::vector<fs::path> gone;
    for (size_t i = 100; i < finished.size(); ++i)
        if (now - finished[i].modified > 90 * day)
            gone.push_back(finished[i].file);
    ASSERT_EQ(gone.size(), 51u); // of 151: the large one is among them

    StartApplication();
    MainForm->TimerConnect.stop(); // no sensor: no port is probed
    ASSERT_TRUE(SpinUntil([] { return DebugForm->ShowsLoadedRecording(); }, 20000));
    ASSERT_TRUE(SpinUntil([&] { return !fs::exists(gone.back()); }, 20000));
    for (const Kept& f : finished) {
        const bool shouldGo = std::find(gone.begin(), gone.end(), f.file) != gone.end();
        EXPECT_EQ(fs::exists(f.file), !shouldGo) << f.file;
    }
    EXPECT_TRUE(fs::exists(damaged));
    for (const fs::path& f : alwaysKept) {
        std::string recovered = f.filename().string();
        recovered.replace(recovered.find(".vxrec.open"), 11, ".recovered.vxrec");
        EXPECT_TRUE(fs::exists(f.parent_path() / recovered)) << recovered;
    }
}

} // namespace
