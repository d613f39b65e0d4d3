/*
 * Settles which device path stands for COM1: the environment's, or else the built one.
 * WireCom1FromEnvironment must run before the other two functions are asked, since they go by the
 * path it stores, and a refusal stores none.
 */
#include <stdlib.h>

#include <string>
#include <string_view>

#include "platform/linux/com_devices.h"
#include "record/printable.h"

namespace linux_host {

namespace {

std::string com1_device;  // from DT510_COM1; empty while the built wiring holds

}  // namespace

bool WireCom1FromEnvironment(std::string& error) {
  const char* value = getenv(kCom1Variable);
  if (value == nullptr) return true;
  const std::string_view path = value;
  if (path.empty()) {
    error = std::string(kCom1Variable) +
            " is set but empty: set it to COM1's device (such as /dev/ttyUSB0) or unset it";
    return false;
  }
  const std::string_view root = Com1EnvironmentRoot();
  // The prefix alone would accept a path that climbs back out of the root, so \"..\" anywhere
  // refuses it, even within a name like a..b.
  if (!root.empty() && (!path.starts_with(root) || path.find("..") != std::string_view::npos)) {
    error = std::string(kCom1Variable) + "=" + record::Printable(value) +
            ": this build of dt510 is for tests and takes only paths under " + std::string(root);
    return false;
  }
  com1_device = path;
  return true;
}

const char* ComDevice(size_t index) {
  if (index == 0 && !com1_device.empty()) return com1_device.c_str();
  return BuiltComDevice(index);
}

bool Com1FromEnvironment() {
  return !com1_device.empty();
}

}  // namespace linux_host
