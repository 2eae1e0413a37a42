// The recordings window: every recording kept, opened into its chart window as a stopped
// acquisition, deleted after a question, and a recording from anywhere opened with "Apri file…";
// damaged and crafted files are listed or refused with their reason.
#include "WindowSetFixture.h"
#include "app/Main.h"
#include "app/Windows.h"
#include "charts/Debug.h"
#include "charts/Grafico.h"
#include "charts/Recordings.h"
#include "model/SensorTables.h"
#include "platform/Regional.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingFormat.h"
#include "recording/RecordingJournal.h"
#include "runtime/Translation.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/types.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Selects the file name Make writes. Finished and Unfinished use the two names from JournalNames.
// Recovered takes the finished name and swaps its ending, so the listing can be checked for each
// of the three states.
enum class Kind { Finished, Recovered, Unfinished };

// The default output title. Tests compare pane titles, the output column and the expected rows
// against it.
const QString MassFlow = QStringLiteral("Portata Massica [Kg/h]");

// A journal's bytes as a chart window writes them: the header and `samples` records.
QByteArray JournalBytes(const QString& window, const QDateTime& start, int samples,
                        const QString& title = MassFlow) {
    // The header names the chart window, the start time and the output that was recorded.
    // EncodeHeader also gets the start time as its own argument.
    RecordingHeader header;
    header.Window = window;
    header.Start = start;
    header.OutputIndex = 1;
    header.OutputTitle = title;
    header.Unit = QStringLiteral("Kg/h");
    header.FullScale = 1200;
    QByteArray bytes = recording_format::EncodeHeader(header, start);
    // Records are one second apart. The first value is 100 + i % 900, which stays between 100 and
    // 999, and the sequence number is i. So sample 5 holds 105, and 125 samples list as "0:02:05".
    for (int i = 0; i < samples; ++i) {
        unsigned char record[recording_format::RecordSize];
        recording_format::EncodeRecord(record,
                                       {start.toMSecsSinceEpoch() + 1000LL * i, 100 + i % 900, 250},
                                       static_cast<uint32_t>(i));
        // Each record adds exactly RecordSize bytes. A call with zero samples therefore gives the
        // bare header, whose size marks where the first record begins.
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
}

void WriteFile(const fs::path& file, const QByteArray& bytes) {
    // The temporary stream is closed at the end of the statement. The whole file is therefore on
    // disk before the caller lists or opens it.
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

// Sets a file's modification time (a damaged file is listed by it).
void SetModified(const fs::path& file, const QDateTime& when) {
    // Both the access time and the modification time get the same whole second. Example:
    // Day.addSecs(9000) is 12:00, which puts the damaged file between the 11:30 and 12:30
    // recordings.
    const timespec t{static_cast<time_t>(when.toSecsSinceEpoch()), 0};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Each test gets a private temporary folder, a grafico chart and a debug chart sharing one
// SensorTables, and a recordings form. The form's dialogs are replaced by hooks that the test
// drives.
class RecordingsWindow : public testing::Test {
protected:
    // The language goes back to 1 first, so every test starts with the Italian captions it
    // expects. XDG_DATA_HOME is redirected into the temporary directory before RecordingsFolder is
    // asked, and the old value is kept so TearDown can tell unset from empty.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Translation().SetLanguage(1);
        hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Root() / "data").string()));
        folder = RecordingsFolder();
        fs::create_directories(folder);
        // AskDelete records each question and returns the `answer` field. ChooseFile records the
        // title and filter and returns `chosenFile`. An empty `chosenFile` plays the part of a
        // cancelled dialog.
        form = std::make_unique<TRecordingsForm>(grafico, debugForm);
        form->AskDelete = [this](const QString& text) {
            questions.push_back(text);
            return answer;
        };
        form->ChooseFile = [this](const QString& title, const QString&, const QString& filter) {
            dialogTitles.push_back(title);
            dialogFilters.push_back(filter);
            return chosenFile;
        };
    }
    void TearDown() override {
        // The form is destroyed first, while the temporary folder and the redirected environment
        // still stand. Only then are the language and XDG_DATA_HOME restored.
        form.reset();
        Translation().SetLanguage(1);
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", savedDataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    fs::path Root() const { return dir.path().toStdString(); }
    // The lambdas capture `this`, so DebugSetting reads `debugSetting` at each call. Changing the
    // field later reaches the charts built from these sources.
    ChartSources Sources() {
        ChartSources s;
        s.OutputIndex = [] { return 0; };
        s.OutputText = [] { return QStringLiteral("Velocità Flusso [mt/sec]"); };
        s.DebugSetting = [this] { return debugSetting; };
        return s;
    }
    // A recording in the folder; count keeps the names apart.
    fs::path Make(const QString& window, const QDateTime& start, int samples, Kind kind, int count,
                  const QString& title = MassFlow) {
        // JournalNames builds names from the window, the start time and the count. Two recordings
        // with the same window and start therefore get separate files when their counts differ.
        const JournalFileNames names = JournalNames(folder, window, start, 4242, count);
        fs::path file = names.Finished;
        if (kind == Kind::Unfinished)
            file = names.Unfinished;
        if (kind == Kind::Recovered) {
            std::string name = names.Finished.filename().string();
            // This replaces the last six characters, the ".vxrec" ending, so "x.vxrec" becomes
            // "x.recovered.vxrec".
            name.replace(name.size() - 6, 6, ".recovered.vxrec");
            file = folder / name;
        }
        WriteFile(file, JournalBytes(window, start, samples, title));
        return file;
    }
    // This is a linear search over Listed(), and it returns -1 when the file is absent. It relies
    // on Listed()[i] matching tree row i, as the listing test checks.
    int RowOf(const fs::path& file) const {
        for (size_t i = 0; i < form->Listed().size(); ++i)
            if (form->Listed()[i].File == file)
                return static_cast<int>(i);
        return -1;
    }
    // Shown again: the list is read again.
    void ShowForm() {
        // Hiding first is needed because show() on a widget that is already visible produces no
        // show event.
        form->hide();
        form->show();
    }
    // The row is dereferenced unchecked, so callers must pass an existing row, such as one found
    // by RowOf.
    QTreeWidgetItem& Row(int row) const { return *form->ListView1.topLevelItem(row); }
    void Select(const std::vector<fs::path>& files) {
        // Each row is selected one by one. Moving the current item with NoUpdate leaves the
        // multi-selection intact, and the last file ends up as the current item.
        form->ListView1.clearSelection();
        for (const fs::path& file : files) {
            const int row = RowOf(file);
            ASSERT_GE(row, 0) << file;
            Row(row).setSelected(true);
            form->ListView1.setCurrentItem(&Row(row), 0, QItemSelectionModel::NoUpdate);
        }
    }

    // This is declared first, so the application object exists before any widget member is built.
    QApplication& app = UiApp();
    QTemporaryDir dir;
    fs::path folder;
    // Declared before grafico and debugForm, so it is already initialised when their Sources()
    // lambdas are created.
    int32_t debugSetting = 0;
    SensorTables tables;
    // Both charts share `tables`, which is declared above them and so is built first.
    TGraficoForm grafico{tables, Sources()};
    TDebugForm debugForm{tables, Sources()};
    std::unique_ptr<TRecordingsForm> form;
    // Tests read from it the error messages raised while they run.
    ErrorReports errors;
    bool answer = false;
    std::vector<QString> questions;
    QString chosenFile;
    std::vector<QString> dialogTitles;
    std::vector<QString> dialogFilters;

private:
    bool hadDataHome_ = false;
    QByteArray savedDataHome_;
};

