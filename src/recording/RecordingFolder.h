#pragma once
// The recordings folder: where the journals live, how they are named, and what is done with them
// at start-up — finding the ones left unfinished, reading them back, marking them recovered, and
// keeping the folder within its limits.
//
// A journal's name says what recorded it, the local start time, the writer's process and a
// per-process count, and the state: "acquisition-20261211-093000-4242-1.vxrec.open" while
// written or left unfinished, "... .vxrec" when finished, "... .recovered.vxrec" when recovered
// after a crash. A journal being written is locked (flock) by its writer, so one that is still
// open and unlocked has lost its writer.
#include "recording/RecordingFormat.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct Recording {
    RecordingHeader Header;
    std::vector<RecordingSample> Samples; // every whole, intact record, in order
    std::filesystem::path File;
    bool Finished = false; // finished by its writer (not left unfinished)
    bool Torn = false;     // the file ended in a partial or damaged record, which was dropped
};

// $XDG_DATA_HOME/vextor-config/recordings (~/.local/share/... by default); not created here.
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
// one. Nothing when the file cannot be read or its header is not a journal's (error says why).
std::optional<Recording> ReadRecording(const std::filesystem::path& file, QString* error = nullptr);

// The journals in folder left unfinished by a writer that no longer runs (not locked), newest
// first.
std::vector<std::filesystem::path> UnfinishedJournals(const std::filesystem::path& folder);

// Marks an unfinished journal as recovered: it is kept, and never offered again. Returns the
// journal's new path, or nothing when it could not be marked.
std::optional<std::filesystem::path> MarkRecovered(const std::filesystem::path& file);

// Removes the oldest finished and recovered journals until at most maxFiles of them remain and
// they take at most maxBytes together. Unfinished journals and other files are never touched.
void PruneRecordings(const std::filesystem::path& folder, size_t maxFiles = 20,
                     uint64_t maxBytes = 200ull * 1024 * 1024);

// ---- What the writer shares with the folder ----

// Brings a folder's entries (a new or renamed file) to the disk; 0, or the errno.
int SyncFolder(const std::filesystem::path& folder);
// `cannot <what> "<path>": <reason>`, the reason in the system's words for an errno.
QString RecordingFileError(const char* what, const std::filesystem::path& file,
                           const QString& reason);
QString RecordingFileError(const char* what, const std::filesystem::path& file, int err);
// A path as shown in messages.
QString RecordingPathText(const std::filesystem::path& file);
