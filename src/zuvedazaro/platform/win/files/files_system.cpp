/*
 * Formats a GUID as braced text and copies a module name into a caller's buffer, cutting it when
 * it does not fit.
 */
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/files/files_system_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zuv::win {

std::string GuidToString(const GUID& Guid) {
  // 32 digits, 4 hyphens, 2 braces and the NUL take exactly 39 bytes.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Guid.Data1,
                Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3],
                Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
  return text;
}

DWORD ModuleNameOut(const std::string& Name, char* Buffer, DWORD Size) {
  if (Size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The NUL needs room too: a 5-byte name with Size 5 is cut to 4 bytes.
  if (Name.size() >= Size) {
    std::memcpy(Buffer, Name.data(), Size - 1);
    Buffer[Size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return Size;
  }
  std::memcpy(Buffer, Name.data(), Name.size());
  Buffer[Name.size()] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(Name.size());
}

}  // namespace zuv::win
