#include <string>
#include <vector>

#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/files/paths_win32.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// The drives and the current directory of the system; names in the ANSI code page.
namespace zuv::win {

namespace {
// The buffer tried first; a longer name is asked for again with the size the system needs.
constexpr size_t kFirstSize = 260;
}  // namespace

DWORD GetLogicalDrives() { return ::GetLogicalDrives(); }

std::string GetCurrentDir() {
  std::vector<wchar_t> buffer(kFirstSize);
  for (;;) {
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return std::string();
    if (n < buffer.size()) return NarrowName(std::wstring_view(buffer.data(), n));
    buffer.resize(n);  // the size needed, with the NUL
  }
}

BOOL SetCurrentDirectoryA(const char* lpPathName) {
  if (lpPathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ::SetCurrentDirectoryW(WideName(lpPathName).c_str());
}

bool FullPathName(std::string_view Name, std::string& Out) {
  // The parse rules of paths.h for what names nothing; the system would take a name with a NUL
  // only up to it, and Wine's GetFullPathNameW fails on an empty name without any last error.
  if (Name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (Name.find('\0') != std::string_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::wstring wide = WideName(Name);
  std::vector<wchar_t> buffer(kFirstSize);
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return false;
    if (n < buffer.size()) {
      Out = NarrowName(std::wstring_view(buffer.data(), n));
      return true;
    }
    buffer.resize(n);
  }
}

}  // namespace zuv::win
