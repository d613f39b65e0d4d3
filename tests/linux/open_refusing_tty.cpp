// Stands in for open() in a dt510 for tests (linked with -Wl,--wrap=open): a device in the
// folder DT510_REFUSING_DIR whose name is an errno number fails to open with that errno, as a
// node without its port, a held device or a closed one does; the group file is
// DT510_REFUSING_GROUP_FILE. Every other path opens as usual.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>

#include <string_view>

extern "C" int __real_open(const char* path, int flags, ...);

extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const std::string_view name = path;
  const std::string_view folder = DT510_REFUSING_DIR "/";
  if (name == "/etc/group") return __real_open(DT510_REFUSING_GROUP_FILE, flags, mode);
  if (name.starts_with(folder)) {
    errno = atoi(path + folder.size());
    return -1;
  }
  return __real_open(path, flags, mode);
}