// Every start time in these tests is an offset from this fixed moment.
const QDateTime Day = QDateTime(QDate(2024, 3, 12), QTime(9, 30, 0));

TEST_F(RecordingsWindow, ListsEveryRecordingNewestFirstWithItsWindowStartDurationAndState) {
    const fs::path finished = Make("Grafico", Day, 125, Kind::Finished, 1);
    // A Debug recording lists its window as "DEBUG". Its 3725 one-second samples show as 1:02:05.
    const fs::path recovered = Make("Debug", Day.addSecs(3600), 3725, Kind::Recovered, 2,
                                    QStringLiteral("Velocità Flusso [mt/sec]"));
    const fs::path unfinished = Make("Grafico", Day.addSecs(7200), 10, Kind::Unfinished, 3);
    const fs::path damaged = folder / "grafico-20240312-120000-4242-4.vxrec";
    WriteFile(damaged, "not a recording at all\n");
    SetModified(damaged, Day.addSecs(9000));
    // Being recorded now: its writer holds it.
    RecordingHeader header;
    header.Window = QStringLiteral("Grafico");
    header.Start = Day.addSecs(10800);
    header.OutputIndex = 1;
    header.OutputTitle = MassFlow;
    // The journal stays open for the rest of the test. WaitIdle makes sure the seven records are
    // written before the list is read, so the listing shows 7 samples and 0:00:07.
    RecordingJournal live(folder, header);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(live.Append({header.Start.toMSecsSinceEpoch() + 1000 * i, 5, 6}));
    live.WaitIdle();

    form->show(); // the list is read at every showing
    struct Expected {
        fs::path file;
        QString window, start, duration, samples, output, state;
    };
    // The rows are newest first: live 12:30, damaged 12:00 by file time, unfinished 11:30,
    // recovered 10:30, finished 09:30. The damaged row has only a dash as its window and empty
    // time columns.
    const std::vector<Expected> expected = {
        {live.File(), "Grafico", DateTimeToStr(Day.addSecs(10800)), "0:00:07", "7", MassFlow,
         "In registrazione"},
        {damaged, "—", "", "", "", "", "Danneggiata: "},
        {unfinished, "Grafico", DateTimeToStr(Day.addSecs(7200)), "0:00:10", "10", MassFlow,
         "Non terminata"},
        {recovered, "DEBUG", DateTimeToStr(Day.addSecs(3600)), "1:02:05", "3725",
         "Velocità Flusso [mt/sec]", "Recuperata"},
        {finished, "Grafico", DateTimeToStr(Day), "0:02:05", "125", MassFlow, "Terminata"},
    };
    ASSERT_EQ(form->ListView1.topLevelItemCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        const QTreeWidgetItem& row = Row(static_cast<int>(i));
        EXPECT_EQ(form->Listed()[i].File, e.file);
        EXPECT_EQ(row.text(TRecordingsForm::ColWindow), e.window);
        EXPECT_EQ(row.text(TRecordingsForm::ColStart), e.start);
        EXPECT_EQ(row.text(TRecordingsForm::ColDuration), e.duration);
        EXPECT_EQ(row.text(TRecordingsForm::ColSamples), e.samples);
        EXPECT_EQ(row.text(TRecordingsForm::ColOutput), e.output);
        // Only a prefix is compared, because a state may carry more text, as the damaged row's
        // reason does.
        EXPECT_TRUE(row.text(TRecordingsForm::ColState).startsWith(e.state))
            << row.text(TRecordingsForm::ColState).toStdString();
    }
    // The damaged one says why, naming the file without its folder (the tool tip has it all).
    EXPECT_EQ(Row(1).text(TRecordingsForm::ColState), "Danneggiata: non è una registrazione");
    EXPECT_TRUE(Row(1).toolTip(TRecordingsForm::ColState).contains(form->Listed()[1].Problem));

    // Shown again: what changed on disk meanwhile is there.
    form->hide();
    fs::remove(finished);
    form->show();
    // Five rows minus the removed finished file leaves four.
    EXPECT_EQ(form->ListView1.topLevelItemCount(), 4);
    EXPECT_EQ(RowOf(finished), -1);
}

