// The recording reader on arbitrary bytes: "Open file…" takes a file from anywhere (copied from
// another PC, damaged, crafted). Listing and reading never crash, never read outside their
// buffers, never hold more than a day's samples, and agree with each other: a file the listing
// shows as a recording opens, with at least the samples it listed that are whole and intact.
#include "recording/RecordingFolder.h"
#include "recording/RecordingFormat.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

const std::filesystem::path& File() {
    static const std::filesystem::path file = [] {
        std::atexit([] { ::unlink(File().c_str()); });
        return std::filesystem::temp_directory_path() /
               ("vextor-fuzz-" + std::to_string(::getpid()) + ".vxrec");
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The header alone, as bytes.
    QString why;
    const auto header = recording_format::DecodeHeader(
        bytes.substr(0, recording_format::MaxHeaderSize), QStringLiteral("fuzz"), why);
    Check(header.has_value() || !why.isEmpty());
    if (header)
        Check(header->RecordsAt <= bytes.size());

    // The file, as the recordings window and "Open file…" read it.
    {
        const int fd = ::open(File().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Check(fd >= 0);
        Check(::write(fd, data, size) == static_cast<ssize_t>(size));
        ::close(fd);
    }
    const RecordingInfo info = InspectRecording(File());
    Check(info.Samples >= 0 && info.Samples <= MaxRecordingSamples);
    Check((info.State == RecordingState::Damaged) == !info.Problem.isEmpty());
    Check((info.State == RecordingState::Damaged) == (info.Fault != RecordingFault::None));
    QString error;
    const auto recording = ReadRecording(File(), &error);
    Check(recording.has_value() == error.isEmpty());
    if (recording) {
        Check(static_cast<int64_t>(recording->Samples.size()) <= MaxRecordingSamples);
        for (size_t i = 0; i < recording->Samples.size(); ++i) // what a chart draws from
            (void)recording->Samples[i].TimeMs;
    }
    if (info.State != RecordingState::Damaged) {
        Check(recording.has_value());
        Check(recording->Samples.size() >= 1 || info.Samples == 0);
    }
    return 0;
}
