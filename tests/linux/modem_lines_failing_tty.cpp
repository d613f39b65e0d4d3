// Stands in for ioctl() in a dt510 for tests (linked with -Wl,--wrap=ioctl): on a tty whose
// modem lines cannot be set, TIOCMBIS and TIOCMBIC fail with EIO, as on an adapter that went
// away mid-call. Every other request goes to the kernel.
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCMBIS || request == TIOCMBIC) {
    errno = EIO;
    return -1;
  }
  return __real_ioctl(fd, request, argument);
}
