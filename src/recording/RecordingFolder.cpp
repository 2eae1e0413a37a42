/*
 * Keeps recording journals in one folder, each named "<name>-<yyyyMMdd>-<HHmmss>-<pid>-<n>" plus a
 * suffix that gives its state: unfinished, finished or recovered. A running writer holds an flock
 * on its unfinished file, so the non-blocking locks taken here tell live journals from ones whose
 * writer has ended. RecoverUnfinished renames the abandoned ones to recovered and reads the newest
 * per window. InspectRecording and ReadRecording check a header and then the fixed-size records
 * behind it, and PruneRecordings deletes old ones. Paths passed to HoldForThisRun go into a
 * process-wide set that PruneRecordings never deletes.
 */
#include "recording/RecordingFolder.h"

#include "platform/AppPaths.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRecording, "vextor.recording", QtInfoMsg)

namespace fs = std::filesystem;
using recording_format::RecordSize;

namespace {

// The recovered suffix ends with the finished one, so every test of a name's state checks
// RecoveredSuffix before FinishedSuffix. Tested the other way round, a recovered file would count
// as finished.
constexpr std::string_view UnfinishedSuffix = ".vxrec.open";
constexpr std::string_view RecoveredSuffix = ".recovered.vxrec";
constexpr std::string_view FinishedSuffix = ".vxrec";

// --- Names ---

enum class JournalKind { Unfinished, Finished, Recovered };

struct JournalName {
    JournalKind Kind = JournalKind::Unfinished;
    std::string Stem; // without the state's suffix
    // Sorts by start time, then process and count.
    std::tuple<std::string, uint64_t, uint64_t> Key;
};

// False on an empty string, so an empty part between two dashes fails ParseName.
bool AllOf(std::string_view s, bool (*pred)(char)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z');
}

// "<name>-<yyyyMMdd>-<HHmmss>-<pid>-<n><suffix>", or nothing for any other file name.
std::optional<JournalName> ParseName(std::string_view name) {
    JournalName j;
    if (name.ends_with(UnfinishedSuffix))
        j.Kind = JournalKind::Unfinished, name.remove_suffix(UnfinishedSuffix.size());
    else if (name.ends_with(RecoveredSuffix))
        j.Kind = JournalKind::Recovered, name.remove_suffix(RecoveredSuffix.size());
    else if (name.ends_with(FinishedSuffix))
        j.Kind = JournalKind::Finished, name.remove_suffix(FinishedSuffix.size());
    else
        return std::nullopt;
    j.Stem = std::string(name);
    // Splits the stem at its dashes into exactly five parts.
    std::array<std::string_view, 5> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t dash = name.find('-');
        // Every part but the last must end at a dash, and the last must find none: "ab-1-2-3" runs
        // out of dashes at the fourth part, and a name with a fifth dash is rejected at the last
        // part.
        if ((dash == std::string_view::npos) != (i == parts.size() - 1))
            return std::nullopt;
        parts[i] = name.substr(0, dash);
        if (dash != std::string_view::npos)
            name.remove_prefix(dash + 1);
    }
    // The name part is lowercase letters and digits, date and time are exactly 8 and 6 digits, and
    // process and count are 1 to 10 digits, which stoull converts without overflow.
    if (!AllOf(parts[0], IsNameChar) || parts[1].size() != 8 || !AllOf(parts[1], IsDigit) ||
        parts[2].size() != 6 || !AllOf(parts[2], IsDigit) || parts[3].size() > 10 ||
        !AllOf(parts[3], IsDigit) || parts[4].size() > 10 || !AllOf(parts[4], IsDigit))
        return std::nullopt;
    // Date and time are fixed-width digits, so comparing them as one string orders by time.
    // Process and count compare as numbers, so count 10 sorts after count 9.
    j.Key = {std::string(parts[1]) + std::string(parts[2]), std::stoull(std::string(parts[3])),
             std::stoull(std::string(parts[4]))};
    return j;
}

struct FoundJournal {
    fs::path File;
    JournalName Name;
    uint64_t Size = 0;
};

// The regular files of folder named as journals, newest first.
std::vector<FoundJournal> ListJournals(const fs::path& folder) {
    std::vector<FoundJournal> found;
    std::error_code ec;
    // An error opening or stepping through the folder ends the listing with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = ParseName(it->path().filename().native());
        std::error_code sec;
        // is_regular_file follows links, so the is_symlink test keeps out a link to a regular
        // file. An entry whose type cannot be read counts as not regular and is skipped.
        if (!name || !it->is_regular_file(sec) || it->is_symlink(sec))
            continue;
        const auto size = it->file_size(sec);
        // A size that cannot be read is recorded as 0 rather than dropping the file.
        found.push_back({it->path(), std::move(*name), sec ? 0 : static_cast<uint64_t>(size)});
    }
    // Descending by key, with the path breaking ties, so every listing gives the same order.
    std::sort(found.begin(), found.end(), [](const FoundJournal& a, const FoundJournal& b) {
        return std::tie(a.Name.Key, a.File) > std::tie(b.Name.Key, b.File);
    });
    return found;
}