TEST_F(RecordingsWindow, OpensARecordingInItsChartWindowAsAStoppedAcquisitionUntilStartAdq) {
    enum class Way { Button, Enter, DoubleClick };
    for (const Way way : {Way::Button, Way::Enter, Way::DoubleClick}) {
        SCOPED_TRACE(static_cast<int>(way));
        grafico.hide();
        // Counts 1 to 3 give each pass its own day, file name and sample count, 301 to 303. Hiding
        // grafico first makes isVisible prove that opening showed it.
        const int count = static_cast<int>(way) + 1;
        const QDateTime start = Day.addDays(count);
        const fs::path file = Make("Grafico", start, 300 + count, Kind::Finished, count);
        ShowForm();
        Select({file});
        QTreeWidgetItem& item = Row(RowOf(file));
        switch (way) {
        case Way::Button:
            Click(form->SpeedButton1);
            break;
        case Way::Enter:
            form->ListView1.setFocus();
            SendKey(form->ListView1, Qt::Key_Return);
            break;
        case Way::DoubleClick: {
            // The events are processed so the tree lays out its rows. Without that, visualItemRect
            // could return an empty rectangle.
            QCoreApplication::processEvents(); // the list laid out
            const QRect place = form->ListView1.visualItemRect(&item);
            ASSERT_TRUE(place.isValid());
            // As the window system delivers one: a click, then the double-click.
            QWidget* viewport = form->ListView1.viewport();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, place.center());
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, place.center());
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, place.center());
            break;
        }
        }
        EXPECT_TRUE(errors.messages.empty());
        EXPECT_TRUE(grafico.isVisible());
        EXPECT_TRUE(grafico.ShowsLoadedRecording());
        // The recording is loaded but the chart is not acquiring.
        EXPECT_FALSE(grafico.Samples().Acquiring());
        ASSERT_EQ(grafico.Samples().SampleCount(), 300 + count);
        // Sample 5 was written as 100 + 5 % 900 = 105.
        EXPECT_EQ(grafico.Samples().PrimarySample(5), 105);
        EXPECT_EQ(grafico.Edit1.text(), TChartForm::ElapsedText(300 + count));
        EXPECT_EQ(grafico.AdvGDIPChartView1.Panes[0].Title, MassFlow);
        EXPECT_EQ(grafico.windowTitle(),
                  QStringLiteral("Grafico — registrazione del ") + DateTimeToStr(start));
        EXPECT_TRUE(HeldForThisRun(file));
        // A Grafico recording must not show the debug window.
        EXPECT_TRUE(debugForm.isHidden());
    }

    // "Start ADQ" ends the showing of the recording.
    Click(grafico.SpeedButton2);
    EXPECT_FALSE(grafico.ShowsLoadedRecording());
    EXPECT_EQ(grafico.windowTitle(), QStringLiteral("Grafico"));

    // While it acquires, nothing is loaded into it.
    const fs::path another = Make("Grafico", Day.addDays(9), 50, Kind::Finished, 9);
    // The form is still visible, so the file made after it was shown appears only after this
    // explicit refresh.
    form->Refresh();
    Select({another});
    Click(form->SpeedButton1);
    ASSERT_EQ(errors.messages.size(), 1u);
    // The refusal tells the user to press "Stop ADQ", and the acquisition goes on untouched.
    EXPECT_TRUE(errors.messages[0].contains(QStringLiteral("Stop ADQ")));
    EXPECT_TRUE(grafico.Samples().Acquiring());
    EXPECT_FALSE(grafico.ShowsLoadedRecording());
    Click(grafico.SpeedButton3);
}

