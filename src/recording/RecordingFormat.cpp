/*
 * Turns journal contents into bytes and back, with no file access. Records are 24-byte
 * little-endian blocks built by PutLe, read by GetLe, and sealed with a CRC-32 whose lookup table
 * is computed at compile time. The header is UTF-8 text: a magic-and-version line, then key=value
 * lines whose values pass through Escape and Unescape, then an empty line. DecodeHeader checks the
 * first line before anything else and returns where the records begin.
 */
#include "recording/RecordingFormat.h"

#include <array>
#include <string>

namespace recording_format {

namespace {

// Together these form the first line, "VEXTOR-RECORDING 1". DecodeHeader reports any other version
// as OtherFormat.
constexpr std::string_view Magic = "VEXTOR-RECORDING";
constexpr int FormatVersion = 1;

// Each entry runs byte i through eight shift rounds with the reflected polynomial 0xEDB88320.
// Being constexpr, the table is built at compile time.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// Writes the low `bytes` bytes of v, least significant first, and drops the higher bits. For
// example, v=0x0102 with bytes=4 gives 02 01 00 00.
void PutLe(unsigned char* p, uint64_t v, int bytes) noexcept {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* p, int bytes) noexcept {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Both cases are accepted on reading, although Escape always writes lower-case digits.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// The register starts at all ones and is inverted at the end. A record's CRC covers only its first
// 20 bytes.
uint32_t Crc32(const unsigned char* p, size_t n) noexcept {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        c = CrcTable[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The fields are written before the CRC because the CRC is computed over bytes 0–19 as they stand.
// Negative samples keep their two's-complement bits, which DecodeRecord restores.
void EncodeRecord(unsigned char* r, const RecordingSample& s, uint32_t number) noexcept {
    PutLe(r, static_cast<uint64_t>(s.TimeMs), 8);
    PutLe(r + 8, static_cast<uint32_t>(s.Primary), 4);
    PutLe(r + 12, static_cast<uint32_t>(s.Secondary), 4);
    PutLe(r + 16, number, 4);
    PutLe(r + 20, Crc32(r, 20), 4);
}

std::optional<RecordingSample> DecodeRecord(const unsigned char* r,
                                            uint32_t expectedNumber) noexcept {
    // Rejects a damaged record, and also an intact one whose number is not the expected one, such
    // as a repeated or skipped record.
    if (GetLe(r + 20, 4) != Crc32(r, 20) || GetLe(r + 16, 4) != expectedNumber)
        return std::nullopt;
    RecordingSample s;
    s.TimeMs = static_cast<int64_t>(GetLe(r, 8));
    // The value goes through uint32_t so that a stored 0xFFFFFFFF comes back as -1.
    s.Primary = static_cast<int32_t>(static_cast<uint32_t>(GetLe(r + 8, 4)));
    s.Secondary = static_cast<int32_t>(static_cast<uint32_t>(GetLe(r + 12, 4)));
    return s;
}

// Other control characters become \x with two hex digits, so a tab becomes "\x09". Non-ASCII
// characters pass unchanged and are UTF-8-encoded by EncodeHeader.
QString Escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '=')
            out += QLatin1String("\\=");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Works on raw bytes and decodes UTF-8 only at the end, so multi-byte characters pass through byte
// by byte. A trailing backslash or an unknown escape gives nothing.
std::optional<QString> Unescape(std::string_view raw) {
    QByteArray out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size())
            return std::nullopt;
        switch (raw[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '=':
            out += '=';
            break;
        case 'x': {
            // Here i is at the 'x', so both i+1 and i+2 must lie inside raw. For "\x4" (size 3,
            // i=1), 3 >= 3 fails.
            if (i + 2 >= raw.size() || !IsHexDigit(raw[i + 1]) || !IsHexDigit(raw[i + 2]))
                return std::nullopt;
            out += static_cast<char>(QByteArray(raw.data() + i + 1, 2).toInt(nullptr, 16));
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return QString::fromUtf8(out);
}

// The offset is kept fixed so that the ISO text carries it, for example "+01:00". Qt writes UTC as
// 'Z', which is turned into "+00:00".
QByteArray EncodeHeader(const RecordingHeader& h, const QDateTime& start) {
    const QDateTime local = start.toLocalTime();
    QString when = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    if (when.endsWith(QLatin1Char('Z'))) // UTC itself: the offset written like any other
        when = when.chopped(1) + QLatin1String("+00:00");
    QString text =
        QStringLiteral("%1 %2\n").arg(QLatin1String(Magic.data(), Magic.size())).arg(FormatVersion);
    text += QLatin1String("window=") + Escape(h.Window) + QLatin1Char('\n');
    text += QLatin1String("start=") + when + QLatin1Char('\n');
    text += QLatin1String("output=") + QString::number(h.OutputIndex) + QLatin1Char('\n');
    text += QLatin1String("title=") + Escape(h.OutputTitle) + QLatin1Char('\n');
    text += QLatin1String("unit=") + Escape(h.Unit) + QLatin1Char('\n');
    text += QLatin1String("fullscale=") + QString::number(h.FullScale) + QLatin1Char('\n');
    // This empty line ends the header: DecodeHeader looks for "\n\n".
    text += QLatin1Char('\n');
    return text.toUtf8();
}

std::optional<DecodedHeader> DecodeHeader(std::string_view text, const QString& name, QString& why,
                                          RecordingFault* fault) {
    const auto fail = [fault](RecordingFault f) {
        if (fault != nullptr)
            *fault = f;
        return std::nullopt;
    };
    const size_t end = text.find("\n\n");
    const std::string magicLine = std::string(Magic) + ' ';
    const size_t firstEnd = text.find('\n');
    const std::string_view first = text.substr(0, firstEnd);
    // The magic is checked before the version and the version before the header's end, so another
    // format is named as such even when its header is cut short.
    if (!first.starts_with(magicLine)) {
        why = QStringLiteral("%1 is not a Vextor recording journal").arg(name);
        return fail(RecordingFault::NotARecording);
    }
    if (first != magicLine + std::to_string(FormatVersion)) {
        why = QStringLiteral("%1 is a recording journal of another format (%2)")
                  .arg(name, QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size())));
        return fail(RecordingFault::OtherFormat);
    }
    if (end == std::string_view::npos) {
        why = QStringLiteral("%1: the journal's header is cut short").arg(name);
        return fail(RecordingFault::HeaderCutShort);
    }
    DecodedHeader decoded;
    RecordingHeader& h = decoded.Header;
    // The slice runs up to and including the first '\n' of the pair, so every line in it ends with
    // '\n'. With no key lines at all, it is empty.
    std::string_view rest = text.substr(firstEnd + 1, end - firstEnd);
    int lineNumber = 1;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        ++lineNumber;
        const size_t eq = line.find('=');
        const auto bad = [&] {
            why = QStringLiteral("%1: the journal's header is damaged (line %2)")
                      .arg(name)
                      .arg(lineNumber);
            return fail(RecordingFault::HeaderDamaged);
        };
        if (eq == std::string_view::npos)
            return bad();
        const std::string_view key = line.substr(0, eq);
        const auto value = Unescape(line.substr(eq + 1));
        if (!value)
            return bad();
        // Unknown keys leave ok true and are skipped. A repeated key keeps its last value, and a
        // non-number or an invalid time makes the header damaged.
        bool ok = true;
        if (key == "window")
            h.Window = *value;
        else if (key == "start")
            ok = (h.Start = QDateTime::fromString(*value, Qt::ISODate)).isValid();
        else if (key == "output")
            h.OutputIndex = value->toInt(&ok);
        else if (key == "title")
            h.OutputTitle = *value;
        else if (key == "unit")
            h.Unit = *value;
        else if (key == "fullscale")
            h.FullScale = value->toInt(&ok);
        if (!ok)
            return bad();
    }
    // Records start right after the two line breaks.
    decoded.RecordsAt = end + 2;
    return decoded;
}

} // namespace recording_format
