#include <windows.h>

#include "platform/windows/com_devices.h"

namespace windows_host {

namespace {

constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kLiteralPrefix = L"\\\\?\\";

std::wstring com1_device;  // from DT510_COM1; empty while the built wiring holds

}  // namespace

std::wstring DeviceFromSetting(std::wstring_view setting) {
  if (setting.starts_with(kDevicePrefix) || setting.starts_with(kLiteralPrefix))
    return std::wstring(setting);
  return std::wstring(kDevicePrefix) + std::wstring(setting);
}

bool WireCom1FromEnvironment(std::string& error) {
  // The first call gives the size with the terminating null, or 0 when the variable is unset;
  // the second the length.
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(kCom1Variable, nullptr, 0);
  if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return true;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(kCom1Variable, value.data(), size));
  if (value.empty()) {
    error = "DT510_COM1 is set but empty: set it to COM1's port (such as COM5) or unset it";
    return false;
  }
  com1_device = DeviceFromSetting(value);
  return true;
}

std::wstring ComDevice(size_t index) {
  if (index == 0 && !com1_device.empty()) return com1_device;
  return BuiltComDevice(index);
}

std::wstring BuiltComDevice(size_t index) {
  return std::wstring(kDevicePrefix) + L"COM" + std::to_wstring(index + 1);
}

bool Com1FromEnvironment() {
  return !com1_device.empty();
}

}  // namespace windows_host