TEST_F(RecordingsWindow, ADebugRecordingOpensInTheDebugWindowWhetherItsButtonIsShownOrNot) {
    // Setting 0 shows the chart's debug button and setting 1 hides it. In both cases a Debug
    // recording must open in debugForm.
    for (const int32_t setting : {0, 1}) {
        SCOPED_TRACE(setting);
        debugSetting = setting;
        // Runs the timer tick by hand so the chart applies the new setting before the button is
        // checked.
        grafico.Timer1Timer();
        EXPECT_EQ(grafico.SpeedButton10.isVisibleTo(&grafico), setting == 0);
        debugForm.hide();
        const QDateTime start = Day.addDays(setting + 1);
        // A recovered file is opened here, to show that recovered recordings open too. It has 40
        // or 41 samples.
        const fs::path file = Make("Debug", start, 40 + setting, Kind::Recovered, setting + 1);
        ShowForm();
        Select({file});
        Click(form->SpeedButton1);
        EXPECT_TRUE(errors.messages.empty());
        EXPECT_TRUE(debugForm.isVisible());
        EXPECT_TRUE(debugForm.ShowsLoadedRecording());
        EXPECT_EQ(debugForm.Samples().SampleCount(), 40 + setting);
        EXPECT_EQ(debugForm.windowTitle(),
                  QStringLiteral("DebugForm — registrazione del ") + DateTimeToStr(start));
        EXPECT_FALSE(grafico.ShowsLoadedRecording());
    }
}

