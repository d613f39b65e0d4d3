// The record's text: the fields of JSON and CSV, the escapes of the frames, the report's
// numbers as printed, and the time.
#include "record/record.h"

#include <gtest/gtest.h>

#include <chrono>

#include "expected_reports.h"
#include "record/report_text.h"
#include "record/run_end.h"
#include "record/utc_time.h"

namespace {

const std::string kWorkedReport = fixtures::kWorkedExampleReport;
// The line end is added here because FinishRun takes the reply as received, while the records
// below show the frame without it.
const std::string kWorkedReply = fixtures::kWorkedExampleReply + "\r\n";
// 2026-12-24T12:00:00Z
constexpr std::chrono::system_clock::time_point kRelease{std::chrono::seconds{1798113600}};

// The time is passed in, so the whole output can be compared literally. Values keep the report's
// two decimals, as in 0.00 and 367.70, which a conversion to a number and back could lose.
TEST(Record, WorkedExampleInBothFormats) {
  record::Options json{.check = false, .format = record::Format::kJson};
  EXPECT_EQ(record::FinishRun(json, kWorkedReport, kWorkedReply, kRelease).out,
            "{\"time\":\"2026-12-24T12:00:00Z\",\"slave\":1,\"state\":\"ok\","
            "\"registers\":[1234,-100,0,32767,-32768,200],\"P\":112.98,\"Q\":-9.16,\"S\":0.00,"
            "\"Urms\":367.70,\"Irms\":-8.16,\"cosFi\":0.01,\"request\":\":01030064000692\","
            "\"response\":\":01030C04D2FF9C00007FFF800000C8B9\"}\n");
  record::Options csv{.check = false, .format = record::Format::kCsv};
  EXPECT_EQ(record::FinishRun(csv, kWorkedReport, kWorkedReply, kRelease).out,
            "time,slave,state,r40101,r40102,r40103,r40104,r40105,r40106,P,Q,S,Urms,Irms,cosFi,"
            "request,response\n"
            "2026-12-24T12:00:00Z,1,ok,1234,-100,0,32767,-32768,200,112.98,-9.16,0.00,367.70,"
            "-8.16,0.01,:01030064000692,:01030C04D2FF9C00007FFF800000C8B9\n");
  // No other field of this record contains "time,", so its absence shows that the header row is
  // gone.
  csv.header = false;
  EXPECT_EQ(record::FinishRun(csv, kWorkedReport, kWorkedReply, kRelease).out.find("time,"),
            std::string::npos);
}

// A reply that is not ok leaves the numbers out, although the report lists zeros; the frames
// keep every byte: JSON in its own escapes, CSV as the echo line shows them, quoted.
TEST(Record, FailedReplyHasNoNumbersAndEscapedFrames) {
  // The bytes are picked for their escapes: a control byte, a quote, a comma, a backslash and two
  // bytes above 7Fh, then the line end, 11 in all.
  const std::string reply = std::string("\x1b[2J\",\\\x80\xff\r\n", 11);
  const auto report = record::ReadReport(kWorkedReport);
  ASSERT_TRUE(report);
  // The state is handed in directly, so this test does not depend on how a reply is judged.
  const record::Record r =
      record::MakeRecord(report, reply, record::ReplyState::kInvalid, "2026-12-24T12:00:00Z");
  EXPECT_EQ(record::Json(r),
            "{\"time\":\"2026-12-24T12:00:00Z\",\"slave\":1,\"state\":\"invalid\","
            "\"registers\":null,\"P\":null,\"Q\":null,\"S\":null,\"Urms\":null,\"Irms\":null,"
            "\"cosFi\":null,\"request\":\":01030064000692\","
            "\"response\":\"\\u001B[2J\\\",\\\\\\u0080\\u00FF\"}\n");
  // Twelve empty cells stand for six registers and six values, so the columns still line up with
  // the header. The quote inside the response is doubled, and the backslash was already doubled by
  // the echo escaping.
  EXPECT_EQ(record::Csv(r),
            "2026-12-24T12:00:00Z,1,invalid,,,,,,,,,,,,,:01030064000692,"
            "\"\\x1B[2J\"\",\\\\\\x80\\xFF\"\n");
}

// Each frame byte in both formats: JSON's own escapes, and in CSV the echo line's, with a first
// byte that would start a spreadsheet formula shown as \xNN as well; the numbers stay plain.
TEST(Record, FrameBytesInJsonAndCsv) {
  struct Case {
    std::string bytes;
    const char* json;  // the string in JSON, quotes aside
    const char* csv;   // the CSV field as written
  };
  const Case cases[] = {
      {"a\tb", R"(a\tb)", R"(a\x09b)"},
      {"\n\r", R"(\n\r)", R"(\x0A\x0D)"},
      {std::string("\0\x1f \x7e\x7f", 5), R"(\u0000\u001F ~\u007F)", R"(\x00\x1F ~\x7F)"},
      {"\x80\xff", R"(\u0080\u00FF)", R"(\x80\xFF)"},
      {"\\", R"(\\)", R"(\\)"},
      {"a\"b", R"(a\"b)", R"("a""b")"},
      {"a,b", "a,b", R"("a,b")"},
      {"=1+2", "=1+2", R"(\x3D1+2)"},
      {"+1", "+1", R"(\x2B1)"},
      {"-1", "-1", R"(\x2D1)"},
      {"@SUM(A1)", "@SUM(A1)", R"(\x40SUM(A1))"},
      {"=A1,\"", R"(=A1,\")", R"("\x3DA1,""")"},
      {"1-1=0", "1-1=0", "1-1=0"},
      {"\t=1", R"(\t=1)", R"(\x09=1)"},
      {"", "", ""},
  };
  const auto report = record::ReadReport(kWorkedReport);
  ASSERT_TRUE(report);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const record::Record r =
        record::MakeRecord(report, c.bytes, record::ReplyState::kInvalid, "2026-12-24T12:00:00Z");
    EXPECT_EQ(record::Json(r),
              "{\"time\":\"2026-12-24T12:00:00Z\",\"slave\":1,\"state\":\"invalid\","
              "\"registers\":null,\"P\":null,\"Q\":null,\"S\":null,\"Urms\":null,\"Irms\":null,"
              "\"cosFi\":null,\"request\":\":01030064000692\",\"response\":\"" +
                  std::string(c.json) + "\"}\n");
    EXPECT_EQ(record::Csv(r), "2026-12-24T12:00:00Z,1,invalid,,,,,,,,,,,,,:01030064000692," +
                                  std::string(c.csv) + "\n");
  }
  // The request is a frame too.
  record::Record r = record::MakeRecord(report, "", record::ReplyState::kNone, "");
  r.request = "-1";
  EXPECT_EQ(record::Csv(r), ",1,none,,,,,,,,,,,,,\\x2D1,\n");
}

TEST(Record, ReportThatIsNotCompleteHasNoNumbers) {
  const std::string& report = kWorkedReport;
  EXPECT_FALSE(record::ReadReport(report.substr(0, report.find("  cosFi"))));
  EXPECT_FALSE(record::ReadReport(""));
  // A line that lacks its number or its unit.
  const std::pair<const char*, const char*> edits[] = {
      {"  P:     112.98 W", "  P:      W"},
      {"  P:     112.98 W", "  P:     112.98"},
      {"  Register #40103: 0", "  Register #40103: "},
      {"- request:  :01030064000692\r\n", ""},
  };
  for (const auto& [line, edited] : edits) {
    std::string changed = report;
    changed.replace(changed.find(line), std::string_view(line).size(), edited);
    EXPECT_FALSE(record::ReadReport(changed)) << edited;
  }
  const record::Options json{.check = false, .format = record::Format::kJson};
  const std::string out =
      record::FinishRun(json, report.substr(0, 100), kWorkedReply, kRelease).out;
  EXPECT_NE(out.find("\"registers\":null"), std::string::npos) << out;
}

TEST(Record, CheckSetsTheStatusAndTheReason) {
  // No format is chosen, so `out` stays empty and just the status and the reason carry the result.
  const record::Options check{.check = true};
  EXPECT_EQ(record::FinishRun(check, kWorkedReport, kWorkedReply, kRelease).status, 0);
  const record::RunEnd none = record::FinishRun(check, kWorkedReport, "", kRelease);
  EXPECT_EQ(none.status, 69);
  EXPECT_EQ(none.reason, "no reply from the meter within 500 ms");
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(record::FinishRun(check, kWorkedReport, ":0183027A\r\n", kRelease).status, 76);
  // The same empty reply that gave 69 gives 0 and no reason when checking is not asked for.
  const record::RunEnd unchecked = record::FinishRun({}, kWorkedReport, "", kRelease);
  EXPECT_EQ(unchecked.status, 0);
  EXPECT_EQ(unchecked.reason, "");
}

// The judgement sees what the program keeps: the first 255 characters.
TEST(Record, ReplyBeyondTheProgramsLimitIsLeftOut) {
  // The frame takes 33 characters and its CR LF 2, so 255 - 35 = 220 of the 300 extra characters
  // are kept.
  const std::string long_reply = std::string(kWorkedReply) + std::string(300, 'x');
  const record::Options check{.check = true, .format = record::Format::kJson};
  const record::RunEnd end = record::FinishRun(check, kWorkedReport, long_reply, kRelease);
  EXPECT_NE(end.reason.find("220 bytes outside the frame"), std::string::npos) << end.reason;
  // The closing quote and brace right after the run tie it to the end of the response; the next
  // check rules out a longer run.
  EXPECT_NE(end.out.find(std::string(220, 'x') + "\"}"), std::string::npos);
  EXPECT_EQ(end.out.find(std::string(221, 'x')), std::string::npos);
}

// A format is named whole: a longer or shorter word, or another case, is none.
TEST(Record, FormatNamesMatchWhole) {
  EXPECT_EQ(record::ParseFormat("json"), record::Format::kJson);
  EXPECT_EQ(record::ParseFormat("csv"), record::Format::kCsv);
  for (const char* name : {"jsonx", "csvjson", "jsoncsv", "js", "cs", "JSON", "Csv", "", "json "})
    EXPECT_EQ(record::ParseFormat(name), std::nullopt) << name;
}

TEST(Record, TimeInUtcToTheSecond) {
  using namespace std::chrono;
  EXPECT_EQ(record::Rfc3339Utc(system_clock::time_point{}), "1970-01-01T00:00:00Z");
  // The fraction is cut off, not rounded: 999 ms more still gives the same second.
  EXPECT_EQ(record::Rfc3339Utc(kRelease + milliseconds{999}), "2026-12-24T12:00:00Z");
  // 24 December 12:00:00 plus 7 days and 11:59:59 is the last second of the year; the line after
  // it tries a leap day.
  EXPECT_EQ(record::Rfc3339Utc(kRelease + days{7} + hours{11} + minutes{59} + seconds{59}),
            "2026-12-31T23:59:59Z");
  EXPECT_EQ(record::Rfc3339Utc(sys_days{2028y / February / 29}), "2028-02-29T00:00:00Z");
}

}  // namespace
