#include "zuvedazaro/platform/win/files/drives.h"

#include <cstring>
#include <string>

// What both hosts share: the Win32 buffer forms over GetCurrentDir and FullPathName.
namespace zuv::win {

// Copies Text into a caller's buffer with the Win32 size convention.
static DWORD CopyOut(const std::string& Text, DWORD nBufferLength, char* lpBuffer) {
  const auto len = static_cast<DWORD>(Text.size());
  if (lpBuffer == nullptr || nBufferLength <= len) return len + 1;
  std::memcpy(lpBuffer, Text.data(), len);
  lpBuffer[len] = '\0';
  return len;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, char* lpBuffer) {
  const std::string current = GetCurrentDir();
  if (current.empty()) return 0;  // the system could not tell (its last error is set)
  return CopyOut(current, nBufferLength, lpBuffer);
}

DWORD GetFullPathNameA(const char* lpFileName, DWORD nBufferLength, char* lpBuffer,
                       char** lpFilePart) {
  if (lpFilePart != nullptr) *lpFilePart = nullptr;
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full;
  if (!FullPathName(lpFileName, full)) return 0;
  const DWORD n = CopyOut(full, nBufferLength, lpBuffer);
  if (n == full.size() && lpFilePart != nullptr && !full.empty() && full.back() != '\\') {
    const size_t slash = full.rfind('\\');
    *lpFilePart = lpBuffer + (slash == std::string::npos ? 0 : slash + 1);
  }
  return n;
}

}  // namespace zuv::win
