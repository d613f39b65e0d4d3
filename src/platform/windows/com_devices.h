// The Windows COM port behind each of the PC's serial ports, COM1 (index 0) to COM4: \\.\COM1
// to \\.\COM4. DT510_COM1 in the environment rewires COM1, as a PC's COM1 is whatever is
// plugged into its connector: a USB adapter is COM5 or above.
#pragma once

#include <string>
#include <string_view>

namespace windows_host {

// The environment variable that names COM1's port.
inline constexpr wchar_t kCom1Variable[] = L"DT510_COM1";

// The device a setting of DT510_COM1 names: "COM7" is \\.\COM7 (the only form that reaches
// ports above COM9); a name that starts with \\.\ or \\?\ stays as it is.
std::wstring DeviceFromSetting(std::wstring_view setting);
// Takes COM1's port from DT510_COM1 when it is set. False, with a one-line reason, when it is
// set but empty.
bool WireCom1FromEnvironment(std::string& error);
// The device wired to COM1 to COM4 now, and the one without DT510_COM1.
std::wstring ComDevice(size_t index);
std::wstring BuiltComDevice(size_t index);
// True when DT510_COM1 decided COM1's port.
bool Com1FromEnvironment();

}  // namespace windows_host