// Lowercases and keeps only ASCII letters and digits, so "Tank 2" gives "tank2". A name left empty
// becomes "recording", which keeps the first part that ParseName requires non-empty.
std::string NamePart(const QString& name) {
    std::string part;
    for (const QChar c : name.toLower())
        if (c.unicode() < 0x80 && IsNameChar(static_cast<char>(c.unicode())))
            part += static_cast<char>(c.unicode());
    return part.empty() ? std::string("recording") : part;
}

// Reads the header from fd, a few kilobytes at a time until its empty line (a header is small,
// the records behind it may be a gigabyte); nothing when it is not a journal's (why says so).
std::optional<recording_format::DecodedHeader>
ReadHeader(int fd, const fs::path& file, QString& why, RecordingFault* fault = nullptr) {
    constexpr size_t Step = 4096;
    std::string text;
    size_t have = 0;
    // Grows the buffer a Step at a time up to MaxHeaderSize. A header with no empty line within
    // that limit goes to DecodeHeader cut at the limit.
    while (have < recording_format::MaxHeaderSize) {
        text.resize(std::min(have + Step, recording_format::MaxHeaderSize));
        // pread reads at an explicit offset, leaving the descriptor's position untouched for later
        // reads.
        const ssize_t n =
            ::pread(fd, text.data() + have, text.size() - have, static_cast<off_t>(have));
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = RecordingFileError("read", file, errno);
            if (fault != nullptr)
                *fault = RecordingFault::Unreadable;
            return std::nullopt;
        }
        if (n == 0)
            break;
        // Searching from one byte before the new data finds a "\n\n" whose first newline ended the
        // previous read.
        const size_t from = have > 0 ? have - 1 : 0; // "\n\n" across two reads
        have += static_cast<size_t>(n);
        if (std::string_view(text.data(), have).find("\n\n", from) != std::string::npos)
            break;
    }
    // Drops the unread tail of the last step, so the decoder sees only bytes actually read.
    text.resize(have);
    return recording_format::DecodeHeader(
        text, QStringLiteral("\"%1\"").arg(RecordingPathText(file)), why, fault);
}

// Opens a file for reading without following it into a device or a pipe: a regular file only.
UniqueFd OpenRegular(const fs::path& file, QString& why, struct stat& st,
                     RecordingFault* fault = nullptr) {
    // Records the fault, when asked for, and yields an empty descriptor, so each failure returns
    // in one line.
    const auto failed = [fault](RecordingFault f) {
        if (fault != nullptr)
            *fault = f;
        return UniqueFd();
    };
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then rejects anything
    // that is not a regular file.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        why = RecordingFileError("open", file, errno);
        return failed(RecordingFault::Unreadable);
    }
    if (::fstat(fd.Get(), &st) != 0) {
        why = RecordingFileError("read", file, errno);
        return failed(RecordingFault::Unreadable);
    }
    if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("\"%1\" is not a file").arg(RecordingPathText(file));
        return failed(RecordingFault::NotAFile);
    }
    return fd;
}

// Tests the suffixes in the same order as ParseName; any other name counts as Finished.
RecordingState StateOfName(std::string_view name) {
    if (name.ends_with(UnfinishedSuffix))
        return RecordingState::Unfinished;
    if (name.ends_with(RecoveredSuffix))
        return RecordingState::Recovered;
    return RecordingState::Finished;
}

