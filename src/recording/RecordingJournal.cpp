#include "recording/RecordingJournal.h"

#include "platform/Thread.h"
#include "platform/UniqueFd.h"
#include "recording/RecordingFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The writer: one plain write() per record on the caller's thread; the syncs, the rename when
// finished and the close in a thread of the journal's own.

namespace fs = std::filesystem;
using recording_format::RecordSize;

namespace {

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<uint64_t> g_journalCount{0};

} // namespace

namespace journal_detail {

// What the journal and its background thread share.
struct Core {
    // Set at creation, before the thread starts; constant afterwards. The descriptor is closed
    // by the thread when the journal is destroyed.
    int Fd = -1;
    fs::path Folder;
    fs::path OpenFile;
    fs::path FinishedFile;

    std::atomic<bool> Failed{false};
    std::atomic<int64_t> SyncsDone{0};
    std::mutex Mutex;
    std::condition_variable Changed;
    QString Error;                        // guarded by Mutex
    bool SyncWanted = false;              // guarded by Mutex
    bool FinishWanted = false;            // guarded by Mutex
    std::atomic<bool> CloseWanted{false}; // the thread's stop request, set under Mutex
    uint64_t Asked = 0;                   // requests made, guarded by Mutex
    uint64_t Served = 0;                  // requests done, guarded by Mutex

    // Keeps the first reason; from then on appends are refused.
    void Fail(const QString& why) {
        std::lock_guard lock(Mutex);
        if (Failed.load(std::memory_order_relaxed))
            return;
        Error = why;
        Failed.store(true, std::memory_order_release);
    }

    enum class Request { Sync, Finish, Close };
    // Never waits for the disk: the thread holds the mutex only between its system calls.
    void Ask(Request r) {
        {
            std::lock_guard lock(Mutex);
            switch (r) {
            case Request::Sync:
                SyncWanted = true;
                break;
            case Request::Finish:
                FinishWanted = true;
                break;
            case Request::Close:
                CloseWanted.store(true, std::memory_order_release);
                break;
            }
            ++Asked;
        }
        Changed.notify_all();
    }
};

} // namespace journal_detail

using journal_detail::Core;

struct RecordingJournal::State : Core {
    // The caller's thread only.
    int SyncIntervalMs = 10000;
    std::function<int64_t()> Clock;
    fs::path CallerFile;
    int64_t Appended = 0;
    int64_t LastSyncAskMs = 0;
    bool FinishAsked = false;
    bool ThreadRuns = false;

    int64_t NowMs() const { return Clock ? Clock() : SteadyMs(); }
};

namespace {

// Brings the journal to the disk when asked, renames it when finished and closes it when the
// journal is gone; ends then (it owns itself, see TThread::StartSelfOwned).
class JournalSyncThread final : public TThread {
public:
    explicit JournalSyncThread(std::shared_ptr<Core> state) : state_(std::move(state)) {}

protected:
    void Execute() override {
        auto& s = *state_;
        bool folderSynced = false;
        for (;;) {
            bool finish = false;
            bool close = false;
            uint64_t ticket = 0;
            {
                std::unique_lock lock(s.Mutex);
                s.Changed.wait(lock, [&] {
                    return s.SyncWanted || s.FinishWanted ||
                           s.CloseWanted.load(std::memory_order_acquire);
                });
                finish = std::exchange(s.FinishWanted, false);
                close = s.CloseWanted.load(std::memory_order_acquire);
                s.SyncWanted = false;
                ticket = s.Asked;
            }
            Sync(s);
            if (!folderSynced) { // the new file's entry
                if (const int err = SyncFolder(s.Folder); err != 0)
                    s.Fail(RecordingFileError("sync the folder", s.Folder, err));
                folderSynced = true;
            }
            if (finish) {
                // Never over another file: a journal that cannot take its name stays
                // unfinished, and the next start recovers it.
                if (!RenameNoReplace(s.OpenFile, s.FinishedFile))
                    s.Fail(RecordingFileError("rename", s.OpenFile, errno));
                else if (const int err = SyncFolder(s.Folder); err != 0)
                    s.Fail(RecordingFileError("sync the folder", s.Folder, err));
            }
            if (close)
                ::close(s.Fd); // and with it the lock
            {
                std::lock_guard lock(s.Mutex);
                s.Served = ticket;
            }
            s.Changed.notify_all();
            if (close)
                return;
        }
    }

private:
    static void Sync(Core& s) {
        int rc = 0;
        do
            rc = ::fdatasync(s.Fd);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            s.Fail(RecordingFileError("bring to the disk", s.OpenFile, errno));
        else
            s.SyncsDone.fetch_add(1, std::memory_order_release);
    }

    std::shared_ptr<Core> state_;
};

} // namespace

