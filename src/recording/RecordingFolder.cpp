#include "recording/RecordingFolder.h"

#include "platform/AppPaths.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using recording_format::RecordSize;

namespace {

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
    std::array<std::string_view, 5> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t dash = name.find('-');
        if ((dash == std::string_view::npos) != (i == parts.size() - 1))
            return std::nullopt;
        parts[i] = name.substr(0, dash);
        if (dash != std::string_view::npos)
            name.remove_prefix(dash + 1);
    }
    if (!AllOf(parts[0], IsNameChar) || parts[1].size() != 8 || !AllOf(parts[1], IsDigit) ||
        parts[2].size() != 6 || !AllOf(parts[2], IsDigit) || parts[3].size() > 10 ||
        !AllOf(parts[3], IsDigit) || parts[4].size() > 10 || !AllOf(parts[4], IsDigit))
        return std::nullopt;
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
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = ParseName(it->path().filename().native());
        std::error_code sec;
        if (!name || !it->is_regular_file(sec) || it->is_symlink(sec))
            continue;
        const auto size = it->file_size(sec);
        found.push_back({it->path(), std::move(*name), sec ? 0 : static_cast<uint64_t>(size)});
    }
    std::sort(found.begin(), found.end(), [](const FoundJournal& a, const FoundJournal& b) {
        return std::tie(a.Name.Key, a.File) > std::tie(b.Name.Key, b.File);
    });
    return found;
}

std::string NamePart(const QString& name) {
    std::string part;
    for (const QChar c : name.toLower())
        if (c.unicode() < 0x80 && IsNameChar(static_cast<char>(c.unicode())))
            part += static_cast<char>(c.unicode());
    return part.empty() ? std::string("recording") : part;
}

// Reads the header from fd; nothing when it is not a journal's (why says so).
std::optional<recording_format::DecodedHeader> ReadHeader(int fd, const fs::path& file,
                                                          QString& why) {
    std::string text(recording_format::MaxHeaderSize, '\0');
    size_t have = 0;
    while (have < text.size()) {
        const ssize_t n =
            ::pread(fd, text.data() + have, text.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = RecordingFileError("read", file, errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
        if (std::string_view(text.data(), have).find("\n\n") != std::string::npos)
            break;
    }
    text.resize(have);
    return recording_format::DecodeHeader(
        text, QStringLiteral("\"%1\"").arg(RecordingPathText(file)), why);
}

} // namespace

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

int SyncFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

fs::path RecordingsFolder() {
    return UserDataFolder() / "recordings";
}

JournalFileNames JournalNames(const fs::path& folder, const QString& name, const QDateTime& start,
                              uint64_t process, uint64_t count) {
    const std::string base =
        NamePart(name) + '-' +
        start.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString() + '-' +
        std::to_string(process) + '-' + std::to_string(count);
    return {folder / (base + std::string(UnfinishedSuffix)),
            folder / (base + std::string(FinishedSuffix))};
}

std::optional<Recording> ReadRecording(const fs::path& file, QString* error) {
    QString why;
    const auto fail = [&] {
        if (error)
            *error = why;
        return std::nullopt;
    };
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        why = RecordingFileError("open", file, errno);
        return fail();
    }
    auto header = ReadHeader(fd.Get(), file, why);
    if (!header)
        return fail();
    Recording r;
    r.Header = std::move(header->Header);
    size_t offset = header->RecordsAt;
    r.File = file;
    const std::string name = file.filename().native();
    r.Finished = name.ends_with(FinishedSuffix) && !name.ends_with(RecoveredSuffix);

    std::vector<unsigned char> buffer(RecordSize * 4096);
    size_t have = 0; // bytes in buffer not yet decoded
    bool damaged = false;
    for (;;) {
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
        for (; have - used >= RecordSize; used += RecordSize) {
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
        std::copy(buffer.begin() + static_cast<ptrdiff_t>(used),
                  buffer.begin() + static_cast<ptrdiff_t>(have), buffer.begin());
        have -= used;
    }
    r.Torn = damaged || have != 0;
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

std::optional<fs::path> MarkRecovered(const fs::path& file) {
    const auto name = ParseName(file.filename().native());
    if (!name || name->Kind != JournalKind::Unfinished)
        return std::nullopt;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt; // gone, or its writer runs
    const fs::path target = file.parent_path() / (name->Stem + std::string(RecoveredSuffix));
    if (::rename(file.c_str(), target.c_str()) != 0)
        return std::nullopt;
    SyncFolder(file.parent_path());
    return target;
}

void PruneRecordings(const fs::path& folder, size_t maxFiles, uint64_t maxBytes) {
    size_t kept = 0;
    uint64_t bytes = 0;
    bool removing = false;
    for (const auto& j : ListJournals(folder)) { // newest first
        if (j.Name.Kind == JournalKind::Unfinished)
            continue;
        if (!removing && kept < maxFiles && j.Size <= maxBytes - bytes) {
            ++kept;
            bytes += j.Size;
            continue;
        }
        removing = true; // this one and every older one
        std::error_code ec;
        fs::remove(j.File, ec);
    }
}
