/*
 * Tests for the CSV export of recordings. CsvValue turns a raw integer into decimal text.
 * RecordingCsv writes a header and one row per sample, holding the sample number, local time, both
 * scaled values and the UTC offset. The decimal character also picks the field separator: ','
 * pairs with ';' and '.' pairs with ','. ZoneTest sets TZ for a test and restores it afterwards,
 * and Lines splits the CRLF-terminated output so rows can be compared one by one.
 */
#include "recording/RecordingCsv.h"

#include "recording/Acquisition.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// One CsvValue check: the raw word, its scale, the requested decimal character and the exact text
// expected.
struct ValueCase {
    int64_t word;
    CsvValueScale scale;
    char separator;
    const char* text;
};

TEST(RecordingCsv, ValuesKeepEveryDigitInTheRegionalSeparator) {
    // Each word is multiplied by Multiplier and then shown with Decimals fraction digits, padded
    // with leading zeros: 5 at {1,2} gives "0.05", 19660 at {10,0} gives 196600, and -5 at {1,1}
    // gives "-0.5".
    const ValueCase cases[] = {
        {1234, {1, 2}, '.', "12.34"},    {1234, {1, 2}, ',', "12,34"},
        {5, {1, 2}, '.', "0.05"},        {0, {1, 2}, ',', "0,00"},
        {300, {1, 1}, '.', "30.0"},      {65535, {1, 0}, ',', "65535"},
        {19660, {10, 0}, '.', "196600"}, {-5, {1, 1}, '.', "-0.5"},
        {65535, {1, 2}, '.', "655.35"},  {7, {1, 1}, ';', "0.7"}, // anything but ',' writes '.'
    };
    // The failure message prints the word and scale so a failing case can be found in the table.
    for (const ValueCase& c : cases)
        EXPECT_EQ(CsvValue(c.word, c.scale, c.separator), c.text)
            << c.word << " x" << c.scale.Multiplier << " /10^" << c.scale.Decimals;
}