TEST_F(RecordingsWindow, DeletesTheSelectedAfterTheQuestionAndNeverOneBeingRecorded) {
    RecordingHeader header;
    header.Window = QStringLiteral("Grafico");
    header.Start = Day.addDays(5);
    // The live journal holds a single record and stays open through every case below. It must
    // never be deleted.
    RecordingJournal live(folder, header);
    ASSERT_TRUE(live.Append({header.Start.toMSecsSinceEpoch(), 1, 2}));
    live.WaitIdle();

    struct Case {
        const char* name;
        bool answer;
        bool withLive;
        QString question;
        bool removed;
    };
    // The third case selects three rows but still asks about 2. The recording in progress is left
    // out of the count and reported in an error that names its file.
    const Case cases[] = {
        {"No keeps them", false, false, "Eliminare le 2 registrazioni selezionate?", false},
        {"Yes removes them", true, false, "Eliminare le 2 registrazioni selezionate?", true},
        {"one being recorded stays", true, true, "Eliminare le 2 registrazioni selezionate?", true},
    };
    // The count keeps growing across the cases, so no case reuses a file name from an earlier one.
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path a = Make("Grafico", Day.addDays(1), 20, Kind::Finished, ++count);
        const fs::path b = Make("Debug", Day.addDays(2), 20, Kind::Recovered, ++count);
        const fs::path other = Make("Grafico", Day.addDays(3), 20, Kind::Unfinished, ++count);
        ShowForm();
        std::vector<fs::path> chosen = {a, b};
        if (c.withLive)
            chosen.push_back(live.File());
        Select(chosen);
        errors.messages.clear();
        questions.clear();
        answer = c.answer;
        Click(form->SpeedButton2);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], c.question);
        EXPECT_EQ(fs::exists(a), !c.removed);
        EXPECT_EQ(fs::exists(b), !c.removed);
        // The unfinished file is made but never selected. It must survive even a Yes.
        EXPECT_TRUE(fs::exists(other)); // not selected
        EXPECT_TRUE(fs::exists(live.File()));
        EXPECT_EQ(errors.messages.size(), c.withLive ? 1u : 0u);
        if (c.withLive) {
            EXPECT_TRUE(errors.messages[0].contains(
                QString::fromStdString(live.File().filename().string())));
        }
        // The list follows.
        EXPECT_EQ(RowOf(a) >= 0, !c.removed);
        // Removing the leftovers gives the next case a listing with only its own new files and the
        // live one.
        fs::remove(a);
        fs::remove(b);
        fs::remove(other);
    }

    // Only the one being recorded selected: refused, and nothing asked.
    form->Refresh();
    Select({live.File()});
    questions.clear();
    errors.messages.clear();
    answer = true;
    // The Delete key acts like the delete button. With nothing deletable selected, no question is
    // asked and one error is reported.
    SendKey(form->ListView1, Qt::Key_Delete);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(errors.messages.size(), 1u);
    EXPECT_TRUE(fs::exists(live.File()));
}

