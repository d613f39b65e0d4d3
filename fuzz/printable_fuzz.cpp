// The escaping that makes received bytes and device names safe for a terminal: whatever the
// input, every byte shown is printable ASCII and the shown text stands for the input exactly.
#include <string>
#include <string_view>

#include "finding.h"
#include "record/printable.h"
#include "text_checks.h"

namespace {

// The printable form with each doubled backslash single again: a backslash in it is either
// one of a pair or the start of \xNN.
std::string Undoubled(std::string_view shown) {
  std::string text;
  for (size_t i = 0; i < shown.size(); ++i) {
    text += shown[i];
    if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\') ++i;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string shown = record::Printable(bytes);
  const auto decoded = fuzz::DecodePrintable(shown);
  if (!decoded) fuzz::Finding("Printable wrote what is not its escaped form: " + shown);
  if (*decoded != bytes) fuzz::Finding("Printable's text stands for other bytes: " + shown);
  // A Windows device name keeps its backslashes single (\\.\COM5), and is otherwise the same.
  const std::string name = record::PrintableWindowsName(bytes);
  if (name != Undoubled(shown)) fuzz::Finding("PrintableWindowsName differs: " + shown);
  return 0;
}