// Local times in a zone of our choosing, restored afterwards.
class ZoneTest : public testing::Test {
protected:
    // Records whether TZ was unset at all, not just its text, so TearDown can tell an unset zone
    // from an empty one; tzset makes the new zone take effect for local-time conversion.
    void UseZone(const char* zone) {
        const char* old = std::getenv("TZ");
        saved_ = old != nullptr ? std::string(old) : std::string();
        hadZone_ = old != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the exact earlier TZ state and calls tzset again so later tests use the restored
    // zone; if UseZone was never called, TZ ends up unset.
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

// Splits only on "\r\n". A trailing CRLF yields no empty last element, because the loop stops once
// at reaches the end, so "a\r\nb\r\n" gives {"a","b"} and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    return lines;
}

TEST_F(ZoneTest, RowsCarryNumberLocalTimeAndBothValues) {
    UseZone("Europe/Rome");
    // Four column titles, then the primary scale {1,2} and the secondary scale {1,1}, which is why
    // 1234 shows as 12,34 and 300 as 30,0.
    RecordingCsvLayout layout{"Campione",         "Data e ora", "Velocità [m/s]",
                              "Temperatura [°C]", {1, 2},       {1, 1}};
    // 2026-12-11 08:30:00 UTC is 09:30:00 in Rome; the next sample comes 1.9 s later.
    const int64_t t0 = 1796977800000;
    // t0+1900 appears as 09:30:01, so fractional seconds are dropped rather than rounded.
    const std::vector<int64_t> times{t0, t0 + 1900, t0 + 61000};
    const std::vector<int32_t> primary{1234, 5, 65535};
    const std::vector<int32_t> secondary{300, 0, 2000};
    // Holding the same samples, the Acquisition overload must produce byte-identical text.
    Acquisition acquisition; // the same samples, as the chart windows hold them
    acquisition.Start(t0);
    for (size_t i = 0; i < times.size(); ++i)
        acquisition.AddSample(primary[i], secondary[i], times[i]);

    struct Case {
        char decimal;
        std::vector<std::string> lines;
    } cases[] = {
        {',',
         {"\xEF\xBB\xBF"
          "Campione;Data e ora;Velocità [m/s];Temperatura [°C];UTC",
          "1;2026-12-11 09:30:00;12,34;30,0;+01:00", "2;2026-12-11 09:30:01;0,05;0,0;+01:00",
          "3;2026-12-11 09:31:01;655,35;200,0;+01:00"}},
        {'.',
         {"\xEF\xBB\xBF"
          "Campione,Data e ora,Velocità [m/s],Temperatura [°C],UTC",
          "1,2026-12-11 09:30:00,12.34,30.0,+01:00", "2,2026-12-11 09:30:01,0.05,0.0,+01:00",
          "3,2026-12-11 09:31:01,655.35,200.0,+01:00"}},
    };
    for (const Case& c : cases) {
        const std::string text =
            RecordingCsv(layout, 3, times.data(), primary.data(), secondary.data(), c.decimal);
        EXPECT_EQ(Lines(text), c.lines) << "decimal " << c.decimal;
        // The last row is also CRLF-terminated, which Lines alone would not reveal.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_EQ(RecordingCsv(layout, acquisition, c.decimal), text);
    }
}

TEST_F(ZoneTest, LocalTimeFollowsTheSummerTimeChange) {
    // Rome moves from 02:00 to 03:00 at 01:00 UTC on 29 March 2026.
    UseZone("Europe/Rome");
    const int64_t change = 1774746000000; // 2026-03-29 01:00:00 UTC
    // Two samples fall on each side of the instant the clock jumps.
    const std::vector<int64_t> times{change - 2000, change - 1000, change, change + 1000};
    const std::vector<int32_t> zero(times.size(), 0);
    // Empty scales print the zero values as a bare "0" with no fraction digits.
    const std::string text =
        RecordingCsv({"n", "t", "a", "b", {}, {}}, 4, times.data(), zero.data(), zero.data(), '.');
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "1,2026-03-29 01:59:58,0,0,+01:00");
    EXPECT_EQ(lines[2], "2,2026-03-29 01:59:59,0,0,+01:00");
    // The offset column switches to +02:00 at the same row where the local clock skips the hour
    // from 02:00 to 03:00.
    EXPECT_EQ(lines[3], "3,2026-03-29 03:00:00,0,0,+02:00");
    EXPECT_EQ(lines[4], "4,2026-03-29 03:00:01,0,0,+02:00");
}

// The hour that the autumn change repeats: every row's local time and offset name one instant,
// and it is the record's own, as a spreadsheet user's script reads them back.
TEST_F(ZoneTest, TheRepeatedAutumnHourIsToldApartByTheOffset) {
    // The round-trip check needs python3, so the test is skipped without it.
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not installed";
    // Rome goes back from 03:00 to 02:00 at 01:00 UTC on 25 October 2026.
    UseZone("Europe/Rome");
    const int64_t change = 1792890000000; // 2026-10-25 01:00:00 UTC
    std::vector<int64_t> times;
    // A 61 s step over the two hours around the change puts samples in both passes of the repeated
    // hour, with seconds that vary.
    for (int64_t t = change - 3600 * 1000; t < change + 3600 * 1000; t += 61 * 1000)
        times.push_back(t);
    const std::vector<int32_t> zero(times.size(), 0);
    const std::string text =
        RecordingCsv({"n", "t", "a", "b", {}, {}}, static_cast<int32_t>(times.size()), times.data(),
                     zero.data(), zero.data(), ',');
    const std::string dir = testing::TempDir();
    const std::string csv = dir + "/autumn.csv";
    // Binary mode writes the CRLFs and leading bytes unchanged for the reader.
    std::ofstream(csv, std::ios::binary) << text;
    std::ofstream expected(dir + "/autumn.times");
    // Every time here is a whole number of seconds, so dividing by 1000 is exact.
    for (int64_t t : times)
        expected << t / 1000 << "\n";
    expected.close();
    // The script rebuilds each instant from the local time and offset columns and requires the
    // sequence to equal the original epoch seconds.
    const std::string script = R"(
import csv, datetime, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig'), delimiter=';'))
want = [int(line) for line in open(sys.argv[2])]
assert rows[0][-1] == 'UTC', rows[0]
got = []
for r in rows[1:]:
    local = datetime.datetime.strptime(r[1], '%Y-%m-%d %H:%M:%S')
    sign = -1 if r[-1][0] == '-' else 1
    hours, minutes = r[-1][1:].split(':')
    offset = datetime.timedelta(hours=int(hours), minutes=int(minutes)) * sign
    got.append(int(local.replace(tzinfo=datetime.timezone(offset)).timestamp()))
assert got == want, (got, want)
)";
    std::ofstream(dir + "/autumn.py") << script;
    EXPECT_EQ(
        std::system(("python3 " + dir + "/autumn.py " + csv + " " + dir + "/autumn.times").c_str()),
        0);
    // The same local time appears twice, once with each offset.
    EXPECT_NE(text.find("2026-10-25 02:30:"), std::string::npos);
}

