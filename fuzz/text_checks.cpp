/*
 * Reads JSON, CSV and escaped text back into values, refusing malformed input with an empty
 * optional instead of repairing it. JSON goes through a recursive descent: ParseJson starts
 * Document, and Value calls Array and Object, which call Value again for their contents. These
 * methods share one cursor that is not rewound on failure, so a refusal anywhere ends the whole
 * parse. SplitCsvLine and DecodePrintable are single left-to-right passes. Results own their
 * characters and do not refer to the input.
 */
#include "text_checks.h"

#include <cstdint>

namespace fuzz {

namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr unsigned kLatin1End = 0x100;

bool IsPrintable(char c) {
  const auto byte = static_cast<uint8_t>(c);
  // Compared unsigned, so bytes from 80h up fail the upper bound whether or not plain char is
  // signed.
  return byte >= kFirstPrintable && byte < kDelete;
}

int HexDigit(char c, bool lower_too) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (lower_too && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document() {
    auto value = Value();
    SkipSpace();
    // Text after the value is refused here: "null x" parses null, then stops short of the end.
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The '\0' given at the end matches no character the callers look for, so they need no end test
  // of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (AtEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      ++pos_;
  }

  // Dispatches on the first character; anything unrecognized falls to Number, which refuses it.
  // Array and Object start after their opening bracket, already taken here.
  std::optional<JsonValue> Value() {
    SkipSpace();
    JsonValue value;
    if (TakeWord("null")) return value;
    if (TakeWord("true") || TakeWord("false")) {
      value.kind = JsonValue::Kind::kBool;
      return value;
    }
    if (Peek() == '"') {
      auto text = String();
      if (!text) return std::nullopt;
      value.kind = JsonValue::Kind::kString;
      value.text = std::move(*text);
      return value;
    }
    if (Take('[')) return Array();
    if (Take('{')) return Object();
    return Number();
  }

  std::optional<JsonValue> Array() {
    JsonValue value;
    value.kind = JsonValue::Kind::kArray;
    SkipSpace();
    if (Take(']')) return value;
    // A comma commits to another item, so "[1,]" fails when Value meets the bracket.
    do {
      auto item = Value();
      if (!item) return std::nullopt;
      value.items.push_back(std::move(*item));
      SkipSpace();
    } while (Take(','));
    if (!Take(']')) return std::nullopt;
    return value;
  }

  std::optional<JsonValue> Object() {
    JsonValue value;
    value.kind = JsonValue::Kind::kObject;
    SkipSpace();
    if (Take('}')) return value;
    do {
      SkipSpace();
      auto name = String();
      SkipSpace();
      if (!name || !Take(':')) return std::nullopt;
      auto member = Value();
      if (!member) return std::nullopt;
      // Both lists grow together, and only after the member has parsed, which keeps names[i]
      // paired with items[i]. Repeated names stay as separate entries.
      value.names.push_back(std::move(*name));
      value.items.push_back(std::move(*member));
      SkipSpace();
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return value;
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  std::optional<JsonValue> Number() {
    const size_t start = pos_;
    Take('-');
    // A leading zero ends the integer part: "01" yields 0 and leaves the 1, which no caller
    // accepts as a separator or an end.
    if (!Take('0')) {
      if (Digits() == 0) return std::nullopt;
    }
    if (Take('.') && Digits() == 0) return std::nullopt;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (Digits() == 0) return std::nullopt;
    }
    JsonValue value;
    value.kind = JsonValue::Kind::kNumber;
    // Keeps the spelling, so "1.50" and "1.5" remain different to a caller comparing text.
    value.text = std::string(text_.substr(start, pos_ - start));
    return value;
  }

  size_t Digits() {
    size_t n = 0;
    while (Peek() >= '0' && Peek() <= '9') ++pos_, ++n;
    return n;
  }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string bytes;
    while (!AtEnd()) {
      const char c = text_[pos_++];
      if (c == '"') return bytes;
      // Without the cast, bytes from 80h up would be negative where char is signed, and be refused
      // as control characters.
      if (static_cast<uint8_t>(c) < kFirstPrintable) return std::nullopt;
      if (c != '\\') {
        bytes += c;
        continue;
      }
      auto escaped = Escape();
      if (!escaped) return std::nullopt;
      bytes += *escaped;
    }
    return std::nullopt;
  }

  std::optional<char> Escape() {
    if (AtEnd()) return std::nullopt;
    switch (text_[pos_++]) {
      case '"':
        return '"';
      case '\\':
        return '\\';
      case '/':
        return '/';
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      case 'u':
        return CodePoint();
      default:
        return std::nullopt;
    }
  }

  std::optional<char> CodePoint() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(Peek(), true);
      if (AtEnd() || digit < 0) return std::nullopt;
      ++pos_;
      // Most significant digit first: 00e9 becomes 0, 0, Eh, then E9h, returned as one byte.
      code = code << 4 | static_cast<unsigned>(digit);
    }
    if (code >= kLatin1End) return std::nullopt;
    return static_cast<char>(code);
  }

  std::string_view text_;
  // Never exceeds text_.size(), because every advance follows a match or an end test; substr in
  // TakeWord would throw beyond it.
  size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text) {
  return JsonReader(text).Document();
}

std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
  // Starts with one empty field, so an empty line gives one field and "a," gives two.
  std::vector<std::string> fields(1);
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i++];
    if (c == '\r' || c == '\n') return std::nullopt;
    if (c == ',') {
      fields.emplace_back();
    } else if (c != '"') {
      fields.back() += c;
    } else {
      // A quoted field: only at its start, its quotes doubled, a comma or the end after it.
      if (!fields.back().empty()) return std::nullopt;
      for (;;) {
        if (i == line.size()) return std::nullopt;
        const char q = line[i++];
        // A doubled quote must be tested before a closing one: "a""b" in quotes yields a"b.
        if (q == '"' && i < line.size() && line[i] == '"') {
          fields.back() += '"';
          ++i;
        } else if (q == '"') {
          break;
        } else {
          fields.back() += q;
        }
      }
      if (i < line.size() && line[i] != ',') return std::nullopt;
    }
  }
  return fields;
}

std::optional<std::string> DecodePrintable(std::string_view shown) {
  std::string bytes;
  for (size_t i = 0; i < shown.size(); ++i) {
    // Tests the shown character, not the decoded byte, so \x3D is accepted for '=' although that
    // is printable itself.
    if (!IsPrintable(shown[i])) return std::nullopt;
    if (shown[i] != '\\') {
      bytes += shown[i];
    } else if (i + 1 < shown.size() && shown[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < shown.size() && shown[i + 1] == 'x' && HexDigit(shown[i + 2], false) >= 0 &&
               HexDigit(shown[i + 3], false) >= 0) {
      bytes +=
          static_cast<char>(HexDigit(shown[i + 2], false) << 4 | HexDigit(shown[i + 3], false));
      // Together with the loop's own step this passes all four characters; \x1B gives 1 << 4 | 11,
      // which is 27.
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace fuzz
