// Strict readers of what the record writers and the escaping produce, for the fuzzers'
// properties: a JSON text (RFC 8259), one CSV line (RFC 4180) and the \xNN escapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  std::string text;  // a number's text; a string's code points, each below 100h, as bytes
  std::vector<JsonValue> items;    // an array's, or an object's members in order
  std::vector<std::string> names;  // an object's member names, one for each item
};

// The one value that `text` holds, surrounded by whitespace only; none unless the whole text
// is valid JSON. A string holding a code point from 100h up is refused: the records write
// none.
std::optional<JsonValue> ParseJson(std::string_view text);

// The fields of one CSV record without its line end; none for a quote out of place or a line
// end inside it.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line);

// The bytes that the printable form stands for: \\ is a backslash, \xNN (upper-case hex) the
// byte NN, and any other byte itself; none for a backslash that starts neither, or for a
// byte outside 20h to 7Eh.
std::optional<std::string> DecodePrintable(std::string_view shown);

}  // namespace fuzz
