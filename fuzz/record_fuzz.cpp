// The reply's way into the records: the input (after its first byte, kSetLrc) arrives on COM1
// during the wait of a whole run on the simulated PC, and the run's end makes its JSON and CSV
// records and its --check status from the report and the reply, as dt510 does. Whatever arrived,
// the JSON parses, the CSV line splits back into its 17 fields, both carry the reply's bytes and a
// judgement that agrees with a reading of the frame of its own, and the numbers are there exactly
// when the reply is valid: the same in both records, and the oracle's.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "checked_run.h"
#include "finding.h"
#include "oracle.h"
#include "platform/sim/run_program.h"
#include "record/reply_check.h"
#include "record/run_end.h"
#include "text_checks.h"

namespace {

using fuzz::Finding;
using fuzz::JsonValue;

constexpr size_t kReplyLimit = 255;  // the characters the program keeps
constexpr size_t kFields = 17;
constexpr size_t kFirstRegisterField = 3;
constexpr size_t kFirstValueField = 9;
constexpr size_t kNumbers = 6;
constexpr std::array<std::string_view, kNumbers> kValueNames = {"P",    "Q",    "S",
                                                                "Urms", "Irms", "cosFi"};
// Inside the wait, a character time apart: 480 characters fit before its end.
constexpr uint64_t kFirstArrivalAfterRequestUs = 1000;
constexpr size_t kMaxInput = 400;
// The input's first byte: bit 0 sets the frame's LRC right (SetLrc); the reply follows.
constexpr uint8_t kSetLrc = 1;

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The state of `reply` read from the frame's layout alone: the answer of slave 1 to function 3
// is ':', 01 03 0C, 12 data bytes and the LRC in hex digits, then CR LF and nothing more; its
// exception is ':', 01 83, the code and the LRC, then CR LF.
record::ReplyState ExpectedState(std::string_view reply) {
  if (reply.empty()) return record::ReplyState::kNone;
  if (reply.size() < 3 || reply[0] != ':' || !reply.ends_with("\r\n"))
    return record::ReplyState::kInvalid;
  const std::string_view digits = reply.substr(1, reply.size() - 3);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    if (Hex(digits[i]) < 0 || Hex(digits[i + 1]) < 0) return record::ReplyState::kInvalid;
    bytes.push_back(static_cast<uint8_t>(Hex(digits[i]) * 16 + Hex(digits[i + 1])));
  }
  unsigned sum = 0;
  for (const uint8_t b : bytes) sum += b;
  if (digits.size() % 2 != 0 || sum % 256 != 0) return record::ReplyState::kInvalid;
  if (bytes.size() == 4 && bytes[0] == 1 && bytes[1] == 0x83) return record::ReplyState::kException;
  if (bytes.size() == 16 && bytes[0] == 1 && bytes[1] == 3 && bytes[2] == 12)
    return record::ReplyState::kOk;
  return record::ReplyState::kInvalid;
}

// The twelve numbers of a valid reply as the report prints them: the registers, then P, Q,
// S, Urms, Irms and cosFi.
std::vector<std::string> ExpectedNumbers(std::string_view reply) {
  constexpr oracle::Quantity kQuantities[kNumbers] = {
      oracle::Quantity::kPower,   oracle::Quantity::kPower,   oracle::Quantity::kPower,
      oracle::Quantity::kVoltage, oracle::Quantity::kCurrent, oracle::Quantity::kCosFi};
  const oracle::RegisterValues registers = oracle::ExpectedRegisters(reply);
  std::vector<std::string> numbers;
  for (const int16_t r : registers) numbers.push_back(std::to_string(r));
  for (size_t i = 0; i < kNumbers; ++i)
    numbers.push_back(oracle::EngineeringText(kQuantities[i], registers[i]));
  return numbers;
}

// The two characters before the first CR LF of a text that starts with ':' made the LRC of
// the hex pairs between, so that the fuzzer reaches the checks after the LRC's.
void SetLrc(std::string& text) {
  const size_t end = text.find("\r\n");
  if (text.empty() || text[0] != ':' || end == std::string::npos || end < 3) return;
  unsigned sum = 0;
  for (size_t i = 1; i + 3 < end; i += 2)
    sum += static_cast<unsigned>(std::max(Hex(text[i]), 0) * 16 + std::max(Hex(text[i + 1]), 0));
  const unsigned lrc = (0x100 - sum % 0x100) % 0x100;
  constexpr char kDigits[] = "0123456789ABCDEF";
  text[end - 2] = kDigits[lrc >> 4];
  text[end - 1] = kDigits[lrc & 0xF];
}

// A CSV text field as the record writes it: the response's bytes in the printable form,
// whose first byte is escaped too when a spreadsheet would take it for a formula.
void CheckTextField(const std::string& field, std::string_view bytes, const char* name) {
  const auto decoded = fuzz::DecodePrintable(field);
  if (!decoded || *decoded != bytes) Finding(std::string("CSV ") + name + " is not its bytes");
  if (!field.empty() && std::string_view("=+-@").find(field[0]) != std::string_view::npos)
    Finding(std::string("CSV ") + name + " begins with a formula's sign");
}

const JsonValue& Member(const JsonValue& object, size_t i, std::string_view name) {
  if (object.names.size() <= i || object.names[i] != name)
    Finding("JSON member " + std::to_string(i) + " is not \"" + std::string(name) + "\"");
  return object.items[i];
}

