#include "record/record.h"

#include <cstdint>
#include <cstdio>

#include "record/printable.h"

namespace record {

namespace {

constexpr std::string_view kValueNames[kRegisterCount] = {"P", "Q", "S", "Urms", "Irms", "cosFi"};
constexpr std::string_view kRegisterNames[kRegisterCount] = {"r40101", "r40102", "r40103",
                                                             "r40104", "r40105", "r40106"};
constexpr std::string_view kLineEnd = "\r\n";
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

std::string_view WithoutLineEnd(std::string_view frame) {
  // Takes off one CR LF at the very end; a lone LF, or a CR LF further in, stays and is escaped
  // later.
  if (frame.ends_with(kLineEnd)) frame.remove_suffix(kLineEnd.size());
  return frame;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The slave address of a request frame ":SS...".
int SlaveOf(std::string_view request) {
  if (request.size() < 3 || request[0] != ':') return 0;
  const int high = HexValue(request[1]);
  const int low = HexValue(request[2]);
  // The shift binds tighter than the OR: "11" gives 1 << 4 | 1 = 17. A character that is not a hex
  // digit gives 0, the same as a missing frame.
  return high < 0 || low < 0 ? 0 : high << 4 | low;
}

std::string JsonString(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (byte < kFirstPrintable || byte >= kDelete) {
          char escape[sizeof "\\u00FF"];
          std::snprintf(escape, sizeof escape, "\\u%04X", byte);
          text += escape;
        } else {
          text += c;
        }
    }
  }
  return text + "\"";
}

// A spreadsheet takes a cell that begins with one of these for a formula.
constexpr std::string_view kFormulaStarts = "=+-@";

// A frame as the echo line shows it, its first byte as \xNN where it would start a formula:
// the text stays exact and one line, and inert in a spreadsheet.
std::string CsvText(std::string_view bytes) {
  std::string text = Printable(bytes);
  if (!text.empty() && kFormulaStarts.find(text[0]) != std::string_view::npos)
    text.replace(0, 1, HexEscape(static_cast<uint8_t>(text[0])));
  return text;
}

// RFC 4180: a field that holds a comma, a quote or a line end is quoted, its quotes doubled.
// The printable form holds no line end.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    // Doubles the quote by adding one ahead of the copy: a"b,c becomes "a""b,c".
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

}  // namespace

Record MakeRecord(const std::optional<ReportNumbers>& report, std::string_view reply,
                  ReplyState state, std::string time) {
  Record r;
  r.time = std::move(time);
  r.state = state;
  if (report) {
    r.slave = SlaveOf(report->request);
    r.request = report->request;
    // Slave and request describe what was asked, so they are kept for a bad reply too; the numbers
    // would claim a reading that did not succeed.
    if (state == ReplyState::kOk) r.numbers = report;
  }
  r.response = WithoutLineEnd(reply);
  return r;
}

std::string Json(const Record& r) {
  std::string json = "{\"time\":";
  json.append(JsonString(r.time)).append(",\"slave\":").append(std::to_string(r.slave));
  json.append(",\"state\":").append(JsonString(StateName(r.state))).append(",\"registers\":");
  if (r.numbers) {
    // The texts go in without quotes to become JSON numbers, so they must already be spelled as
    // such.
    for (size_t i = 0; i < kRegisterCount; ++i)
      json.append(i == 0 ? "[" : ",").append(r.numbers->registers[i]);
    json.append("]");
  } else {
    json.append("null");
  }
  for (size_t i = 0; i < kRegisterCount; ++i) {
    json.append(",\"").append(kValueNames[i]).append("\":");
    // The explicit view gives both arms of the conditional one type without copying the string.
    json.append(r.numbers ? std::string_view(r.numbers->values[i]) : "null");
  }
  json.append(",\"request\":").append(JsonString(r.request));
  json.append(",\"response\":").append(JsonString(r.response));
  return json.append("}\n");
}

std::string CsvHeader() {
  std::string header = "time,slave,state";
  for (const std::string_view name : kRegisterNames) header.append(",").append(name);
  for (const std::string_view name : kValueNames) header.append(",").append(name);
  return header.append(",request,response\n");
}

std::string Csv(const Record& r) {
  std::string line = r.time;
  line.append(",").append(std::to_string(r.slave)).append(",").append(StateName(r.state));
  for (size_t i = 0; i < kRegisterCount; ++i)
    line.append(",").append(r.numbers ? std::string_view(r.numbers->registers[i]) : "");
  for (size_t i = 0; i < kRegisterCount; ++i)
    line.append(",").append(r.numbers ? std::string_view(r.numbers->values[i]) : "");
  line.append(",").append(CsvField(CsvText(r.request)));
  line.append(",").append(CsvField(CsvText(r.response)));
  return line.append("\n");
}

}  // namespace record
