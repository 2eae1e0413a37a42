// The recordings folder as the user and the housekeeping see it: what is listed and how, what is
// removed and what never is, and renames that never replace a file.
#include "JournalSamples.h"

#include "platform/Thread.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingJournal.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t Day = 24 * 3600 * 1000LL;
// "Now" for the housekeeping: 13 December 2026, 12:00 UTC.
constexpr int64_t NowMs = 1'796'990'400'000;

// A journal's bytes: the header and `samples` intact records.
std::string JournalBytes(int64_t samples, const QString& window = QStringLiteral("Grafico")) {
    RecordingHeader h = JournalTestHeader();
    h.Window = window;
    h.Start = QDateTime::fromMSecsSinceEpoch(JournalTestSample(0).TimeMs);
    std::string bytes = recording_format::EncodeHeader(h, h.Start).toStdString();
    for (int64_t i = 0; i < samples; ++i) {
        unsigned char r[recording_format::RecordSize];
        recording_format::EncodeRecord(r, JournalTestSample(static_cast<uint32_t>(i)),
                                       static_cast<uint32_t>(i));
        bytes.append(reinterpret_cast<const char*>(r), sizeof r);
    }
    return bytes;
}

void SetModified(const fs::path& file, int64_t ms) {
    const timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

class RecordingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vextor-folder-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ASSERT_TRUE(TThread::WaitForSelfOwnedThreads(20000));
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // "<window>-<yyyyMMdd>-080000-4242-<n><suffix>"
    static std::string Name(int n, const char* suffix = ".vxrec", const char* date = "20261201",
                            const char* window = "grafico") {
        return std::string(window) + "-" + date + "-080000-4242-" + std::to_string(n) + suffix;
    }
    fs::path Put(const std::string& name, int64_t samples, int64_t modifiedMs) {
        const fs::path file = dir_ / name;
        WriteAll(file, JournalBytes(samples));
        SetModified(file, modifiedMs);
        return file;
    }
    fs::path dir_;
};

// --- Housekeeping ---

