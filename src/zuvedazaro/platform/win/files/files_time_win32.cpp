/*
 * Serves the same time calls by forwarding to the system functions. The library's FILETIME and the
 * system's are distinct types with the same two halves, so values pass through Sys on the way in
 * and Lib on the way out.
 */
#include "zuvedazaro/platform/win/files/files_time.h"
#include "zuvedazaro/platform/win/files/files_time_host.h"
#include "zuvedazaro/platform/win/files/files_win32.h"

namespace zuv::win {

namespace {

::FILETIME Sys(const FILETIME& Ft) noexcept {
  return ::FILETIME{Ft.dwLowDateTime, Ft.dwHighDateTime};
}
FILETIME Lib(const ::FILETIME& Ft) noexcept {
  return FILETIME{Ft.dwLowDateTime, Ft.dwHighDateTime};
}

}  // namespace

// The system's time-zone rules for the year of the instant (summer or winter time).
int64_t HostUtcOffset(int64_t Seconds) noexcept {
  // Converts the instant to local wall-clock time and back to ticks; the difference is the offset.
  // Two hours east gives 72000000000 ticks, hence 7200. Seconds is whole, so the millisecond
  // resolution of SYSTEMTIME loses nothing.
  const ::FILETIME utc =
      Sys(MakeFileTime(static_cast<uint64_t>(Seconds * kTicksPerSecond + kUnixEpoch)));
  ::SYSTEMTIME u;
  ::SYSTEMTIME l;
  ::FILETIME local;
  if (!::FileTimeToSystemTime(&utc, &u) || !::SystemTimeToTzSpecificLocalTime(nullptr, &u, &l) ||
      !::SystemTimeToFileTime(&l, &local)) {
    // A failed conversion counts as UTC.
    return 0;
  }
  const auto diff = static_cast<int64_t>(FileTimeValue(Lib(local))) -
                    static_cast<int64_t>(FileTimeValue(Lib(utc)));
  return diff / kTicksPerSecond;
}

BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime,
                 FILETIME* lpLastWriteTime) {
  ::FILETIME creation{};
  ::FILETIME access{};
  ::FILETIME write{};
  // The system fills local copies, so on failure the caller's outputs stay untouched.
  if (!::GetFileTime(SysHandle(hFile), &creation, &access, &write)) return FALSE;
  if (lpCreationTime != nullptr) *lpCreationTime = Lib(creation);
  if (lpLastAccessTime != nullptr) *lpLastAccessTime = Lib(access);
  if (lpLastWriteTime != nullptr) *lpLastWriteTime = Lib(write);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  ::FILETIME creation{};
  ::FILETIME access{};
  ::FILETIME write{};
  if (lpCreationTime != nullptr) creation = Sys(*lpCreationTime);
  if (lpLastAccessTime != nullptr) access = Sys(*lpLastAccessTime);
  if (lpLastWriteTime != nullptr) write = Sys(*lpLastWriteTime);
  // Null is passed on as null, which tells the system to leave that time unchanged; a zeroed
  // structure would not express an omitted argument.
  if (!::SetFileTime(SysHandle(hFile), lpCreationTime != nullptr ? &creation : nullptr,
                     lpLastAccessTime != nullptr ? &access : nullptr,
                     lpLastWriteTime != nullptr ? &write : nullptr)) {
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win
