// The journal's format over bytes: header values escaped and back, records with their number
// and CRC, and a header that is no journal's refused with the reason.
#include "recording/RecordingFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace rf = recording_format;

namespace {

// Each case checks the exact escaped form, then unescapes it and expects the original value back.
// A backslash is doubled and '=' gets a backslash before it. LF and CR become \n and \r. Other
// control characters, such as tab and DEL, become \x and two hex digits. '|' and '³' pass
// unchanged, and an empty value stays empty.
TEST(RecordingFormat, HeaderValuesAreEscapedToOneLineWithoutEqualsAndComeBack) {
    struct Case {
        QString value;
        QString escaped;
    };
    const Case cases[] = {
        {QStringLiteral("Portata [m³/h]"), QStringLiteral("Portata [m³/h]")},
        {QStringLiteral("a=b"), QStringLiteral("a\\=b")},
        {QStringLiteral("C:\\dir"), QStringLiteral("C:\\\\dir")},
        {QStringLiteral("one\ntwo\r"), QStringLiteral("one\\ntwo\\r")},
        {QStringLiteral("\t\x7f|"), QStringLiteral("\\x09\\x7f|")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(rf::Escape(c.value), c.escaped);
        // Unescape takes bytes, so the escaped text goes through UTF-8 first, and raw must outlive
        // the string_view built on it.
        const QByteArray raw = rf::Escape(c.value).toUtf8();
        EXPECT_EQ(rf::Unescape(std::string_view(raw.constData(), size_t(raw.size()))), c.value);
    }
    // These are malformed escapes: a lone trailing backslash, an unknown letter, \x with one
    // digit, and \x with a non-hex digit. Each must give no value at all rather than a partial
    // string.
    for (const std::string_view bad : {"end\\", "\\q", "\\x4", "\\xg0"})
        EXPECT_FALSE(rf::Unescape(bad).has_value()) << bad;
}

TEST(RecordingFormat, ARecordReadsBackOnlyWhole) {
    // The primary is negative, so the round trip also shows that the sign survives encoding.
    const RecordingSample sample{1'796'980'000'123, -50'000, 1200};
    std::array<unsigned char, rf::RecordSize> record{};
    rf::EncodeRecord(record.data(), sample, 7);
    const auto back = rf::DecodeRecord(record.data(), 7);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->TimeMs, sample.TimeMs);
    EXPECT_EQ(back->Primary, sample.Primary);
    EXPECT_EQ(back->Secondary, sample.Secondary);
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(rf::Crc32(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);

    // The record carries the number it was encoded with (7), so asking for 8 refuses an otherwise
    // intact record.
    EXPECT_FALSE(rf::DecodeRecord(record.data(), 8).has_value()) << "out of sequence";
    // One bit is flipped in each byte in turn, and every damaged copy must be refused, so no byte
    // of a record escapes the checks.
    for (size_t byte = 0; byte < record.size(); ++byte) {
        auto damaged = record;
        damaged[byte] ^= 0x10;
        EXPECT_FALSE(rf::DecodeRecord(damaged.data(), 7).has_value()) << "byte " << byte;
    }
}

// The values include a window with '=', a title with a newline, output index -1 and a +01:00
// offset. Seven bytes follow the header, so RecordsAt must point exactly at them, neither
// consuming nor skipping any.
TEST(RecordingFormat, AHeaderReadsBackWithWhereTheRecordsStart) {
    RecordingHeader h;
    h.Window = QStringLiteral("Debug=1");
    h.Start = QDateTime::fromString(QStringLiteral("2026-12-11T09:30:00+01:00"), Qt::ISODate);
    h.OutputIndex = -1;
    h.OutputTitle = QStringLiteral("Portata\n[m³/h]");
    h.Unit = QStringLiteral("m³/h");
    h.FullScale = 1200;
    const QByteArray bytes = rf::EncodeHeader(h, h.Start) + QByteArray("records", 7);
    QString why;
    const auto back =
        rf::DecodeHeader(std::string_view(bytes.constData(), size_t(bytes.size())), "x", why);
    ASSERT_TRUE(back.has_value()) << why.toStdString();
    EXPECT_EQ(back->RecordsAt, size_t(bytes.size()) - 7);
    EXPECT_EQ(back->Header.Window, h.Window);
    EXPECT_EQ(back->Header.Start, h.Start);
    EXPECT_EQ(back->Header.OutputIndex, -1);
    EXPECT_EQ(back->Header.OutputTitle, h.OutputTitle);
    EXPECT_EQ(back->Header.Unit, h.Unit);
    EXPECT_EQ(back->Header.FullScale, 1200);
}

TEST(RecordingFormat, AHeaderThatIsNoJournalsSaysWhy) {
    struct Case {
        std::string_view bytes;
        const char* why;
    };
    const Case cases[] = {
        {"", "\"f\" is not a Vextor recording journal"},
        {"VEXTOR-RECORDING\n\n", "\"f\" is not a Vextor recording journal"},
        {"VEXTOR-RECORDING 2\n\n", "\"f\" is a recording journal of another format "
                                   "(VEXTOR-RECORDING 2)"},
        {"VEXTOR-RECORDING 1\nwindow=Grafico\n", "\"f\": the journal's header is cut short"},
        {"VEXTOR-RECORDING 1\nwindow=Grafico\nno value\n\n",
         "\"f\": the journal's header is damaged (line 3)"},
        {"VEXTOR-RECORDING 1\nfullscale=lots\n\n",
         "\"f\": the journal's header is damaged (line 2)"},
        {"VEXTOR-RECORDING 1\ntitle=\\q\n\n", "\"f\": the journal's header is damaged (line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        QString why;
        EXPECT_FALSE(rf::DecodeHeader(c.bytes, QStringLiteral("\"f\""), why).has_value());
        EXPECT_EQ(why.toStdString(), c.why);
    }
    // An unknown key is accepted. With no records after the header, RecordsAt is the whole input
    // length.
    const std::string_view withUnknownKey = "VEXTOR-RECORDING 1\nnew=1\n\n";
    QString why;
    const auto decoded = rf::DecodeHeader(withUnknownKey, "\"f\"", why);
    ASSERT_TRUE(decoded.has_value()) << "unknown keys are skipped";
    EXPECT_EQ(decoded->RecordsAt, withUnknownKey.size());
}

} // namespace
