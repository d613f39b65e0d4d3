// Win32 error codes in words, for the one line that names a port and its failure.
#pragma once

#include <windows.h>

#include <string>

namespace windows_host {

// The system's message for `error`, without its trailing period and line end.
std::string ErrorText(DWORD error);
// Why CreateFileW could not open a COM port.
std::string OpenFailure(DWORD error);
// UTF-8, for messages on stderr.
std::string Narrow(const std::wstring& text);

}  // namespace windows_host