// Whether a running writer holds the file's lock.
bool LockedByWriter(int fd) {
    // A shared lock that would block means another descriptor holds an exclusive one; any other
    // failure is taken as no writer. A shared lock that succeeds is released at once, since this
    // only probes.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

int64_t ModifiedMs(const struct stat& st) {
    // Modification time in milliseconds since the epoch, with the sub-millisecond nanoseconds
    // truncated.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Guards every access to g_held.
std::mutex g_heldMutex;
// Holds lexically normalised paths, so "a/./b" and "a/b" count as the same file.
std::set<fs::path> g_held; // recordings recovered or shown in this run

} // namespace

// Decodes the file name's bytes with the local 8-bit encoding used for file names.
QString RecordingPathText(const fs::path& p) {
    return QFile::decodeName(p.c_str());
}

QString RecordingFileError(const char* what, const fs::path& p, const QString& reason) {
    return QStringLiteral("cannot %1 \"%2\": %3")
        .arg(QLatin1String(what), RecordingPathText(p), reason);
}

QString RecordingFileError(const char* what, const fs::path& p, int err) {
    return RecordingFileError(what, p,
                              QString::fromStdString(std::generic_category().message(err)));
}

// Returns 0, or the errno of the failed open or fsync. Syncing the folder makes the renames and
// creations in it durable.
int SyncFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

fs::path RecordingsFolder() {
    const fs::path data = UserDataFolder();
    return data.empty() ? fs::path() : data / "recordings"; // no home: nothing kept
}

// Both names share one stem. For example, name "Tank 2", process 1234 and count 3 give
// "tank2-<yyyyMMdd>-<HHmmss>-1234-3", with ".vxrec.open" for the file being written and ".vxrec"
// for the finished one. Date and time are the start's local time.
JournalFileNames JournalNames(const fs::path& folder, const QString& name, const QDateTime& start,
                              uint64_t process, uint64_t count) {
    const std::string base =
        NamePart(name) + '-' +
        start.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString() + '-' +
        std::to_string(process) + '-' + std::to_string(count);
    return {folder / (base + std::string(UnfinishedSuffix)),
            folder / (base + std::string(FinishedSuffix))};
}

std::optional<Recording> ReadRecording(const fs::path& file, QString* error, int64_t maxSamples) {
    QString why;
    // Copies the reason to error, when given, on each failure path.
    const auto fail = [&] {
        if (error)
            *error = why;
        return std::nullopt;
    };
    struct stat st {};
    UniqueFd fd = OpenRegular(file, why, st);
    if (!fd)
        return fail();
    auto header = ReadHeader(fd.Get(), file, why);
    if (!header)
        return fail();
    Recording r;
    r.Header = std::move(header->Header);
    size_t offset = header->RecordsAt;
    r.File = file;
    const std::string name = file.filename().native();
    r.Finished = name.ends_with(FinishedSuffix) && !name.ends_with(RecoveredSuffix);

    // Room for 4096 records per read; have carries a partial record over from the previous read.
    std::vector<unsigned char> buffer(RecordSize * 4096);
    size_t have = 0; // bytes in buffer not yet decoded
    bool damaged = false;
    // A negative maxSamples is treated as a limit of 0, so no records are read.
    const auto limit = static_cast<size_t>(std::max<int64_t>(0, maxSamples));
    while (r.Samples.size() < limit) {
        const ssize_t n = ::pread(fd.Get(), buffer.data() + have, buffer.size() - have,
                                  static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = RecordingFileError("read", file, errno);
            return fail();
        }
        if (n == 0)
            break;
        offset += static_cast<size_t>(n);
        have += static_cast<size_t>(n);
        size_t used = 0;
        // Decodes whole records only, passing each one its index in the recording. The first
        // record that DecodeRecord rejects stops reading, and the samples before it are kept.
        for (; have - used >= RecordSize && r.Samples.size() < limit; used += RecordSize) {
            const auto sample = recording_format::DecodeRecord(
                buffer.data() + used, static_cast<uint32_t>(r.Samples.size()));
            if (!sample) {
                damaged = true;
                break;
            }
            r.Samples.push_back(*sample);
        }
        if (damaged)
            break;
        // Moves a partial record to the buffer's start so the next read continues right behind it.
        // For example, a read ending 5 bytes into a record leaves have at 5.
        std::copy(buffer.begin() + static_cast<ptrdiff_t>(used),
                  buffer.begin() + static_cast<ptrdiff_t>(have), buffer.begin());
        have -= used;
    }
    // At the limit, the file is Cut when bytes remain behind the samples read. Short of the limit,
    // Torn marks a rejected record or a partial one at the end.
    if (r.Samples.size() >= limit && !damaged) {
        // Anything behind the last sample read is more than can be shown.
        r.Cut = static_cast<uint64_t>(st.st_size) >
                header->RecordsAt + static_cast<uint64_t>(r.Samples.size()) * RecordSize;
    } else {
        r.Torn = damaged || have != 0;
    }
    // Success clears any earlier error text.
    if (error)
        error->clear();
    return r;
}

std::vector<fs::path> UnfinishedJournals(const fs::path& folder) {
    std::vector<fs::path> result;
    for (const auto& j : ListJournals(folder)) {
        if (j.Name.Kind != JournalKind::Unfinished)
            continue;
        UniqueFd fd(::open(j.File.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        // A running writer holds its lock, so the exclusive non-blocking lock fails and the file
        // is skipped. The lock taken here is released when fd closes at the end of the iteration.
        if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its writer runs
        // A writer locks its file before it writes the header: one without a whole header is
        // being created right now (or holds nothing).
        QString why;
        if (ReadHeader(fd.Get(), j.File, why))
            result.push_back(j.File);
    }
    return result;
}

// Only a name that parses as unfinished is renamed, keeping its stem: "<stem>.vxrec.open" becomes
// "<stem>.recovered.vxrec".
std::optional<fs::path> MarkRecovered(const fs::path& file, bool syncFolder) {
    const auto name = ParseName(file.filename().native());
    if (!name || name->Kind != JournalKind::Unfinished)
        return std::nullopt;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt; // gone, or its writer runs
    const fs::path target = file.parent_path() / (name->Stem + std::string(RecoveredSuffix));
    // The rename never replaces an existing file. On failure, errno still holds the reason for the
    // warning.
    if (!RenameNoReplace(file, target)) {
        qCWarning(lcRecording) << "cannot mark" << RecordingPathText(file)
                               << "recovered:" << RecordingPathText(target) << "exists or"
                               << QString::fromStdString(std::generic_category().message(errno));
        return std::nullopt;
    }
    // A caller renaming many files can pass false and sync the folder once afterwards, as
    // RecoverUnfinished does.
    if (syncFolder)
        SyncFolder(file.parent_path());
    return target;
}

RecoveredRecordings RecoverUnfinished(const fs::path& folder) {
    RecoveredRecordings result;
    std::vector<QString> shown; // the recorders whose newest is read already
    for (const fs::path& file : UnfinishedJournals(folder)) { // newest first
        const std::optional<fs::path> marked = MarkRecovered(file, false);
        // A file that cannot be marked is still listed and read under its old name.
        const fs::path now = marked ? *marked : file;
        // Held so that PruneRecordings keeps it for the rest of this run.
        HoldForThisRun(now);
        result.All.push_back(now);
        RecordingInfo info = InspectRecording(now);
        // Files come newest first, so the first readable, non-empty recording of each window is
        // its newest. Older ones of that window appear only in All.
        if (info.State == RecordingState::Damaged || info.Samples == 0 ||
            std::find(shown.begin(), shown.end(), info.Header.Window) != shown.end())
            continue;
        std::optional<Recording> recording = ReadRecording(now);
        if (!recording || recording->Samples.empty())
            continue;
        shown.push_back(info.Header.Window);
        result.Newest.push_back(std::move(*recording));
    }
    // One folder sync covers every rename, since each was made with syncFolder false.
    if (!result.All.empty())
        SyncFolder(folder);
    return result;
}

RecordingInfo InspectRecording(const fs::path& file) {
    RecordingInfo info;
    info.File = file;
    struct stat st {};
    // On a failed open, info keeps only File, Problem and Fault; a failed header read also leaves
    // Size and ModifiedMs set.
    UniqueFd fd = OpenRegular(file, info.Problem, st, &info.Fault);
    if (!fd)
        return info;
    info.Size = static_cast<uint64_t>(st.st_size);
    info.ModifiedMs = ModifiedMs(st);
    auto header = ReadHeader(fd.Get(), file, info.Problem, &info.Fault);
    if (!header)
        return info;
    // A file shorter than its header's end counts as holding no records.
    const uint64_t recordBytes = info.Size > header->RecordsAt ? info.Size - header->RecordsAt : 0;
    // Counts whole records only, capped at MaxRecordingSamples; a trailing partial record is not
    // counted.
    info.Samples = static_cast<int64_t>(
        std::min<uint64_t>(recordBytes / RecordSize, static_cast<uint64_t>(MaxRecordingSamples)));
    if (info.Samples > 0) { // the first record tells a recording from bytes behind a header
        unsigned char first[RecordSize];
        const ssize_t n =
            ::pread(fd.Get(), first, RecordSize, static_cast<off_t>(header->RecordsAt));
        // A short read, or a first record that DecodeRecord rejects, marks the samples damaged.
        // Later records are not checked here.
        if (n != static_cast<ssize_t>(RecordSize) || !recording_format::DecodeRecord(first, 0)) {
            info.Problem = QStringLiteral("\"%1\": the recording's samples are damaged")
                               .arg(RecordingPathText(file));
            info.Fault = RecordingFault::SamplesDamaged;
            return info;
        }
    }
    info.Header = std::move(header->Header);
    info.State = StateOfName(file.filename().native());
    // Only an unfinished file can be live, and only while a writer holds its lock.
    info.Live = info.State == RecordingState::Unfinished && LockedByWriter(fd.Get());
    return info;
}

std::vector<RecordingInfo> ListRecordings(const fs::path& folder) {
    std::vector<RecordingInfo> list;
    for (const auto& j : ListJournals(folder))
        list.push_back(InspectRecording(j.File));
    // Damaged entries, and those without a valid start, sort by the file's modification time
    // instead.
    const auto when = [](const RecordingInfo& r) {
        return r.State != RecordingState::Damaged && r.Header.Start.isValid()
                   ? r.Header.Start.toMSecsSinceEpoch()
                   : r.ModifiedMs;
    };
    // Newest first; the sort is stable, so ties keep ListJournals' order.
    std::stable_sort(list.begin(), list.end(), [&](const RecordingInfo& a, const RecordingInfo& b) {
        return when(a) > when(b);
    });
    return list;
}

std::vector<fs::path> PruneRecordings(const fs::path& folder, int64_t nowMs,
                                      RecordingRetention retention) {
    // A negative nowMs means the current time.
    if (nowMs < 0)
        nowMs = QDateTime::currentMSecsSinceEpoch();
    // The finished and recovered ones that can be read, newest first by the files' own times.
    std::vector<RecordingInfo> kept;
    for (const auto& j : ListJournals(folder)) {
        // Unfinished journals are never pruned here.
        if (j.Name.Kind == JournalKind::Unfinished)
            continue;
        RecordingInfo info = InspectRecording(j.File);
        if (info.State == RecordingState::Damaged)
            continue; // listed for the user to look at, never removed here
        kept.push_back(std::move(info));
    }
    // Newest modification time first, with the path breaking ties so the order is repeatable.
    std::stable_sort(kept.begin(), kept.end(), [](const RecordingInfo& a, const RecordingInfo& b) {
        return std::tie(a.ModifiedMs, a.File) > std::tie(b.ModifiedMs, b.File);
    });
    const int64_t ageLimitMs = retention.KeepDays * 24 * 3600 * 1000;
    std::vector<fs::path> removed;
    // The first KeepNewest files are always kept. A later one is removed only when it is older
    // than KeepDays and not held for this run. For example, with KeepNewest 5 and KeepDays 30, the
    // sixth newest is removed if last written 31 days ago and kept if written 29 days ago.
    for (size_t i = retention.KeepNewest; i < kept.size(); ++i) {
        const RecordingInfo& r = kept[i];
        if (nowMs - r.ModifiedMs <= ageLimitMs || HeldForThisRun(r.File))
            continue;
        std::error_code ec;
        // remove returns false with no error when the file is already gone; that case is neither
        // logged nor reported.
        if (fs::remove(r.File, ec)) {
            qCInfo(lcRecording).noquote()
                << QStringLiteral("removed %1 (last written %2): older than %3 days and beyond "
                                  "the %4 newest")
                       .arg(RecordingPathText(r.File),
                            QDateTime::fromMSecsSinceEpoch(r.ModifiedMs).toString(Qt::ISODate))
                       .arg(retention.KeepDays)
                       .arg(static_cast<qulonglong>(retention.KeepNewest));
            removed.push_back(r.File);
        } else if (ec) {
            qCWarning(lcRecording).noquote() << "cannot remove" << RecordingPathText(r.File)
                                             << QString::fromStdString(ec.message());
        }
    }
    return removed;
}

void HoldForThisRun(const fs::path& file) {
    std::lock_guard lock(g_heldMutex);
    g_held.insert(file.lexically_normal());
}

bool HeldForThisRun(const fs::path& file) {
    std::lock_guard lock(g_heldMutex);
    return g_held.count(file.lexically_normal()) != 0;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    // With RENAME_NOREPLACE, the rename fails with EEXIST when the target exists. Errors other
    // than missing support return false with errno set.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing target.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

bool JournalNameTaken(const fs::path& unfinished) {
    std::string stem = unfinished.filename().native();
    // A path that does not end in the unfinished suffix is reported free.
    if (!stem.ends_with(UnfinishedSuffix))
        return false;
    stem.resize(stem.size() - UnfinishedSuffix.size());
    const fs::path folder = unfinished.parent_path();
    for (const std::string_view suffix : {UnfinishedSuffix, FinishedSuffix, RecoveredSuffix}) {
        struct stat st {};
        // lstat looks at a link itself, so a dangling link also takes the name. Any error other
        // than ENOENT counts as taken, so a name that cannot be checked is not used.
        if (::lstat((folder / (stem + std::string(suffix))).c_str(), &st) == 0 || errno != ENOENT)
            return true;
    }
    return false;
}
