#pragma once
// Recordings that outlive the program: every acquisition is also written, one sample at a time,
// to a journal file in the recordings folder, so that the morning after a crash, a logout or a
// power cut the night's recording is still there.
//
// A journal is a small text header (what records, start time, output type with its title and
// unit, the full scale) and then one fixed-size binary record per sample (wall-clock time,
// primary, secondary), each with its sample number and a checksum, so that a record cut short
// by a crash or a power cut is recognised and dropped on reading, with every whole record
// before it kept (RecordingFormat.h; the names and the reading back: RecordingFolder.h).
//
// Writing (RecordingJournal) is a plain write() per sample on the caller's thread; a background
// thread of the journal's own brings the data to the disk with fdatasync at most every
// SyncIntervalMs and when the journal is finished. A journal is "unfinished" from its creation
// until Finish() (the acquisition was stopped, or reached its last sample): one that is still
// unfinished when nobody writes it any more (the program died, or closed during an acquisition)
// is found by UnfinishedJournals() at the next start. A journal being written is locked
// (flock), so a second running copy of the program never takes it for an abandoned one; the
// lock goes with the process, however it ends.
//
// Nothing here throws on a file error: a journal that cannot be created or written reports
// Failed() with the reason, and from then on ignores appends; the caller goes on in memory.
#include "recording/RecordingFormat.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

struct JournalOptions {
    int SyncIntervalMs = 10000;
    // Steady clock in milliseconds, for the sync interval; std::chrono::steady_clock when not set.
    std::function<int64_t()> SteadyNowMs;
};

class RecordingJournal {
public:
    // Creates a new, unfinished journal in folder (created with its parents when missing). On
    // failure the journal is Failed() with the reason; it never throws for a file error.
    RecordingJournal(const std::filesystem::path& folder, const RecordingHeader& header,
                     JournalOptions options = {});
    // Brings what was written to the disk (in the background) and leaves the journal unfinished
    // unless Finish() was called: a journal dropped during an acquisition is offered again.
    ~RecordingJournal();
    RecordingJournal(const RecordingJournal&) = delete;
    RecordingJournal& operator=(const RecordingJournal&) = delete;

    // Appends one record with a plain write(); asks for a sync when the interval has passed.
    // Returns false when the journal has failed (now, or earlier: nothing more is written).
    // After Finish() nothing is written either, and it returns false without failing.
    bool Append(const RecordingSample& sample);
    // Syncs and marks the journal finished (in the background). Appends after it are ignored.
    void Finish();

    bool Failed() const;
    // Why it failed, in the system's words (strerror), with the file or folder; empty when not.
    QString Error() const;
    // The journal's file: its unfinished name, from Finish() on the name it takes when finished
    // (the rename happens in the background: done after WaitIdle(), unless Failed() says why
    // not). The path it could not create when the journal failed at creation.
    const std::filesystem::path& File() const noexcept;
    // The records written, whole.
    int64_t Appended() const noexcept;
    // How many fdatasyncs of the journal the background thread has completed (for tests).
    int64_t CompletedSyncs() const noexcept;

    // Waits until everything asked of the background thread so far is done (tests, exit).
    void WaitIdle();

private:
    struct State;
    std::shared_ptr<State> state_;
};
