// The group file reader on any text: the input is a gid (up to its first NUL) and a group
// file. The name it returns must be, byte for byte, the name field of the first line whose
// name is not empty and whose third field is that gid, found here by splitting the text apart
// another way, or empty when no line is such; and it must lie inside the file's text. Reads
// past the text are AddressSanitizer's to catch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "linux_io/device_access.h"

namespace {

// The fields of `line` between its colons.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ':') {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

std::string_view Expected(std::string_view groups, std::string_view gid) {
  size_t start = 0;
  for (size_t i = 0; i <= groups.size(); ++i) {
    if (i < groups.size() && groups[i] != '\n') continue;
    const std::vector<std::string_view> fields = Fields(groups.substr(start, i - start));
    start = i + 1;
    if (fields.size() >= 3 && !fields[0].empty() && fields[2] == gid) return fields[0];
  }
  return {};
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "group file fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(text, '\0', size);
  const size_t gid_size =
      nul == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(nul) - text);
  const std::string_view gid(text, gid_size);
  const std::string_view groups = nul == nullptr
                                      ? std::string_view(text, size)
                                      : std::string_view(text + gid_size + 1, size - gid_size - 1);
  const std::string_view name = linux_io::GroupNameIn(groups, gid);
  if (name != Expected(groups, gid)) Fail("not the first matching line's name");
  if (!name.empty() &&
      (name.data() < groups.data() || name.data() + name.size() > groups.data() + groups.size()))
    Fail("a name from outside the text");
  return 0;
}