RecordingJournal::RecordingJournal(const fs::path& folder, const RecordingHeader& header,
                                   JournalOptions options)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.Folder = folder;
    s.SyncIntervalMs = std::max(0, options.SyncIntervalMs);
    s.Clock = std::move(options.SteadyNowMs);
    s.CallerFile = folder;

    if (folder.empty()) {
        s.Fail(QStringLiteral("there is no folder for recordings (the user has no home folder)"));
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        s.Fail(RecordingFileError("create", folder, QString::fromStdString(ec.message())));
        return;
    }

    const QDateTime start = header.Start.isValid() ? header.Start : QDateTime::currentDateTime();
    // A name left by an earlier run of a process with the same number is skipped.
    UniqueFd fd;
    for (int attempt = 0; attempt < 1000 && !fd; ++attempt) {
        const JournalFileNames names = JournalNames(
            folder, header.Window, start, static_cast<uint64_t>(::getpid()), ++g_journalCount);
        s.OpenFile = names.Unfinished;
        s.FinishedFile = names.Finished;
        s.CallerFile = s.OpenFile;
        // Unique among all three names the journal may take, so that neither finishing nor a
        // later recovery can meet a file of the same name.
        if (JournalNameTaken(s.OpenFile))
            continue;
        fd.Reset(
            ::open(s.OpenFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644));
        if (!fd && errno != EEXIST) {
            s.Fail(RecordingFileError("create", s.OpenFile, errno));
            return;
        }
    }
    if (!fd) {
        s.Fail(RecordingFileError("create", s.OpenFile, EEXIST));
        return;
    }
    // Locked before the header is written: a file with a whole header that nobody locks has
    // lost its writer (UnfinishedJournals). Blocking: another copy's check holds it briefly.
    int rc = 0;
    do
        rc = ::flock(fd.Get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        s.Fail(RecordingFileError("lock", s.OpenFile, errno));
        ::unlink(s.OpenFile.c_str());
        return;
    }
    const QByteArray text = recording_format::EncodeHeader(header, start);
    const ssize_t n = ::write(fd.Get(), text.constData(), static_cast<size_t>(text.size()));
    if (n != static_cast<ssize_t>(text.size())) {
        s.Fail(n < 0 ? RecordingFileError("write", s.OpenFile, errno)
                     : RecordingFileError(
                           "write", s.OpenFile,
                           QStringLiteral("short write (%1 of %2 bytes)").arg(n).arg(text.size())));
        ::unlink(s.OpenFile.c_str());
        return;
    }

    s.Fd = fd.Get();
    s.LastSyncAskMs = s.NowMs();
    try {
        TThread::StartSelfOwned(std::make_unique<JournalSyncThread>(state_));
    } catch (const std::exception& e) {
        s.Fd = -1;
        s.Fail(QStringLiteral("cannot start the thread that syncs \"%1\": %2")
                   .arg(RecordingPathText(s.OpenFile), QString::fromLocal8Bit(e.what())));
        ::unlink(s.OpenFile.c_str());
        return;
    }
    s.ThreadRuns = true;
    fd.Release(); // the thread closes it
}

RecordingJournal::~RecordingJournal() {
    if (state_ && state_->ThreadRuns)
        state_->Ask(Core::Request::Close); // syncs, closes and ends; nobody waits for it here
}

bool RecordingJournal::Append(const RecordingSample& sample) {
    State& s = *state_;
    if (!s.ThreadRuns || s.FinishAsked || s.Failed.load(std::memory_order_acquire))
        return false;
    unsigned char record[RecordSize];
    recording_format::EncodeRecord(record, sample, static_cast<uint32_t>(s.Appended));
    ssize_t n = 0;
    do
        n = ::write(s.Fd, record, RecordSize);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(RecordSize)) {
        // Cut short (disk full, file size limit): the rest once more, which completes the
        // record or tells why it cannot be.
        int err = n < 0 ? errno : 0;
        if (n >= 0) {
            const ssize_t m = ::write(s.Fd, record + n, RecordSize - static_cast<size_t>(n));
            if (m == static_cast<ssize_t>(RecordSize) - n)
                n = static_cast<ssize_t>(RecordSize);
            else
                err = m < 0 ? errno : 0;
        }
        if (n != static_cast<ssize_t>(RecordSize)) {
            s.Fail(
                err != 0
                    ? RecordingFileError("write", s.OpenFile, err)
                    : RecordingFileError(
                          "write", s.OpenFile,
                          QStringLiteral("short write (%1 of %2 bytes)").arg(n).arg(RecordSize)));
            return false;
        }
    }
    ++s.Appended;
    if (const int64_t now = s.NowMs(); now - s.LastSyncAskMs >= s.SyncIntervalMs) {
        s.LastSyncAskMs = now;
        s.Ask(Core::Request::Sync);
    }
    return true;
}

void RecordingJournal::Finish() {
    State& s = *state_;
    if (s.FinishAsked)
        return;
    s.FinishAsked = true;
    if (!s.ThreadRuns)
        return;
    s.CallerFile = s.FinishedFile;
    s.Ask(Core::Request::Finish);
}

bool RecordingJournal::Failed() const {
    return state_->Failed.load(std::memory_order_acquire);
}

QString RecordingJournal::Error() const {
    std::lock_guard lock(state_->Mutex);
    return state_->Error;
}

const fs::path& RecordingJournal::File() const noexcept {
    return state_->CallerFile;
}

int64_t RecordingJournal::Appended() const noexcept {
    return state_->Appended;
}

int64_t RecordingJournal::CompletedSyncs() const noexcept {
    return state_->SyncsDone.load(std::memory_order_acquire);
}

void RecordingJournal::WaitIdle() {
    State& s = *state_;
    if (!s.ThreadRuns)
        return;
    std::unique_lock lock(s.Mutex);
    const uint64_t target = s.Asked;
    s.Changed.wait(lock, [&] { return s.Served >= target; });
}