// A record time that no spreadsheet can hold (a damaged or crafted record) leaves the time
// fields empty; the row keeps its shape.
TEST(RecordingCsv, TimesOutsideTheYearsASpreadsheetHoldsAreEmptyFields) {
    // These extremes and a negative time must each leave the time fields empty without breaking
    // the row.
    const std::vector<int64_t> times{INT64_MIN, -1, 253402300800000, INT64_MAX, 0};
    const std::vector<int32_t> values(times.size(), 7);
    const std::string text = RecordingCsv({"n", "t", "a", "b", {}, {}}, 5, times.data(),
                                          values.data(), values.data(), ',');
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 6u);
    // Both the time and offset fields are empty, while the row number and values keep their
    // places.
    EXPECT_EQ(lines[1], "1;;7;7;");
    EXPECT_EQ(lines[2], "2;;7;7;");
    EXPECT_EQ(lines[3], "3;;7;7;");
    EXPECT_EQ(lines[4], "4;;7;7;");
    // Time 0 does get a time field, but its text depends on the test machine's zone, so only the
    // number and values are checked.
    EXPECT_EQ(lines[5].substr(0, 2), "5;");
    EXPECT_NE(lines[5].find(";7;7;"), std::string::npos);
}

TEST(RecordingCsv, TitlesHoldingTheSeparatorOrQuotesAreQuoted) {
    // Quoting depends on the active separator: "N;o" is quoted only under ';', "a,b" only under
    // ',', and embedded quotes are doubled in both cases.
    const RecordingCsvLayout layout{"N;o", "Ora \"locale\"", "a,b", "c", {}, {}};
    // Zero rows with null arrays give the header line alone.
    const std::string semicolon = RecordingCsv(layout, 0, nullptr, nullptr, nullptr, ',');
    EXPECT_EQ(semicolon, "\xEF\xBB\xBF\"N;o\";\"Ora \"\"locale\"\"\";a,b;c;UTC\r\n");
    const std::string comma = RecordingCsv(layout, 0, nullptr, nullptr, nullptr, '.');
    EXPECT_EQ(comma, "\xEF\xBB\xBFN;o,\"Ora \"\"locale\"\"\",\"a,b\",c,UTC\r\n");
}

TEST(RecordingCsv, ProgressIsReportedAndCanStopTheWork) {
    const int32_t count = 10000;
    const std::vector<int64_t> times(count, 0);
    const std::vector<int32_t> zero(count, 0);
    std::vector<int32_t> seen;
    // The callback receives the number of rows done, starting at 0 and ending at count.
    RecordingCsv({}, count, times.data(), zero.data(), zero.data(), '.', [&](int32_t done) {
        seen.push_back(done);
        return true;
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), count);

    // The callback returns true only at 0, so the work stops after the first report and fewer rows
    // are written than requested.
    const std::string stopped = RecordingCsv({}, count, times.data(), zero.data(), zero.data(), '.',
                                             [](int32_t done) { return done == 0; });
    EXPECT_LT(Lines(stopped).size(), static_cast<size_t>(count));
}

} // namespace