TEST_F(RecordingsWindow, OpenFileOpensACopyFromElsewhere) {
    // The folder lies outside the recordings folder, and the file name has spaces, to show that
    // any path can be opened.
    const fs::path other = Root() / "from another pc";
    fs::create_directories(other);
    const QDateTime start = Day.addDays(20);
    const fs::path copy = other / "registrazione impianto 3.vxrec";
    WriteFile(copy, JournalBytes("Grafico", start, 777));
    chosenFile = QString::fromStdString(copy.string());
    Click(form->SpeedButton3);
    ASSERT_EQ(dialogTitles.size(), 1u);
    EXPECT_EQ(dialogTitles[0], "Apri una registrazione");
    // The dialog filter offers both finished and still-open journals.
    EXPECT_TRUE(dialogFilters[0].contains(QStringLiteral("*.vxrec *.vxrec.open")));
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(grafico.ShowsLoadedRecording());
    EXPECT_EQ(grafico.Samples().SampleCount(), 777);
    EXPECT_TRUE(grafico.windowTitle().endsWith(DateTimeToStr(start)));
    // A file opened from elsewhere is marked held for this run just like one from the list.
    EXPECT_TRUE(HeldForThisRun(copy));

    // Cancel does nothing.
    chosenFile.clear();
    // An empty choice acts as Cancel. It raises no error and leaves the loaded recording as it is.
    Click(form->SpeedButton3);
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(RecordingsWindow, OpenFileRefusesDamagedAndCraftedFilesWithTheirReason) {
    const fs::path other = Root() / "elsewhere";
    fs::create_directories(other);
    const QByteArray good = JournalBytes("Grafico", Day, 3);
    // With zero samples, JournalBytes gives exactly the header. Its size is therefore the offset
    // of the first record.
    const auto headerOnly = JournalBytes("Grafico", Day, 0);
    QByteArray badFirst = good;
    // Flips one bit in the third byte of the first record. The header stays intact and only the
    // sample data is damaged.
    badFirst[headerOnly.size() + 2] = char(badFirst[headerOnly.size() + 2] ^ 0x40);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason; // as the user reads it
    };
    const Case cases[] = {
        {"empty", QByteArray(), "non è una registrazione"},
        {"text", QByteArray("hello\n\nworld"), "non è una registrazione"},
        {"binary", QByteArray(5000, '\xff'), "non è una registrazione"},
        {"a header with no end", "VEXTOR-RECORDING 1\nwindow=" + QByteArray(200000, 'a'),
         "intestazione incompleta"},
        {"a later version", QByteArray("VEXTOR-RECORDING 99\nwindow=Grafico\n\n"),
         "registrazione di un altro formato"},
        {"a damaged first record", badFirst, "campioni danneggiati"},
        {"a header cut short", good.left(30), "intestazione incompleta"},
        {"a damaged header line", QByteArray("VEXTOR-RECORDING 1\nwindow\n\n"),
         "intestazione danneggiata"},
    };
    // A good recording of 3 samples is loaded first. Every refused file must leave those 3 samples
    // in place.
    grafico.LoadRecording(*ReadRecording(Make("Grafico", Day, 3, Kind::Finished, 1)));
    const int32_t before = grafico.Samples().SampleCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = other / (std::string(c.name) + ".vxrec");
        WriteFile(file, c.bytes);
        chosenFile = QString::fromStdString(file.string());
        errors.messages.clear();
        Click(form->SpeedButton3);
        ASSERT_EQ(errors.messages.size(), 1u);
        // The message names the file without its folder, followed by the reason as the user reads
        // it.
        EXPECT_EQ(errors.messages[0],
                  QStringLiteral("Impossibile aprire la registrazione: \"%1\": %2")
                      .arg(QString::fromStdString(file.filename().string()),
                           QString::fromUtf8(c.reason)));
        EXPECT_EQ(grafico.Samples().SampleCount(), before); // nothing loaded
        EXPECT_FALSE(HeldForThisRun(file));
    }
    // Neither a folder nor a pipe under a recording's name is read.
    const fs::path pipe = other / "pipe.vxrec";
    // A named pipe is created with the ".vxrec" ending. Opening it must fail as "non è un file",
    // the same as the folder.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& file : {other, pipe}) {
        chosenFile = QString::fromStdString(file.string());
        errors.messages.clear();
        Click(form->SpeedButton3);
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_TRUE(errors.messages[0].endsWith(QStringLiteral(": non è un file")))
            << errors.messages[0].toStdString();
    }

    // More records than a day holds: only a day is read.
    const fs::path huge = other / "huge.vxrec";
    // The file has 5000 records more than MaxRecordingSamples. It opens without any error, and the
    // extra records are dropped.
    WriteFile(huge, JournalBytes("Grafico", Day, int(MaxRecordingSamples) + 5000));
    chosenFile = QString::fromStdString(huge.string());
    errors.messages.clear();
    Click(form->SpeedButton3);
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_EQ(grafico.Samples().SampleCount(), MaxRecordingSamples);
}