TEST_F(RecordingFolderTest, HousekeepingRemovesOnlyWhatIsBothOldAndBeyondTheNewest) {
    struct Case {
        const char* what;
        size_t finished; // finished ones, one a day back from yesterday
        size_t keepNewest;
        int64_t keepDays;
        std::vector<int> gone; // their indexes (0 = newest)
    };
    const std::vector<Case> cases = {
        {"few and old: all kept", 5, 10, 2, {}},
        {"many but young: all kept", 30, 5, 60, {}},
        {"beyond the newest five and older than ten days", 14, 5, 10, {10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::vector<fs::path> files;
        for (size_t i = 0; i < c.finished; ++i)
            files.push_back(Put(Name(static_cast<int>(i)), 3, NowMs - (1 + int64_t(i)) * Day));
        const auto removed = PruneRecordings(dir_, NowMs, {c.keepNewest, c.keepDays});
        for (size_t i = 0; i < files.size(); ++i) {
            const bool gone = std::count(c.gone.begin(), c.gone.end(), int(i)) != 0;
            EXPECT_EQ(fs::exists(files[i]), !gone) << files[i];
        }
        EXPECT_EQ(removed.size(), c.gone.size());
    }
}

// What the housekeeping never removes, however old: an unfinished journal, a damaged file, a
// recording held for this run, a huge file beside the only real recording, other files.
TEST_F(RecordingFolderTest, HousekeepingNeverRemovesWhatItMustKeep) {
    const int64_t old = NowMs - 400 * Day;
    std::vector<fs::path> keep;
    keep.push_back(Put(Name(1, ".vxrec.open"), 3600, old)); // a long night, unfinished
    keep.push_back(dir_ / Name(2));
    WriteAll(keep.back(), "VEXTOR-RECORDING 1\nwindow=Grafico\nstart=broken\n\n");
    SetModified(keep.back(), old);
    keep.push_back(Put(Name(3, ".recovered.vxrec"), 10, old));
    HoldForThisRun(keep.back());
    // A file of 250 MB (sparse) beside the only real recording: neither goes.
    keep.push_back(dir_ / Name(4));
    WriteAll(keep.back(), JournalBytes(2));
    fs::resize_file(keep.back(), 250ull * 1024 * 1024);
    SetModified(keep.back(), NowMs - Day);
    keep.push_back(Put(Name(5), 10, NowMs - 2 * Day));
    keep.push_back(dir_ / "notes.txt");
    WriteAll(keep.back(), "x");
    fs::create_directory(dir_ / Name(6)); // a folder named like one

    // 20 newer short finished ones: the long unfinished one stays all the same.
    for (int i = 0; i < 20; ++i)
        keep.push_back(Put(Name(100 + i, ".vxrec", "20261212"), 2, NowMs - 3600 * 1000));
    // The one that may go: finished, old, and beyond the newest.
    const fs::path plainOld = Put(Name(7), 10, old);

    EXPECT_EQ(PruneRecordings(dir_, NowMs, {1, 90}), std::vector<fs::path>{plainOld});
    for (const fs::path& f : keep)
        EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::is_directory(dir_ / Name(6)));
    EXPECT_FALSE(fs::exists(plainOld));
}

TEST_F(RecordingFolderTest, HousekeepingOrdersByTheFilesTimesNotTheirNames) {
    // Named in 2019 (a PC clock that was wrong at the start), written yesterday: the newest.
    const fs::path wrongClock = Put(Name(1, ".vxrec", "20190101"), 5, NowMs - Day);
    // Named after it, written long ago.
    const fs::path old = Put(Name(2, ".vxrec", "20260101"), 5, NowMs - 200 * Day);
    const auto removed = PruneRecordings(dir_, NowMs, {1, 90});
    EXPECT_EQ(removed, std::vector<fs::path>{old});
    EXPECT_TRUE(fs::exists(wrongClock));
}

// --- Renames that never replace a file ---

TEST_F(RecordingFolderTest, FinishingNeverOverwritesAnEarlierRecording) {
    RecordingHeader h = JournalTestHeader();
    RecordingJournal journal(dir_, h);
    ASSERT_FALSE(journal.Failed()) << journal.Error().toStdString();
    const fs::path open = journal.File();
    std::string finishedName = open.filename().native();
    finishedName.resize(finishedName.size() - std::string(".open").size());
    const fs::path finished = dir_ / finishedName;
    WriteAll(finished, "an earlier recording"); // the same name, made meanwhile
    ASSERT_TRUE(journal.Append(JournalTestSample(0)));
    journal.Finish();
    journal.WaitIdle();
    EXPECT_EQ(ReadAll(finished), "an earlier recording");
    EXPECT_TRUE(fs::exists(open)) << "left unfinished, for the next start to recover";
    EXPECT_TRUE(journal.Failed());
}

TEST_F(RecordingFolderTest, RecoveryNeverOverwritesAndNewNamesAvoidEveryForm) {
    const fs::path unfinished = Put(Name(1, ".vxrec.open"), 4, NowMs);
    const fs::path recovered = dir_ / Name(1, ".recovered.vxrec");
    WriteAll(recovered, "kept");
    EXPECT_FALSE(MarkRecovered(unfinished));
    EXPECT_EQ(ReadAll(recovered), "kept");
    EXPECT_TRUE(fs::exists(unfinished));

    EXPECT_TRUE(JournalNameTaken(dir_ / Name(1, ".vxrec.open")));
    WriteAll(dir_ / Name(2), "finished");
    EXPECT_TRUE(JournalNameTaken(dir_ / Name(2, ".vxrec.open")));
    EXPECT_FALSE(JournalNameTaken(dir_ / Name(3, ".vxrec.open")));

    EXPECT_FALSE(RenameNoReplace(dir_ / Name(2), recovered));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadAll(recovered), "kept");
    EXPECT_TRUE(RenameNoReplace(dir_ / Name(2), dir_ / Name(3)));
}

