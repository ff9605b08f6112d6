// The fixed places of the file system and new unique names: the main module's file name,
// the temporary folder, the Windows and system folders, and new GUIDs (CoCreateGuid), which
// temporary file names are made of.
//
// On Windows all of them are the system's. On Linux the Windows folder is C:\windows and the
// system folder C:\windows\system32 (the default C: drive is made with both), the temporary
// folder is the host's TMPDIR (or /tmp) shown as a Windows path (when no drive holds it, the
// Windows folder stands in for it), and GUIDs come from the host's random source.
#pragma once

#include <cstdint>
#include <string>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// The file name of a module as a Windows path: hModule 0 is the running executable (on Linux
// no other module is known: others fail with ERROR_MOD_NOT_FOUND). Copies at most nSize - 1
// bytes and a NUL; a longer name is cut and nSize returned with ERROR_INSUFFICIENT_BUFFER. 0
// with the last error when the executable lies on no drive.
DWORD GetModuleFileNameA(intptr_t hModule, char* lpFilename, DWORD nSize);

// These return the length without NUL, or the size needed with NUL when the buffer is too
// small (or null). The temporary path ends with a backslash; the other two do not.
DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer);
uint32_t GetWindowsDirectoryA(char* lpBuffer, uint32_t uSize);
uint32_t GetSystemDirectoryA(char* lpBuffer, uint32_t uSize);

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
};
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// A new random GUID (version 4, RFC 4122 variant).
HRESULT CoCreateGuid(GUID* pguid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits.
std::string GuidToString(const GUID& Guid);

}  // namespace zuv::win