TEST_F(RecordingsWindow, TheLanguageSwitchRecaptionsTheWindowAndItsColumns) {
    // One finished recording gives row 0, whose window and state texts must follow the language.
    Make("Grafico", Day, 5, Kind::Finished, 1);
    form->show();
    struct Language {
        int number;
        QString title, open, exit, firstColumn, lastColumn, window, state;
    };
    // Language 2 gives the English captions and language 1 the Italian ones. Ending on 1 leaves
    // the form as SetUp left it.
    const Language languages[] = {
        {2, "Recordings", "Open", "Exit", "Window", "State", "Graphics", "Finished"},
        {1, "Registrazioni", "Apri", "ESCI", "Finestra", "Stato", "Grafico", "Terminata"},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.number);
        Translation().SetLanguage(l.number);
        EXPECT_EQ(form->windowTitle(), l.title);
        EXPECT_EQ(form->SpeedButton1.text(), l.open);
        EXPECT_EQ(form->SpeedButton5.text(), l.exit);
        EXPECT_EQ(form->ListView1.headerItem()->text(TRecordingsForm::ColWindow), l.firstColumn);
        EXPECT_EQ(form->ListView1.headerItem()->text(TRecordingsForm::ColState), l.lastColumn);
        EXPECT_EQ(Row(0).text(TRecordingsForm::ColWindow), l.window);
        EXPECT_EQ(Row(0).text(TRecordingsForm::ColState), l.state);
    }
    // Created while English is active, it starts in English.
    Translation().SetLanguage(2);
    // This form is built while English is active. It must show English captions from the start,
    // not only after a language switch.
    TRecordingsForm late(grafico, debugForm);
    EXPECT_EQ(late.windowTitle(), "Recordings");
    EXPECT_EQ(late.SpeedButton3.text(), "Open file…");
    EXPECT_EQ(late.ListView1.headerItem()->text(TRecordingsForm::ColOutput), "Output type");
}

// In the application: the main window's "Strumenti" menu and the charts' right-click menu.
class RecordingsInTheApplication : public WindowSetTest {};

TEST_F(RecordingsInTheApplication, TheMainMenuAndTheChartMenuShowTheWindow) {
    // CreateWindows sets the application's global windows, and RecordingsForm among them must
    // exist. The connection timer is stopped so its ticks do not run during the checks.
    CreateWindows();
    ASSERT_NE(RecordingsForm, nullptr);
    MainForm->TimerConnect.stop();
    EXPECT_EQ(MainForm->Tools1.title(), "Strumenti");
    EXPECT_EQ(MainForm->Recordings1.text(), "Registrazioni…");
    EXPECT_TRUE(RecordingsForm->isHidden());
    MainForm->Recordings1.trigger();
    EXPECT_TRUE(RecordingsForm->isVisible());
    // The exit button's handler hides the window.
    RecordingsForm->SpeedButton5Click();
    EXPECT_TRUE(RecordingsForm->isHidden());

    // The right-click action of each chart, grafico and debug, shows the same recordings window.
    for (TChartForm* chart :
         {static_cast<TChartForm*>(GraficoForm), static_cast<TChartForm*>(DebugForm)}) {
        ASSERT_TRUE(chart->OpenRecordingAction->isVisible());
        EXPECT_EQ(chart->OpenRecordingAction->text(), "Apri registrazione…");
        chart->OpenRecordingAction->trigger();
        EXPECT_TRUE(RecordingsForm->isVisible());
        RecordingsForm->hide();
    }

    // Switching to English recaptions the menu, its entry and the chart action.
    Translation().SetLanguage(2);
    EXPECT_EQ(MainForm->Tools1.title(), "Tools");
    EXPECT_EQ(MainForm->Recordings1.text(), "Recordings…");
    EXPECT_EQ(GraficoForm->OpenRecordingAction->text(), "Open recording…");
}

} // namespace
