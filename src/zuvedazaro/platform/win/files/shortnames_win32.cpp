#include <string>
#include <vector>

#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/files/paths_win32.h"
#include "zuvedazaro/platform/win/files/shortnames.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// The file system's own short names; the result is measured in bytes of the ANSI code page.
// Wine makes its own form of alias (four characters, "~" and three of a hash: LONG~5R1.TXT) and
// reports a missing folder on the way as ERROR_FILE_NOT_FOUND.
namespace zuv::win {

DWORD GetShortPathNameA(const char* lpszLongPath, char* lpszShortPath, DWORD cchBuffer) {
  if (lpszLongPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring wide = WideName(lpszLongPath);
  std::vector<wchar_t> buffer(wide.size() + 1);
  for (;;) {
    const DWORD n =
        ::GetShortPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return 0;
    if (n < buffer.size()) {
      SetLastError(ERROR_SUCCESS);
      return CopyNameOut(NarrowName(std::wstring_view(buffer.data(), n)), cchBuffer, lpszShortPath);
    }
    buffer.resize(n);  // the size needed, with the NUL
  }
}

DWORD GetLongPathNameA(const char* lpszShortPath, char* lpszLongPath, DWORD cchBuffer) {
  if (lpszShortPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring wide = WideName(lpszShortPath);
  std::vector<wchar_t> buffer(wide.size() + 1);
  for (;;) {
    const DWORD n =
        ::GetLongPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return 0;
    if (n < buffer.size()) {
      SetLastError(ERROR_SUCCESS);
      return CopyNameOut(NarrowName(std::wstring_view(buffer.data(), n)), cchBuffer, lpszLongPath);
    }
    buffer.resize(n);
  }
}

}  // namespace zuv::win
