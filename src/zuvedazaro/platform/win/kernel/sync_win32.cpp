#include "zuvedazaro/platform/win/kernel/sync.h"

#include "zuvedazaro/platform/locale/codepage.h"

// The system's API last: its macros must not reach the library's headers.
#include "zuvedazaro/platform/win/host/win32_api.h"

// Mutexes on Windows are the system's: names go to the W calls in UTF-16 (from the library's
// ANSI code page), and ownership, re-entry, abandonment and the errors are the system's own.
namespace zuv::win {

namespace {

::HANDLE Sys(HANDLE Handle) { return reinterpret_cast<::HANDLE>(Handle); }

std::wstring WideName(const char* Name) {
  const rtl::WideString wide = locale::MultiByteToWide(locale::CP_ACP, Name);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

HANDLE CreateMutexA(void* lpMutexAttributes, BOOL bInitialOwner, const char* lpName) {
  const bool named = lpName != nullptr && lpName[0] != '\0';
  const std::wstring name = named ? WideName(lpName) : std::wstring();
  ::HANDLE handle = ::CreateMutexW(static_cast<::LPSECURITY_ATTRIBUTES>(lpMutexAttributes),
                                   bInitialOwner, named ? name.c_str() : nullptr);
  if (handle == nullptr) return 0;
  const DWORD created = ::GetLastError();
  // The system leaves an existing mutex unowned whatever bInitialOwner says; the library's
  // promise is the same on both systems: the caller owns it on return.
  if (created == ERROR_ALREADY_EXISTS && bInitialOwner) {
    ::WaitForSingleObject(handle, INFINITE);
    ::SetLastError(ERROR_ALREADY_EXISTS);
  }
  return reinterpret_cast<HANDLE>(handle);
}

HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, const char* lpName) {
  if (lpName == nullptr || lpName[0] == '\0') {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring name = WideName(lpName);
  ::HANDLE handle = ::OpenMutexW(dwDesiredAccess, bInheritHandle, name.c_str());
  if (handle == nullptr) return 0;
  ::SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(handle);
}

BOOL ReleaseMutex(HANDLE hMutex) { return ::ReleaseMutex(Sys(hMutex)); }

DWORD WaitForMutex(HANDLE hMutex, DWORD dwMilliseconds) {
  return ::WaitForSingleObject(Sys(hMutex), dwMilliseconds);
}

}  // namespace zuv::win
