// File times: FILETIME (100-nanosecond intervals since 1601-01-01 UTC), SYSTEMTIME, the
// conversions between them, local time and the DOS date-time of the run-time library, and
// reading and setting the times of an open file. Local time follows the host's time zone with
// the offset in force at the instant converted (so summer and winter times both come out
// right), where the system's FileTimeToLocalFileTime would apply today's offset; on Windows
// the offset comes from the system's rules for the year of the instant. The conversions are
// the library's own on both systems.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

using WORD = uint16_t;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;  // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

inline uint64_t FileTimeValue(const FILETIME& Ft) noexcept {
  return (uint64_t{Ft.dwHighDateTime} << 32) | Ft.dwLowDateTime;
}
inline FILETIME MakeFileTime(uint64_t Value) noexcept {
  return FILETIME{static_cast<DWORD>(Value), static_cast<DWORD>(Value >> 32)};
}

// A Unix time (seconds and nanoseconds since 1970 UTC) as a FILETIME; times before 1601 give 0.
FILETIME UnixToFileTime(int64_t Seconds, int64_t Nanoseconds) noexcept;

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime);
// Years 1601 to 30827; FALSE with ERROR_INVALID_PARAMETER outside them or for an invalid
// field.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// DOS date-time: date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 | minute <<
// 5 | second / 2. Years 1980 to 2107; FALSE with ERROR_INVALID_PARAMETER outside them.
BOOL FileTimeToDosDateTime(const FILETIME* lpFileTime, WORD* lpFatDate, WORD* lpFatTime);
BOOL DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, FILETIME* lpFileTime);

// Times of an open file (a file handle of files.h); each pointer is optional. SetFileTime
// needs write access. On Windows these are the system's calls; a Linux host cannot set a
// creation time, which it ignores.
BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime,
                 FILETIME* lpLastWriteTime);
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

}  // namespace zuv::win
