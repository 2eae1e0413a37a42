/*
 * Exercises the recording journal end to end. RecordingJournal writes a text header and fixed
 * 24-byte records to a file ending in .vxrec.open, syncs from its own thread, and renames the file
 * to .vxrec on Finish. ReadRecording reads either form back and stops at the first torn or damaged
 * record. The folder helpers, the listing of unfinished journals whose writer is gone, and
 * MarkRecovered are checked alongside; the crash and full-disk cases run journal_writer as a child
 * through Child and read its stdout lines. Each JournalTest gets its own temporary folder, and
 * TearDown requires every journal thread to have ended before it removes the folder.
 */
#include "JournalSamples.h"

#include "platform/Thread.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingJournal.h"
#include "support/Capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn needs the parent's environment to pass on to the child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// 8 bytes of time, 4 of primary, 4 of secondary, 4 of sequence number and 4 of CRC, as the layout
// test checks.
constexpr size_t RecordSize = 24;

// Where the records start: after the empty line that ends the header.
size_t RecordsAt(const std::string& bytes) {
    // The first blank line ends the header; npos means the header never ended.
    const size_t end = bytes.find("\n\n");
    return end == std::string::npos ? std::string::npos : end + 2;
}

// CRC-32 (IEEE), bit by bit: the reference the journal's table-driven one is checked against.
uint32_t ReferenceCrc32(const unsigned char* p, size_t n) {
    // Uses the reflected polynomial 0xEDB88320; 0u - (c & 1u) is all ones when the low bit is set
    // and 0 otherwise, so the polynomial is XORed in only then.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Little-endian: byte at+i supplies bits 8i..8i+7; size must be at most 8, and at+size must lie
// within bytes.
uint64_t Le(const std::string& bytes, size_t at, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

std::vector<std::string> Lines(const std::string& text) {
    // Only text ended by '\n' makes a line; a trailing piece without one is dropped.
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

// A child process running the journal writer, its stdout read through a pipe.
class Child {
public:
    // Two pipes, for the child's stdout and its stdin; O_CLOEXEC keeps the parent's ends out of
    // the child, while dup2 onto descriptors 0 and 1 gives the child copies without that flag.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        int out[2];
        int in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        out_ = out[0];
        in_ = in[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        // JOURNAL_WRITER_PATH becomes argv[0], followed by the given arguments.
        std::vector<std::string> all = {JOURNAL_WRITER_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Entries of env come first and hide inherited entries of the same name; the name is
        // compared with its '=', so TZ does not also hide TZDIR.
        std::vector<std::string> envText = env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            const auto name = v.substr(0, v.find('=') + 1);
            if (std::none_of(env.begin(), env.end(),
                             [&](const std::string& x) { return x.starts_with(name); }))
                envText.push_back(v);
        }
        std::vector<char*> envp;
        for (auto& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // On failure pid_ is set to -1 and Started reports false; in either case the parent closes
        // its copies of the child's pipe ends, so the read end sees the end of output once the
        // child exits.
        if (posix_spawn(&pid_, JOURNAL_WRITER_PATH, &actions, nullptr, argv.data(), envp.data()) !=
            0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(in[0]);
    }
    // A child that is still running is killed and reaped, so no process outlives the test.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(out_);
        ::close(in_);
    }
    bool Started() const { return pid_ > 0; }

    // Reads lines until pred accepts one, the output ends or the deadline passes.
    bool ReadUntil(const std::function<bool(const std::string&)>& pred, int timeoutMs = 60000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Lines already buffered are tried first, so a later call can accept a line that came
            // with an earlier read; every line taken goes into Output, even after pred has
            // accepted one.
            for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                Output.push_back(pending_.substr(0, nl));
                pending_.erase(0, nl + 1);
                if (pred(Output.back()))
                    return true;
            }
            // The time left is recomputed before each poll, so timeoutMs bounds the whole call,
            // not each wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return false;
            pollfd p{out_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            // A signal interrupting poll means nothing here: poll again with the time left.
            if (ready < 0 && errno == EINTR)
                continue;
            // 0 is a timeout; a negative value is any other error.
            if (ready <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return false; // the end of its output
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }
    // Every line up to the end of its output.
    void ReadToEnd(int timeoutMs = 60000) {
        // A predicate that never accepts reads until the child's output ends or the time runs out.
        ReadUntil([](const std::string&) { return false; }, timeoutMs);
    }
    // Only sends the signal; Wait reaps the process.
    void Kill() { ::kill(pid_, SIGKILL); }
    // Waits for its end (its files are closed then, its locks gone); the wait status.
    int Wait() {
        int status = 0;
        // Retries waitpid when a signal interrupts it; pid_ then becomes -1, so the destructor
        // neither kills nor waits again.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    // The rest of the first line that starts with prefix; a line equal to prefix gives an empty
    // string.
    std::optional<std::string> Line(const std::string& prefix) const {
        for (const auto& l : Output)
            if (l.starts_with(prefix))
                return l.substr(prefix.size());
        return std::nullopt;
    }

    std::vector<std::string> Output;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    // Bytes read after the last complete line, kept for the next ReadUntil.
    std::string pending_;
};

class JournalTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the folder's path.
        std::string pattern = (fs::path(testing::TempDir()) / "vextor-journal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir_ = pattern;
    }
    void TearDown() override {
        // Every journal's thread ends once its journal is gone.
        EXPECT_TRUE(TThread::WaitForSelfOwnedThreads(20000));
        std::error_code ec;
        // Directories get their owner permissions back first, because a folder without write
        // permission, such as the read-only test's, could not be emptied; errors are ignored so
        // the cleanup never throws.
        for (auto it = fs::recursive_directory_iterator(dir_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // A finished journal of samples 0 .. count-1; its file.
    fs::path WriteFinished(int count, RecordingHeader header = JournalTestHeader()) {
        RecordingJournal j(dir_, header);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(j.Append(JournalTestSample(static_cast<uint32_t>(i))));
        // WaitIdle lets the journal's thread finish its work before the caller reads the file.
        j.Finish();
        j.WaitIdle();
        EXPECT_FALSE(j.Failed()) << j.Error().toStdString();
        return j.File();
    }

    // Checks that r holds exactly the first count test samples, stopping at the first mismatch.
    static void ExpectTestSamples(const Recording& r, size_t count) {
        ASSERT_EQ(r.Samples.size(), count);
        for (size_t i = 0; i < count; ++i) {
            const auto want = JournalTestSample(static_cast<uint32_t>(i));
            ASSERT_EQ(r.Samples[i].TimeMs, want.TimeMs) << "sample " << i;
            ASSERT_EQ(r.Samples[i].Primary, want.Primary) << "sample " << i;
            ASSERT_EQ(r.Samples[i].Secondary, want.Secondary) << "sample " << i;
        }
    }

    fs::path dir_;
};

// --- Folder ---

class EnvVar {
public:
    // Remembers the value at construction; Set may change it any number of times, and the
    // destructor puts the first value back.
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* v = std::getenv(name))
            old_ = v;
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    void Set(const char* value) {
        if (value)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// With HOME at /home/operator, an absolute XDG_DATA_HOME wins; a relative or unset one falls back
// to HOME/.local/share.
TEST(RecordingsFolder, FollowsXdgDataHomeWhenAbsoluteElseHome) {
    EnvVar home("HOME");
    EnvVar data("XDG_DATA_HOME");
    home.Set("/home/operator");
    data.Set("/srv/data");
    EXPECT_EQ(RecordingsFolder(), fs::path("/srv/data/vextor-config/recordings"));
    data.Set("relative/data"); // not absolute: ignored, as the XDG base directory rules want
    EXPECT_EQ(RecordingsFolder(), fs::path("/home/operator/.local/share/vextor-config/recordings"));
    data.Set(nullptr);
    EXPECT_EQ(RecordingsFolder(), fs::path("/home/operator/.local/share/vextor-config/recordings"));
    // Computing the path must not create folders.
    EXPECT_FALSE(fs::exists("/home/operator")); // not created
}

// --- Writing and reading ---

TEST_F(JournalTest, RoundTripKeepsTheHeaderTheSamplesAndTheirTimes) {
    RecordingHeader h;
    h.Window = QStringLiteral("Grafico");
    h.Start = QDateTime(QDate(2026, 12, 11), QTime(9, 30, 15, 250)); // local time
    h.OutputIndex = 3;
    // A newline, a literal backslash-n, a tab and non-ASCII text, all of which must come back
    // unchanged.
    h.OutputTitle = QStringLiteral("Portata = Q [m³/h]\nsecond line \\n, tab\t, °C");
    h.Unit = QStringLiteral("m³/h");
    h.FullScale = -2'000'000'000;

    std::vector<RecordingSample> samples;
    for (uint32_t i = 0; i < 5000; ++i)
        samples.push_back(JournalTestSample(i));
    // Extreme values reach the full width of each little-endian field.
    samples.push_back({INT64_MIN, INT32_MIN, INT32_MAX});
    samples.push_back({-1, -1, 0});
    samples.push_back({INT64_MAX, INT32_MAX, INT32_MIN});

    fs::path file;
    {
        // The journal creates both missing folder levels.
        RecordingJournal j(dir_ / "a" / "b", h); // missing folders are created
        ASSERT_FALSE(j.Failed()) << j.Error().toStdString();
        EXPECT_TRUE(j.Error().isEmpty());
        EXPECT_TRUE(j.File().string().ends_with(".vxrec.open")) << j.File();
        EXPECT_TRUE(fs::exists(j.File()));
        for (const auto& s : samples)
            ASSERT_TRUE(j.Append(s));
        EXPECT_EQ(j.Appended(), static_cast<int64_t>(samples.size()));
        j.Finish();
        EXPECT_TRUE(j.File().string().ends_with(".vxrec")) << j.File();
        EXPECT_FALSE(j.Append(samples[0])); // ignored after Finish, without failing
        EXPECT_FALSE(j.Failed());
        j.WaitIdle();
        file = j.File();
        EXPECT_FALSE(j.Failed()) << j.Error().toStdString();
        EXPECT_EQ(j.Appended(), static_cast<int64_t>(samples.size()));
    }
    EXPECT_TRUE(fs::exists(file));
    // The finished file is 0644: the owner reads and writes, and everyone else may only read.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    QString error;
    const auto r = ReadRecording(file, &error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(r->File, file);
    EXPECT_TRUE(r->Finished);
    EXPECT_FALSE(r->Torn);
    EXPECT_EQ(r->Header.Window, h.Window);
    // The start is kept to the whole second with its UTC offset, so the 250 ms are lost.
    EXPECT_EQ(r->Header.Start, h.Start.addMSecs(-250)); // to the second
    EXPECT_EQ(r->Header.Start.offsetFromUtc(), h.Start.offsetFromUtc());
    EXPECT_EQ(r->Header.OutputIndex, h.OutputIndex);
    EXPECT_EQ(r->Header.OutputTitle, h.OutputTitle);
    EXPECT_EQ(r->Header.Unit, h.Unit);
    EXPECT_EQ(r->Header.FullScale, h.FullScale);
    ASSERT_EQ(r->Samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(r->Samples[i].TimeMs, samples[i].TimeMs) << i;
        ASSERT_EQ(r->Samples[i].Primary, samples[i].Primary) << i;
        ASSERT_EQ(r->Samples[i].Secondary, samples[i].Secondary) << i;
    }
}

TEST_F(JournalTest, TheFileIsATextHeaderAndLittleEndianRecordsWithTheirCrc) {
    RecordingHeader h = JournalTestHeader();
    h.OutputTitle = QStringLiteral("a=b\nc");
    const fs::path file = WriteFinished(3, h);
    const std::string bytes = ReadAll(file);
    const size_t at = RecordsAt(bytes);
    ASSERT_NE(at, std::string::npos);
    // Nothing follows the records: the size is exactly the header plus three records.
    ASSERT_EQ(bytes.size(), at + 3 * RecordSize);

    const auto lines = Lines(bytes.substr(0, at));
    ASSERT_EQ(lines.size(), 8u); // magic, six keys, the empty line: the title stays on one line
    EXPECT_EQ(lines[0], "VEXTOR-RECORDING 1");
    EXPECT_EQ(lines[1], "window=Grafico");
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(R"(start=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << lines[2];
    EXPECT_EQ(lines[3], "output=1");
    // '=' is escaped as \= and the newline as \n, which keeps the title on one header line.
    EXPECT_EQ(lines[4], "title=a\\=b\\nc");
    EXPECT_EQ(lines[5], "unit=m³/h"); // UTF-8 as such
    EXPECT_EQ(lines[6], "fullscale=1200");
    EXPECT_EQ(lines[7], "");

    const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0xCBF43926 is the standard CRC-32 check value over "123456789", so the reference itself is
    // verified first.
    ASSERT_EQ(ReferenceCrc32(check, sizeof check), 0xCBF43926u);
    for (uint32_t i = 0; i < 3; ++i) {
        const size_t r = at + i * RecordSize;
        const auto want = JournalTestSample(i);
        EXPECT_EQ(static_cast<int64_t>(Le(bytes, r, 8)), want.TimeMs);
        EXPECT_EQ(static_cast<int32_t>(Le(bytes, r + 8, 4)), want.Primary);
        EXPECT_EQ(static_cast<int32_t>(Le(bytes, r + 12, 4)), want.Secondary);
        // Bytes 16..19 hold the record's number, counting from 0; the CRC covers the 20 bytes
        // before it.
        EXPECT_EQ(Le(bytes, r + 16, 4), i);
        EXPECT_EQ(Le(bytes, r + 20, 4),
                  ReferenceCrc32(reinterpret_cast<const unsigned char*>(bytes.data() + r), 20));
    }
}

TEST_F(JournalTest, NamesSayTheWindowAndStartAndAreUnique) {
    RecordingHeader h = JournalTestHeader();
    h.Start = QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0));
    RecordingJournal a(dir_, h);
    // The same header at the same second: the number after the pid keeps the two names apart.
    RecordingJournal b(dir_, h); // the same second
    h.Window = QStringLiteral("Debug");
    RecordingJournal c(dir_, h);
    h.Window = QStringLiteral("À/ ");
    // A window name made of a non-ASCII letter, a slash and a space gives the prefix recording.
    RecordingJournal d(dir_, h);
    const std::string pid = std::to_string(::getpid());
    const std::regex grafico("grafico-20261211-093000-" + pid + R"(-\d+\.vxrec\.open)");
    EXPECT_TRUE(std::regex_match(a.File().filename().string(), grafico)) << a.File();
    EXPECT_TRUE(std::regex_match(b.File().filename().string(), grafico)) << b.File();
    EXPECT_NE(a.File(), b.File());
    EXPECT_TRUE(c.File().filename().string().starts_with("debug-20261211-093000-")) << c.File();
    EXPECT_TRUE(d.File().filename().string().starts_with("recording-20261211-093000-")) << d.File();
    // Every file is placed directly in the given folder.
    for (auto* j : {&a, &b, &c, &d})
        EXPECT_EQ(j->File().parent_path(), dir_);
}

// --- Damage ---

TEST_F(JournalTest, ATornOrDamagedRecordEndsTheReadingWithEveryWholeOneBeforeIt) {
    const fs::path good = WriteFinished(100);
    const std::string bytes = ReadAll(good);
    const size_t at = RecordsAt(bytes);
    ASSERT_EQ(bytes.size(), at + 100 * RecordSize);
    const fs::path file = dir_ / "damaged.vxrec";

    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        size_t samples;
        bool torn;
    };
    // Returns a damage function that XORs one byte with 0x10.
    const auto flip = [&](size_t offset) {
        return [offset](std::string b) {
            b[offset] = static_cast<char>(b[offset] ^ 0x10);
            return b;
        };
    };
    // A cut or a bad CRC ends the reading after the whole records before it and sets Torn, while
    // an exact cut at a record boundary is not torn. A flipped byte in record 40 also drops
    // records 41..99, though they are intact. A repeated last record carries the wrong sequence
    // number, and the trailing zeros fail as a record.
    const std::vector<Case> cases = {
        {"intact", [](std::string b) { return b; }, 100, false},
        {"cut in the middle of record 50",
         [&](std::string b) { return b.substr(0, at + 50 * RecordSize + 10); }, 50, true},
        {"cut one byte short", [](std::string b) { return b.substr(0, b.size() - 1); }, 99, true},
        {"cut at a record boundary",
         [&](std::string b) { return b.substr(0, at + 50 * RecordSize); }, 50, false},
        {"no records", [&](std::string b) { return b.substr(0, at); }, 0, false},
        {"a byte of the last record flipped", flip(at + 99 * RecordSize + 3), 99, true},
        {"its checksum flipped", flip(at + 99 * RecordSize + 22), 99, true},
        {"a byte of record 40 flipped", flip(at + 40 * RecordSize + 9), 40, true},
        {"a record repeated (its number is wrong)",
         [&](std::string b) { return b + b.substr(at + 99 * RecordSize); }, 100, true},
        {"zeros after the end, as after a power cut",
         [](std::string b) { return b + std::string(4096, '\0'); }, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same file, starting from the intact bytes.
        WriteAll(file, c.damage(bytes));
        QString error;
        const auto r = ReadRecording(file, &error);
        ASSERT_TRUE(r) << error.toStdString();
        ExpectTestSamples(*r, c.samples);
        EXPECT_EQ(r->Torn, c.torn);
        // The header still reads back in every case.
        EXPECT_EQ(r->Header.Window, QStringLiteral("Grafico"));
    }
}

TEST_F(JournalTest, AFileThatIsNoJournalIsAnErrorThatSaysWhy) {
    QString error;
    // For a missing file, the error names the file, says it cannot be opened and gives the
    // system's reason.
    EXPECT_FALSE(ReadRecording(dir_ / "missing.vxrec", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot open"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("No such file or directory"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("missing.vxrec"))) << error.toStdString();

    struct Case {
        const char* content;
        const char* says;
    };
    // The magic line decides whether a file is a journal at all; another version number means
    // another format; a header without its empty line is cut short. A line without '=', a bad
    // number, a bad date or a bad escape (unknown, too short, not hex) is damaged, with its line
    // counted from 1.
    const std::vector<Case> cases = {
        {"", "is not a Vextor recording journal"},
        {"[Vextor]\nLang=0\n", "is not a Vextor recording journal"},
        {"VEXTOR-RECORDING 2\nwindow=Grafico\n\n", "another format"},
        {"VEXTOR-RECORDING 1\nwindow=Grafico\nstart=2026-12", "cut short"},
        {"VEXTOR-RECORDING 1\nwindow Grafico\n\n", "damaged (line 2)"},
        {"VEXTOR-RECORDING 1\nwindow=Grafico\noutput=x\n\n", "damaged (line 3)"},
        {"VEXTOR-RECORDING 1\nstart=yesterday\n\n", "damaged (line 2)"},
        {"VEXTOR-RECORDING 1\ntitle=a\\q\n\n", "damaged (line 2)"},
        {"VEXTOR-RECORDING 1\ntitle=a\\x4\n\n", "damaged (line 2)"},
        {"VEXTOR-RECORDING 1\ntitle=a\\x+1\n\n", "damaged (line 2)"},
    };
    const fs::path file = dir_ / "foreign.vxrec";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        WriteAll(file, c.content);
        error.clear();
        EXPECT_FALSE(ReadRecording(file, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("foreign.vxrec"))) << error.toStdString();
    }
    // Unknown keys (a later version's) are skipped; escapes are undone.
    WriteAll(file, "VEXTOR-RECORDING 1\nwindow=Debug\ncolour=red\ntitle=a\\x41\\\\\n\n");
    const auto r = ReadRecording(file, &error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_EQ(r->Header.Window, QStringLiteral("Debug"));
    EXPECT_EQ(r->Header.OutputTitle, QStringLiteral("aA\\"));
    EXPECT_TRUE(r->Samples.empty());
    EXPECT_FALSE(r->Torn);
}

// --- File errors ---

TEST_F(JournalTest, AFolderThatCannotBeCreatedFailsTheJournalWithoutThrowing) {
    WriteAll(dir_ / "file", "not a folder");
    const fs::path folder = dir_ / "file" / "recordings"; // ENOTDIR, for root too
    std::optional<RecordingJournal> j;
    // The constructor reports the failure through Failed and Error, never through an exception.
    ASSERT_NO_THROW(j.emplace(folder, JournalTestHeader()));
    EXPECT_TRUE(j->Failed());
    const std::string error = j->Error().toStdString();
    EXPECT_EQ(error, "cannot create \"" + folder.string() + "\": Not a directory");
    EXPECT_FALSE(j->Append(JournalTestSample(0)));
    EXPECT_EQ(j->Appended(), 0);
    // Finish and WaitIdle cause no harm on a failed journal, which never made a sync.
    j->Finish();
    j->WaitIdle();
    EXPECT_EQ(j->CompletedSyncs(), 0);
    j.reset();
    // The folder does not exist, so there is nothing to list or prune.
    EXPECT_TRUE(UnfinishedJournals(folder).empty());
    PruneRecordings(folder);

    // No folder at all (the user has no home): nothing is written anywhere, not even here.
    const size_t before = ListRecordings(fs::current_path()).size();
    std::optional<RecordingJournal> none;
    // An empty folder path fails the journal instead of writing relative to the current folder.
    ASSERT_NO_THROW(none.emplace(fs::path(), JournalTestHeader()));
    EXPECT_TRUE(none->Failed());
    EXPECT_FALSE(none->Error().isEmpty());
    EXPECT_FALSE(none->Append(JournalTestSample(0)));
    EXPECT_EQ(ListRecordings(fs::current_path()).size(), before);
}

// Run as root, the journal is made in a thread without CAP_DAC_OVERRIDE, for which the folder's
// permission bits count as they do for a user.
TEST_F(JournalTest, AFolderWithoutWritePermissionFailsTheJournalWithoutThrowing) {
    const fs::path folder = dir_ / "readonly";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Capabilities belong to each thread on Linux, so dropping one here leaves the rest of the
    // test process unchanged; a failed ASSERT ends only this lambda.
    std::thread([&] {
        ASSERT_TRUE(::geteuid() != 0 || DropCapabilityInThisThread(CAP_DAC_OVERRIDE));
        RecordingJournal j(folder, JournalTestHeader());
        EXPECT_TRUE(j.Failed());
        const std::string error = j.Error().toStdString();
        EXPECT_TRUE(error.starts_with("cannot create \"" + folder.string() + "/grafico-")) << error;
        EXPECT_TRUE(error.ends_with(".vxrec.open\": Permission denied")) << error;
        EXPECT_FALSE(j.Append(JournalTestSample(0)));
        EXPECT_EQ(j.Appended(), 0);
    }).join();
    // The failed create left no file behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

// A full disk, as a file size limit (RLIMIT_FSIZE) in a child: the write that does not fit is
// refused, the journal fails with the reason and refuses every later append, and what was
// written before is read back.
TEST_F(JournalTest, AFullDiskFailsTheJournalAndKeepsWhatWasWritten) {
    struct Case {
        const char* what;
        int extraBytes;
        bool torn;
    };
    // The limit allows the header plus ten records, or ten records and ten bytes of the eleventh;
    // the eleventh append fails in both cases, and only the second leaves a partial record.
    for (const Case& c : {Case{"the limit between two records", 10 * 24, false},
                          Case{"the limit inside a record", 10 * 24 + 10, true}}) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / std::to_string(c.extraBytes);
        Child child({folder.string(), "100", "--file-limit-extra", std::to_string(c.extraBytes),
                     "--finish"});
        ASSERT_TRUE(child.Started());
        child.ReadToEnd();
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const auto failed = child.Line("failed ");
        ASSERT_TRUE(failed) << testing::PrintToString(child.Output);
        const auto file = child.Line("file ");
        ASSERT_TRUE(file);
        // replace_extension drops only the last extension, .open.
        const fs::path finished = fs::path(*file).replace_extension(); // without ".open"
        // The failure comes after 10 appended samples and quotes the open file together with the
        // system's reason for the refused write.
        EXPECT_EQ(*failed, "10 cannot write \"" + *file + "\": File too large");
        // again 0 means the failed journal refused even one more append.
        EXPECT_EQ(child.Line("again "), "0");
        EXPECT_EQ(child.Line("done"), "");

        QString error;
        // Finish still renamed the file after the failure, and the reader sees it as finished.
        const auto r = ReadRecording(finished, &error);
        ASSERT_TRUE(r) << error.toStdString();
        ExpectTestSamples(*r, 10);
        EXPECT_EQ(r->Torn, c.torn);
        EXPECT_TRUE(r->Finished);
    }
}

// --- Crash and recovery ---

TEST_F(JournalTest, AWriterKilledWithSigkillLeavesEveryReportedSampleToRecover) {
    // Many appends at a 2 ms sync interval; the writer is asked for far more samples, so it is
    // still writing when it is killed.
    constexpr int Reported = 300;
    // A time zone of three hours east, spelt the POSIX way: no time zone database needed.
    Child child({dir_.string(), "1000000", "--sync-ms", "2"}, {"TZ=XST-3"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil([](const std::string& l) { return l.starts_with("file "); }))
        << testing::PrintToString(child.Output);
    const fs::path file = *child.Line("file ");
    int reported = 0;
    // Tracks the latest appended count until it reaches Reported.
    ASSERT_TRUE(child.ReadUntil([&](const std::string& l) {
        if (l.starts_with("appended "))
            reported = std::stoi(l.substr(9));
        return reported >= Reported;
    })) << testing::PrintToString(child.Output);
    // Alive, it holds its journal locked: not offered.
    EXPECT_TRUE(UnfinishedJournals(dir_).empty());
    EXPECT_FALSE(MarkRecovered(file));
    child.Kill();
    const int status = child.Wait();
    // The child must have died of the signal, not ended on its own.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const auto unfinished = UnfinishedJournals(dir_);
    ASSERT_EQ(unfinished, std::vector<fs::path>{file});
    QString error;
    const auto r = ReadRecording(file, &error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_FALSE(r->Finished);
    // Every sample reported before the kill is in the file, since data already written survives
    // the process; more samples may follow.
    ASSERT_GE(r->Samples.size(), static_cast<size_t>(reported));
    ExpectTestSamples(*r, r->Samples.size());
    EXPECT_EQ(r->Header.Window, QStringLiteral("Grafico"));
    EXPECT_EQ(r->Header.OutputTitle, QStringLiteral("Portata [m³/h]"));
    // XST-3 is three hours east in POSIX notation, whose sign is the reverse of the UTC offset's.
    EXPECT_EQ(r->Header.Start.offsetFromUtc(), 3 * 3600);
    EXPECT_NE(ReadAll(file).find("\nstart="), std::string::npos);
    EXPECT_TRUE(std::regex_search(ReadAll(file).substr(0, 200),
                                  std::regex(R"(\nstart=[-0-9T:]+\+03:00\n)")));

    // Recovered: kept, read the same, never offered again.
    const auto recovered = MarkRecovered(file);
    ASSERT_TRUE(recovered);
    EXPECT_TRUE(recovered->filename().string().ends_with(".recovered.vxrec")) << *recovered;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(UnfinishedJournals(dir_).empty());
    const auto again = ReadRecording(*recovered);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->Finished);
    EXPECT_EQ(again->Samples.size(), r->Samples.size());
    // A recovered file is no longer an unfinished journal, so it cannot be marked again.
    EXPECT_FALSE(MarkRecovered(*recovered));
}

TEST_F(JournalTest, OnlyJournalsWhoseWriterIsGoneAreOffered) {
    RecordingHeader h = JournalTestHeader();
    h.Start = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    // A live journal with one sample, whose writer is this process.
    auto live = std::make_unique<RecordingJournal>(dir_, h);
    ASSERT_TRUE(live->Append(JournalTestSample(0)));
    h.Start = QDateTime(QDate(2026, 12, 2), QTime(8, 0));
    const fs::path finished = WriteFinished(5, h);
    EXPECT_TRUE(UnfinishedJournals(dir_).empty()); // one live, one finished
    EXPECT_FALSE(MarkRecovered(live->File()));     // its writer runs
    EXPECT_FALSE(MarkRecovered(finished));

    // Dropped during an acquisition: synced, closed, unlocked by its thread; offered.
    const fs::path dropped = live->File();
    // Destroying the journal without Finish leaves it unfinished; its thread syncs and unlocks the
    // file before ending.
    live.reset();
    ASSERT_TRUE(TThread::WaitForSelfOwnedThreads(20000));
    h.Start = QDateTime(QDate(2026, 12, 3), QTime(8, 0));
    std::optional<RecordingJournal> older;
    // A journal that never got a sample holds only its header and is still offered.
    older.emplace(dir_, h);
    const fs::path newer = older->File();
    older.reset();
    ASSERT_TRUE(TThread::WaitForSelfOwnedThreads(20000));
    // Not journals, or without a whole header (being created, or holding nothing): not offered.
    WriteAll(dir_ / "grafico-20261204-080000-1-1.vxrec.open", "");
    WriteAll(dir_ / "grafico-20261204-080000-1-2.vxrec.open", "VEXTOR-RECORDING 1\nwindow=");
    WriteAll(dir_ / "notes.vxrec.open", ReadAll(dropped));
    fs::create_directory(dir_ / "grafico-20261205-080000-1-1.vxrec.open");

    // Newest first: the journal started on the 3rd comes before the one from the 1st.
    EXPECT_EQ(UnfinishedJournals(dir_), (std::vector<fs::path>{newer, dropped})); // newest first
    const auto r = ReadRecording(dropped);
    ASSERT_TRUE(r);
    ExpectTestSamples(*r, 1);
    EXPECT_FALSE(r->Finished);
    EXPECT_FALSE(r->Torn);

    const auto marked = MarkRecovered(dropped);
    ASSERT_TRUE(marked);
    EXPECT_EQ(UnfinishedJournals(dir_), std::vector<fs::path>{newer});
    // The name must match a journal's, even when the contents are a journal.
    EXPECT_FALSE(MarkRecovered(dir_ / "notes.vxrec.open"));
    // A missing folder gives an empty list.
    EXPECT_TRUE(UnfinishedJournals(dir_ / "missing").empty());
}

// --- The sync thread ---

TEST_F(JournalTest, AnAppendAfterTheIntervalHasTheThreadSync) {
    std::atomic<int64_t> now{1000};
    JournalOptions options;
    options.SyncIntervalMs = 10000;
    // A fake steady clock makes the sync timing exact.
    options.SteadyNowMs = [&] { return now.load(); };
    RecordingJournal j(dir_, JournalTestHeader(), options);
    ASSERT_FALSE(j.Failed()) << j.Error().toStdString();
    uint32_t n = 0;
    // Sets the clock, appends one sample and waits for the thread, so the sync count includes that
    // append.
    const auto appendAt = [&](int64_t t) {
        now = t;
        EXPECT_TRUE(j.Append(JournalTestSample(n++)));
        j.WaitIdle();
        return j.CompletedSyncs();
    };
    EXPECT_EQ(appendAt(1000), 0);
    EXPECT_EQ(appendAt(10999), 0);
    EXPECT_EQ(appendAt(11000), 1); // the interval has passed: one sync
    EXPECT_EQ(appendAt(11001), 1);
    EXPECT_EQ(appendAt(20999), 1); // counted from the last request
    EXPECT_EQ(appendAt(21000), 2);
    // A jump far past the interval still gives a single sync.
    EXPECT_EQ(appendAt(100000), 3);
    j.Finish(); // the final sync, then the rename
    j.WaitIdle();
    // Finish adds the final sync to the three timed ones.
    EXPECT_EQ(j.CompletedSyncs(), 4);
    EXPECT_FALSE(j.Failed()) << j.Error().toStdString();
    EXPECT_TRUE(fs::exists(j.File()));
    const auto r = ReadRecording(j.File());
    ASSERT_TRUE(r);
    ExpectTestSamples(*r, n);
}

// Appends that ask for a sync each time, while the thread syncs (it has synced once half way);
// Finish and the end right after. Under the thread checker this covers every path between the two
// threads.
TEST_F(JournalTest, AppendsWhileTheThreadSyncsLoseNothing) {
    std::vector<fs::path> files;
    for (int round = 0; round < 8; ++round) {
        JournalOptions options;
        // An interval of 0 makes every append ask for a sync.
        options.SyncIntervalMs = 0;
        RecordingJournal j(dir_, JournalTestHeader(), options);
        for (uint32_t i = 0; i < 1000; ++i)
            ASSERT_TRUE(j.Append(JournalTestSample(i)));
        // Every append asked for a sync: once the thread is idle, at least one has been done.
        j.WaitIdle();
        const int64_t synced = j.CompletedSyncs();
        EXPECT_GE(synced, 1);
        for (uint32_t i = 1000; i < 2000; ++i)
            ASSERT_TRUE(j.Append(JournalTestSample(i)));
        // Only even rounds finish; the odd ones are dropped while open and must remain unfinished
        // journals.
        if (round % 2 == 0)
            j.Finish();
        EXPECT_GE(j.CompletedSyncs(), synced);
        files.push_back(j.File());
    } // destroyed at once, nobody waits
    // The journals were destroyed without waiting; their threads must still end and leave whole
    // files.
    ASSERT_TRUE(TThread::WaitForSelfOwnedThreads(20000));
    for (size_t round = 0; round < files.size(); ++round) {
        SCOPED_TRACE(round);
        const auto r = ReadRecording(files[round]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Finished, round % 2 == 0);
        EXPECT_FALSE(r->Torn);
        ExpectTestSamples(*r, 2000);
    }
    // Half of the rounds, the odd ones, are offered as unfinished.
    EXPECT_EQ(UnfinishedJournals(dir_).size(), files.size() / 2);
}

TEST_F(JournalTest, NoThreadIsLeftOnceTheJournalsAreGone) {
    {
        std::vector<std::unique_ptr<RecordingJournal>> journals;
        for (int i = 0; i < 20; ++i) {
            journals.push_back(std::make_unique<RecordingJournal>(dir_, JournalTestHeader()));
            journals.back()->Append(JournalTestSample(0));
        }
        // Twenty journals, one finished and one waited on, all destroyed together at the end of
        // the block.
        journals[3]->Finish();
        journals[7]->WaitIdle();
    }
    EXPECT_TRUE(TThread::WaitForSelfOwnedThreads(20000));
}

} // namespace