// --- Listing and reading ---

TEST_F(RecordingFolderTest, TheListShowsEveryRecordingWithItsStateFromHeadersAndSizes) {
    Put(Name(1), 120, NowMs);
    Put(Name(2, ".recovered.vxrec", "20261202"), 60, NowMs);
    Put(Name(3, ".vxrec.open", "20261203"), 5, NowMs);
    WriteAll(dir_ / Name(4, ".vxrec", "20261204"), "not a recording at all");
    std::string bad = JournalBytes(3);
    bad[bad.size() - 3 * 24 + 5] ^= 0x40; // the first record damaged
    WriteAll(dir_ / Name(5, ".vxrec", "20261205"), bad);
    WriteAll(dir_ / "notes.txt", "x");
    RecordingJournal live(dir_, JournalTestHeader());
    ASSERT_TRUE(live.Append(JournalTestSample(0)));

    const auto list = ListRecordings(dir_);
    ASSERT_EQ(list.size(), 6u);
    const auto find = [&](const fs::path& f) {
        return *std::find_if(list.begin(), list.end(),
                             [&](const RecordingInfo& r) { return r.File == f; });
    };
    EXPECT_EQ(find(dir_ / Name(1)).State, RecordingState::Finished);
    EXPECT_EQ(find(dir_ / Name(1)).Samples, 120);
    EXPECT_EQ(find(dir_ / Name(1)).Header.OutputTitle, QStringLiteral("Portata [m³/h]"));
    EXPECT_EQ(find(dir_ / Name(2, ".recovered.vxrec", "20261202")).State,
              RecordingState::Recovered);
    const RecordingInfo left = find(dir_ / Name(3, ".vxrec.open", "20261203"));
    EXPECT_EQ(left.State, RecordingState::Unfinished);
    EXPECT_FALSE(left.Live);
    const RecordingInfo now = find(live.File());
    EXPECT_EQ(now.State, RecordingState::Unfinished);
    EXPECT_TRUE(now.Live);
    EXPECT_EQ(now.Samples, 1);
    for (int n : {4, 5}) {
        const RecordingInfo damaged =
            find(dir_ / Name(n, ".vxrec", n == 4 ? "20261204" : "20261205"));
        EXPECT_EQ(damaged.State, RecordingState::Damaged);
        EXPECT_FALSE(damaged.Problem.isEmpty());
    }
    live.Finish();
    live.WaitIdle();
}

// A crafted or huge file costs what a day's recording costs, never more.
TEST_F(RecordingFolderTest, ReadingStopsAtADaysSamples) {
    const fs::path file = dir_ / Name(1);
    WriteAll(file, JournalBytes(MaxRecordingSamples + 500));
    QString error;
    const auto r = ReadRecording(file, &error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_EQ(static_cast<int64_t>(r->Samples.size()), MaxRecordingSamples);
    EXPECT_TRUE(r->Cut);
    EXPECT_FALSE(r->Torn);
    EXPECT_EQ(InspectRecording(file).Samples, MaxRecordingSamples);

    // A header followed by a gigabyte of nothing (sparse): no sample, read at once.
    const fs::path huge = dir_ / Name(2);
    WriteAll(huge, JournalBytes(0));
    fs::resize_file(huge, 1ull << 30);
    const auto h = ReadRecording(huge, &error);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->Samples.empty());
    EXPECT_TRUE(h->Torn);
    EXPECT_EQ(InspectRecording(huge).State, RecordingState::Damaged);

    // Not a file at all: a pipe is refused, never waited on.
    const fs::path fifo = dir_ / Name(3);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadRecording(fifo, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(InspectRecording(fifo).State, RecordingState::Damaged);
}

} // namespace
