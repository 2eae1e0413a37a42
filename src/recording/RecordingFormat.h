#pragma once
// The journal file's format, as bytes: a small UTF-8 text header and then one fixed-size binary
// record per sample. Pure encoding and decoding, no file I/O (the writer and the folder do that).
//
//     VEXTOR-RECORDING 1
//     window=Acquisition
//     start=2026-12-11T09:30:00+01:00
//     output=1
//     title=Portata [m³/h]
//     unit=m³/h
//     fullscale=1200
//     <an empty line: the records start on the byte after it>
//
// Values are escaped: "\\" for a backslash, "\n", "\r", "\=" and "\xHH" for the other control
// characters, so no value holds a line break or an '='. Unknown keys are skipped on reading.
// A record is 24 bytes, little-endian: int64 time (ms since the epoch), int32 primary, int32
// secondary, uint32 sample number (0, 1, 2, ...), uint32 CRC-32 (IEEE) of the 20 bytes before,
// so that a record cut short or damaged is recognised.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct RecordingSample {
    int64_t TimeMs = 0; // wall clock, milliseconds since the epoch
    int32_t Primary = 0;
    int32_t Secondary = 0;
};

// What a recording says about itself. The recorder fills it in: the format gives no meaning to
// the name or the scaling beyond keeping them.
struct RecordingHeader {
    QString Window;        // the name of what recorded it (the recorder's); also in the file name
    QDateTime Start;       // written as ISO 8601 local time with its offset
    int OutputIndex = 0;   // which quantity the primary values are (-1 none)
    QString OutputTitle;   // its title, e.g. "Portata [m³/h]"
    QString Unit;          // e.g. "m³/h"
    int32_t FullScale = 0; // the value the primary curve is drawn up to
};

// What is wrong with a file that is not a readable recording, for the user in their language (the
// reason texts are for the log and the tool tips).
enum class RecordingFault {
    None,
    Unreadable,     // cannot be opened or read (the system's reason follows)
    NotAFile,       // a folder, a device, a pipe
    NotARecording,  // some other file
    OtherFormat,    // a recording of another format version
    HeaderCutShort, // the header ends before its empty line
    HeaderDamaged,  // a header line that cannot be read
    SamplesDamaged, // the header is fine, the first sample is not
};

namespace recording_format {

inline constexpr size_t RecordSize = 24;
// A header longer than this is no journal's.
inline constexpr size_t MaxHeaderSize = 64 * 1024;

// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
uint32_t Crc32(const unsigned char* p, size_t n) noexcept;

// Writes the RecordSize bytes of sample number `number` to r.
void EncodeRecord(unsigned char* r, const RecordingSample& sample, uint32_t number) noexcept;
// The record's sample, when it is intact (its CRC holds) and has the expected number.
std::optional<RecordingSample> DecodeRecord(const unsigned char* r,
                                            uint32_t expectedNumber) noexcept;

// A header value with its backslashes, line breaks, '=' and control characters escaped.
QString Escape(const QString& value);
// The value back; nothing for a bad escape.
std::optional<QString> Unescape(std::string_view raw);

// The whole header (up to and with its empty line), the start time written as the local time
// with its offset.
QByteArray EncodeHeader(const RecordingHeader& header, const QDateTime& start);

struct DecodedHeader {
    RecordingHeader Header;
    size_t RecordsAt = 0; // the offset of the first record
};
// Decodes the header at the start of bytes (the first MaxHeaderSize bytes of a file, or all of
// it when shorter). source names the file in the reasons ("\"/path/x.vxrec\""). Nothing when it
// is not a journal's header, with the reason in why.
std::optional<DecodedHeader> DecodeHeader(std::string_view bytes, const QString& source,
                                          QString& why, RecordingFault* fault = nullptr);

} // namespace recording_format