// The numbers of the JSON record: six registers and six values, or none at all.
std::vector<std::string> JsonNumbers(const JsonValue& json) {
  std::vector<std::string> numbers;
  const JsonValue& registers = Member(json, 3, "registers");
  if (registers.kind == JsonValue::Kind::kArray) {
    if (registers.items.size() != kNumbers) Finding("JSON registers: not six");
    for (const JsonValue& r : registers.items) {
      if (r.kind != JsonValue::Kind::kNumber) Finding("JSON register: not a number");
      numbers.push_back(r.text);
    }
  } else if (registers.kind != JsonValue::Kind::kNull) {
    Finding("JSON registers: neither an array nor null");
  }
  for (size_t i = 0; i < kNumbers; ++i) {
    const JsonValue& value = Member(json, 4 + i, kValueNames[i]);
    if ((value.kind == JsonValue::Kind::kNumber) != (registers.kind != JsonValue::Kind::kNull))
      Finding("JSON " + std::string(kValueNames[i]) + ": a number exactly with the registers");
    if (value.kind == JsonValue::Kind::kNumber) numbers.push_back(value.text);
  }
  return numbers;
}

struct JsonRecord {
  std::string state;
  std::vector<std::string> numbers;
  std::string request;
  std::string response;
};

JsonRecord ReadJson(const std::string& out) {
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1)
    Finding("JSON: not one line");
  for (const char c : std::string_view(out).substr(0, out.size() - 1))
    if (c < ' ' || c > '~') Finding("JSON: a byte outside printable ASCII");
  const auto json = fuzz::ParseJson(out);
  if (!json || json->kind != JsonValue::Kind::kObject) Finding("JSON: not an object: " + out);
  if (json->items.size() != 12) Finding("JSON: not 12 members");
  return {Member(*json, 2, "state").text, JsonNumbers(*json), Member(*json, 10, "request").text,
          Member(*json, 11, "response").text};
}

// The CSV record's fields; its header names as many.
std::vector<std::string> CsvFields(const std::string& out) {
  const size_t header_end = out.find('\n');
  if (header_end == std::string::npos || out.back() != '\n' ||
      out.find('\n', header_end + 1) != out.size() - 1)
    Finding("CSV: not a header and one line");
  const auto header = fuzz::SplitCsvLine(out.substr(0, header_end));
  const auto fields = fuzz::SplitCsvLine(out.substr(header_end + 1, out.size() - header_end - 2));
  if (!header || header->size() != kFields) Finding("CSV header: not 17 fields");
  if (!fields || fields->size() != kFields) Finding("CSV: not 17 fields: " + out);
  return *fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return -1;
  std::string arrived(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & kSetLrc) SetLrc(arrived);
  sim::RunOptions run;
  run.meter.reset();
  uint64_t t_us = soak::SilentTimeline().request_sent_us + kFirstArrivalAfterRequestUs;
  for (const char c : arrived) {
    run.script.push_back({t_us, static_cast<uint8_t>(c)});
    t_us += sim::kCharUs9600;
  }
  const sim::RunResult r = sim::RunProgram(std::move(run));
  if (r.status != 0) Finding("exit status " + std::to_string(r.status));
  if (r.reply != arrived) Finding("the reply is not what arrived in the wait");

  const std::string_view kept = std::string_view(arrived).substr(0, kReplyLimit);
  const record::Judgement judgement = record::JudgeReply(kept);
  if (judgement.state != ExpectedState(kept)) Finding("the judgement is not the frame's state");
  const bool ok = judgement.state == record::ReplyState::kOk;
  std::string_view response = kept;
  if (response.ends_with("\r\n")) response.remove_suffix(2);
  const std::string state(record::StateName(judgement.state));
  const auto when = std::chrono::system_clock::time_point{};

  const record::Options json_options{false, record::Format::kJson, true};
  const JsonRecord json = ReadJson(record::FinishRun(json_options, r.console, r.reply, when).out);
  if (json.state != state) Finding("JSON state " + json.state + ", the judgement " + state);
  if (json.numbers != (ok ? ExpectedNumbers(kept) : std::vector<std::string>{}))
    Finding("JSON numbers: not the oracle's for a valid reply, or not null for another");
  if (json.response != response) Finding("JSON response: not the reply");

  const record::Options csv_options{true, record::Format::kCsv, true};
  const record::RunEnd csv = record::FinishRun(csv_options, r.console, r.reply, when);
  const std::vector<std::string> fields = CsvFields(csv.out);
  if (fields[2] != state) Finding("CSV state " + fields[2] + ", the judgement " + state);
  std::vector<std::string> numbers;
  for (size_t i = kFirstRegisterField; i < kFirstValueField + kNumbers; ++i)
    if (!fields[i].empty()) numbers.push_back(fields[i]);
  if (numbers != json.numbers) Finding("CSV numbers: not the JSON record's");
  CheckTextField(fields[15], json.request, "request");
  CheckTextField(fields[16], response, "response");

  // --check: 0 only for a valid reply, 69 for none, 76 for any other, with the reason.
  const uint8_t want = ok ? 0 : judgement.state == record::ReplyState::kNone ? 69 : 76;
  if (csv.status != want || csv.reason != judgement.reason || csv.reason.empty() != ok)
    Finding("--check status " + std::to_string(csv.status) + " for " + state);
  return 0;
}
