#pragma once
// The recordings folder: where the journals live, how they are named, and what is done with them
// at start-up — finding the ones left unfinished, reading them back, marking them recovered, and
// keeping the folder within its limits.
//
// A journal's name says what recorded it, the local start time, the writer's process and a
// per-process count, and the state: "acquisition-20261211-093000-4242-1.vxrec.open" while
// written or left unfinished, "... .vxrec" when finished, "... .recovered.vxrec" when recovered
// after a crash. A journal being written is locked (flock) by its writer, so one that is still
// open and unlocked has lost its writer. Nothing here replaces an existing file: every rename
// refuses a target that exists.
#include "recording/Acquisition.h"
#include "recording/RecordingFormat.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// What the folder's housekeeping removed, and why a recording could not be kept or read:
//     QT_LOGGING_RULES="vextor.recording.debug=true" vextor-config
Q_DECLARE_LOGGING_CATEGORY(lcRecording)

// The most samples a recording can hold (an acquisition's capacity): reading stops there, so a
// crafted or damaged file never takes more memory than a real recording.
inline constexpr int64_t MaxRecordingSamples = Acquisition::Capacity;

struct Recording {
    RecordingHeader Header;
    std::vector<RecordingSample> Samples; // every whole, intact record, in order
    std::filesystem::path File;
    bool Finished = false; // finished by its writer (not left unfinished)
    bool Torn = false;     // the file ended in a partial or damaged record, which was dropped
    bool Cut = false;      // it holds more records than can be shown: the rest were not read
};

// A recording as the folder lists it: from its header and its size, without its records.
enum class RecordingState {
    Finished,   // stopped by the user, or full
    Recovered,  // left unfinished by a run that ended, and taken back at a later start
    Unfinished, // being recorded (Live), or left by a run that ended and not yet recovered
    Damaged,    // not readable as a recording (Problem says why)
};
struct RecordingInfo {
    std::filesystem::path File;
    RecordingState State = RecordingState::Damaged;
    RecordingFault Fault = RecordingFault::None; // what is wrong with a damaged one
    QString Problem;        // why it is damaged, in words for the log; empty otherwise
    RecordingHeader Header; // as recorded (empty when damaged)
    int64_t Samples = 0;    // whole records, from the file's size (at most MaxRecordingSamples)
    uint64_t Size = 0;      // bytes
    int64_t ModifiedMs = 0; // the file's modification time, ms since the epoch
    bool Live = false;      // a running program is recording it now
};

// One file's entry: its header and size are read, not its records. Any file (a recording copied
// in from elsewhere, with any name) is inspected; one that is not a recording is Damaged.
RecordingInfo InspectRecording(const std::filesystem::path& file);
// Every file in folder named as a recording, newest first (by the recorded start; a damaged one
// by its modification time).
std::vector<RecordingInfo> ListRecordings(const std::filesystem::path& folder);

// $XDG_DATA_HOME/vextor-config/recordings (~/.local/share/... by default); not created here.
// Empty when the user has no home folder: then no recording is kept on disk.
std::filesystem::path RecordingsFolder();

// The two names of a new journal in folder: while written, and once finished.
struct JournalFileNames {
    std::filesystem::path Unfinished;
    std::filesystem::path Finished;
};
// name: what records (only its lower-case ASCII letters and digits are kept; "recording" when
// none remain). start: its local start time. process and count make the name unique.
JournalFileNames JournalNames(const std::filesystem::path& folder, const QString& name,
                              const QDateTime& start, uint64_t process, uint64_t count);

// Reads a journal: its header and every whole, intact record up to the first torn or damaged
// one, at most maxSamples of them. Nothing when the file cannot be read or its header is not a
// journal's (error says why).
std::optional<Recording> ReadRecording(const std::filesystem::path& file, QString* error = nullptr,
                                       int64_t maxSamples = MaxRecordingSamples);

// The journals in folder left unfinished by a writer that no longer runs (not locked), newest
// first.
std::vector<std::filesystem::path> UnfinishedJournals(const std::filesystem::path& folder);

// Marks an unfinished journal as recovered: it is kept, and never offered again. Returns the
// journal's new path, or nothing when it could not be marked (its writer runs, or a file of the
// recovered name exists: nothing is replaced). syncFolder: bring the rename to the disk now (a
// caller that marks many syncs the folder once at the end).
std::optional<std::filesystem::path> MarkRecovered(const std::filesystem::path& file,
                                                   bool syncFolder = true);

// What a start-up recovery found and did: every journal a run left unfinished is marked
// recovered and held for this run, so none is lost or offered twice; the newest of each recorder
// that holds samples is read back (at most a day's samples) for its window to show. Only headers
// are read of the others, and the folder is synced once at the end, so a crowded folder costs
// little.
struct RecoveredRecordings {
    std::vector<Recording> Newest;          // one per recorder (Header.Window), newest first
    std::vector<std::filesystem::path> All; // every journal recovered, by its new name
};
RecoveredRecordings RecoverUnfinished(const std::filesystem::path& folder);

// How long the housekeeping keeps finished and recovered recordings: a recording is removed
// only when it is both older than KeepDays and beyond the KeepNewest newest.
struct RecordingRetention {
    size_t KeepNewest = 100;
    int64_t KeepDays = 90;
};
// Removes the finished and recovered recordings that the retention lets go, by the files'
// modification times (not the names, whose local start time a wrong clock or the autumn change
// puts out of order). Never an unfinished one, a damaged one (it is listed, for the user to look
// at), or one held for this run; a file's size plays no part. nowMs: the wall clock when
// negative. Returns what was removed; each removal is logged.
std::vector<std::filesystem::path> PruneRecordings(const std::filesystem::path& folder,
                                                   int64_t nowMs = -1,
                                                   RecordingRetention retention = {});
// A recording recovered or shown in this run: the housekeeping never removes it in this run.
void HoldForThisRun(const std::filesystem::path& file);
bool HeldForThisRun(const std::filesystem::path& file);

// Renames from to to unless to exists (then false with errno EEXIST): never replaces a file.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Whether any of the names a journal with this unfinished name takes (unfinished, finished,
// recovered) exists already.
bool JournalNameTaken(const std::filesystem::path& unfinished);

// ---- What the writer shares with the folder ----

// Brings a folder's entries (a new or renamed file) to the disk; 0, or the errno.
int SyncFolder(const std::filesystem::path& folder);
// `cannot <what> "<path>": <reason>`, the reason in the system's words for an errno.
QString RecordingFileError(const char* what, const std::filesystem::path& file,
                           const QString& reason);
QString RecordingFileError(const char* what, const std::filesystem::path& file, int err);
// A path as shown in messages.
QString RecordingPathText(const std::filesystem::path& file);
