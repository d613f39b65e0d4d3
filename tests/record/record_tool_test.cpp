// dt510-sim with --check and --format: the status and the reason of each of the meter's
// scenarios, stdout unchanged by --check, and records whose every field is the oracle's value,
// read back by jq and by Python's csv module.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "oracle.h"
#include "shell_run.h"

namespace record_test {
namespace {

std::string Sim(const std::string& args) {
  return std::string(DT510_SIM) + " " + args;
}

std::vector<std::string> Split(const std::string& text, char separator = '\n') {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

// The meter's answer to the program's request for these six raw values, CR LF included.
std::string Answer(const std::array<int16_t, 6>& values) {
  std::string frame = ":01030C";
  unsigned sum = 0x01 + 0x03 + 0x0C;
  for (const int16_t v : values) {
    const auto u = static_cast<uint16_t>(v);
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", u);
    frame += digits;
    sum += (u >> 8) + (u & 0xFFu);
  }
  char lrc[3];
  std::snprintf(lrc, sizeof lrc, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return frame + lrc + "\r\n";
}

std::string ValuesArg(const std::array<int16_t, 6>& values) {
  std::string arg;
  for (const int16_t v : values) {
    if (!arg.empty()) arg += ',';
    arg += std::to_string(v);
  }
  return arg;
}

constexpr oracle::Quantity kQuantities[6] = {oracle::Quantity::kPower,   oracle::Quantity::kPower,
                                             oracle::Quantity::kPower,   oracle::Quantity::kVoltage,
                                             oracle::Quantity::kCurrent, oracle::Quantity::kCosFi};
constexpr const char* kNames[6] = {"P", "Q", "S", "Urms", "Irms", "cosFi"};

constexpr char kJqFields[] =
    "[.state, .slave, .registers[], .P, .Q, .S, .Urms, .Irms, .cosFi, .request, .response, "
    ".time] | map(tostring) | join(\"\\n\")";
constexpr char kJqNulls[] =
    "[.state, .slave, .registers, .P, .Q, .S, .Urms, .Irms, .cosFi, .request] | map(tostring) | "
    "join(\"\\n\")";

std::string Jq(const std::string& command, const char* filter) {
  const ShellRun run = RunShell(command + " | " + DT510_JQ + " -r '" + filter + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// The rows of a CSV as Python's csv module reads them.
std::vector<std::vector<std::string>> CsvRows(const std::string& command) {
  const ShellRun run = RunShell(command + " | " + DT510_PYTHON3 + " " + DT510_CSV_FIELDS);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(run.out)) {
    std::vector<std::string> row = Split(line, '\x1f');
    if (line.ends_with('\x1f')) row.emplace_back();
    rows.push_back(row);
  }
  return rows;
}

// The time of the reading, RFC 3339 in UTC to the second, within the run.
void ExpectTimeWithin(const std::string& text, std::time_t before, std::time_t after) {
  ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << text;
  std::tm parts{};
  ASSERT_NE(strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts), nullptr);
  const std::time_t when = timegm(&parts);
  EXPECT_LE(before, when);
  EXPECT_LE(when, after);
}

const std::vector<std::string> kCsvHeader = {
    "time", "slave", "state", "r40101", "r40102", "r40103", "r40104",  "r40105",  "r40106",
    "P",    "Q",     "S",     "Urms",   "Irms",   "cosFi",  "request", "response"};

TEST(CheckTool, CheckJudgesEachScenarioAndLeavesStdoutAlone) {
  struct Case {
    const char* scenario;
    int status;
    const char* reason;  // the whole line on stderr after "dt510-sim: "
  };
  const Case cases[] = {
      {"normal", 0, ""},
      {"slow", 0, ""},
      {"silent", 69, "no reply from the meter within 500 ms"},
      {"wrong-format", 69, "no reply from the meter within 500 ms"},
      {"exception", 76, "the meter answered with exception 02 (illegal data address)"},
      {"bad-lrc", 76, "bad LRC: the frame says 21, its bytes give 20"},
      {"other-slave", 76, "another slave answered: 02, not 01"},
      {"truncated", 76, "the frame is cut off: 20 bytes and no CR LF"},
      {"late", 76, "the frame is cut off: 17 bytes and no CR LF"},
      {"garbage", 76, "no Modbus ASCII frame in the reply: 35 bytes, no ':'"},
      {"chatter", 76, "1 byte outside the frame, ahead of its ':'"},
      {"flood", 76,
       "220 bytes outside the frame, after its CR LF; only the first 255 characters are kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const ShellRun plain = RunShell(Sim("--scenario " + std::string(c.scenario)));
    const ShellRun checked = RunShell(Sim("--check --scenario " + std::string(c.scenario)));
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(checked.status, c.status);
    EXPECT_EQ(checked.out, plain.out);
    EXPECT_EQ(checked.err, c.status == 0 ? "" : "dt510-sim: " + std::string(c.reason) + "\n");
  }
}

class RecordTool : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(DT510_JQ).empty()) GTEST_SKIP() << "no jq (install jq)";
  }
};

// The worked example and random values: every field as the oracle has it for the registers
// that the meter sent, in JSON read by jq and in CSV read by Python's csv module.
TEST_F(RecordTool, RecordsHoldTheOraclesValues) {
  std::vector<std::array<int16_t, 6>> cases = {
      {1234, -100, 0, 32767, -32768, 200}, {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}};
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> raw(-32768, 32767);
  for (int n = 0; n < 12; ++n) {
    std::array<int16_t, 6> values;
    for (int16_t& v : values) v = static_cast<int16_t>(raw(random));
    cases.push_back(values);
  }
  for (const auto& values : cases) {
    const std::string arg = "--values=" + ValuesArg(values);
    SCOPED_TRACE(arg + " (seed " + std::to_string(seed) + ")");
    const std::string reply = Answer(values);
    const std::string frame = reply.substr(0, reply.size() - 2);
    const oracle::RegisterValues registers = oracle::ExpectedRegisters(reply);
    std::vector<std::string> texts;
    for (size_t i = 0; i < 6; ++i)
      texts.push_back(oracle::EngineeringText(kQuantities[i], registers[i]));

    const std::time_t before = std::time(nullptr);
    const ShellRun json = RunShell(Sim(arg + " --format=json --check"));
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    ASSERT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line: " << json.out;
    // The numbers stand in the JSON text as the report prints them.
    for (size_t i = 0; i < 6; ++i)
      EXPECT_NE(
          json.out.find(std::string("\"").append(kNames[i]).append("\":").append(texts[i]) + ","),
          std::string::npos)
          << kNames[i] << " " << texts[i] << " " << json.out;
    const std::vector<std::string> fields = Split(Jq(Sim(arg + " --format=json"), kJqFields));
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(fields[0], "ok");
    EXPECT_EQ(fields[1], "1");
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(fields[2 + i], std::to_string(registers[i]));
      EXPECT_EQ(std::strtod(fields[8 + i].c_str(), nullptr), std::strtod(texts[i].c_str(), nullptr))
          << kNames[i];
    }
    EXPECT_EQ(fields[14], ":01030064000692");
    EXPECT_EQ(fields[15], frame);
    ExpectTimeWithin(fields[16], before, std::time(nullptr));

    const std::time_t csv_before = std::time(nullptr);
    const auto rows = CsvRows(Sim(arg + " --format=csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], kCsvHeader);
    const std::vector<std::string>& row = rows[1];
    ASSERT_EQ(row.size(), kCsvHeader.size());
    EXPECT_EQ(row[1], "1");
    EXPECT_EQ(row[2], "ok");
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(row[3 + i], std::to_string(registers[i]));
      EXPECT_EQ(row[9 + i], texts[i]) << kNames[i];
    }
    EXPECT_EQ(row[15], ":01030064000692");
    EXPECT_EQ(row[16], frame);
    ExpectTimeWithin(row[0], csv_before, std::time(nullptr));
    // Without the header, the same record (its time may be the next second's).
    const auto appended = CsvRows(Sim(arg + " --format=csv --no-header"));
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_TRUE(std::equal(row.begin() + 1, row.end(), appended[0].begin() + 1, appended[0].end()));
  }
}

// A reply that is not the meter's valid answer: null in JSON and empty in CSV for every register
// and value, although the report lists zeros or shifted fields; the response as it came.
TEST_F(RecordTool, FailedRepliesHaveNoNumbers) {
  struct Case {
    const char* scenario;
    const char* state;
    int status;
  };
  const Case cases[] = {{"silent", "none", 69},       {"exception", "exception", 76},
                        {"bad-lrc", "invalid", 76},   {"other-slave", "invalid", 76},
                        {"truncated", "invalid", 76}, {"garbage", "invalid", 76},
                        {"chatter", "invalid", 76}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const std::string scenario = " --scenario=" + std::string(c.scenario);
    EXPECT_EQ(
        Jq(Sim("--format=json" + scenario), kJqNulls),
        std::string(c.state) + "\n1\nnull\nnull\nnull\nnull\nnull\nnull\nnull\n:01030064000692\n");

    const ShellRun checked = RunShell(Sim("--check --format=csv --no-header" + scenario));
    EXPECT_EQ(checked.status, c.status);
    EXPECT_EQ(Split(checked.err).size(), 1u) << checked.err;
    const auto rows = CsvRows(Sim("--check --format=csv --no-header" + scenario));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), kCsvHeader.size());
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][2], c.state);
    for (size_t i = 3; i < 15; ++i) EXPECT_EQ(rows[0][i], "") << kCsvHeader[i];
    EXPECT_EQ(rows[0][15], ":01030064000692");
    // The response begins with what the echo line shows; the echo leaves out the last two
    // characters, the record only a line end.
    const ShellRun plain = RunShell(Sim(scenario));
    const std::string label = "- response: ";
    const size_t echo = plain.out.find(label) + label.size();
    const std::string shown = plain.out.substr(echo, plain.out.find("\r\n", echo) - echo);
    EXPECT_EQ(rows[0][16].rfind(shown, 0), 0u) << rows[0][16] << " vs " << shown;
  }
}

}  // namespace
}  // namespace record_test
