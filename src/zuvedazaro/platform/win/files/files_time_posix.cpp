/*
 * Serves the FILETIME calls from POSIX file status. Reading goes from fstat through HostFileTimes,
 * which turns host seconds and nanoseconds into FILETIMEs; writing goes back through
 * FileTimeToUnix into futimens. Both calls first turn the handle into a FileObject and work on its
 * descriptor.
 */
#include "zuvedazaro/platform/win/files/files_time_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "zuvedazaro/platform/win/files/files_posix.h"
#include "zuvedazaro/platform/win/files/files_time_host.h"

namespace zuv::win {

// tm_gmtoff already counts seconds east of UTC with summer time included. An instant localtime_r
// cannot convert gets offset 0, that is UTC.
int64_t HostUtcOffset(int64_t Seconds) noexcept {
  const time_t t = static_cast<time_t>(Seconds);
  tm local{};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

timespec FileTimeToUnix(const FILETIME& Ft) noexcept {
  // Clearing the top bit keeps the value non-negative as int64_t, so the subtraction below cannot
  // overflow.
  const int64_t ticks = static_cast<int64_t>(FileTimeValue(Ft) & 0x7FFFFFFFFFFFFFFFULL);
  const int64_t rel = ticks - kUnixEpoch;
  int64_t sec = rel / kTicksPerSecond;
  int64_t rem = rel % kTicksPerSecond;
  // Division truncates toward zero, but tv_nsec must lie in 0..999999999. Five ticks before 1970
  // give rel -5, sec 0, rem -5; the adjustment makes that sec -1 and rem 9999995, so tv_nsec is
  // 999999500.
  if (rem < 0) {
    rem += kTicksPerSecond;
    --sec;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rem * 100);
  return ts;
}

void HostFileTimes(int Dirfd, const char* Path, const struct stat& St, FILETIME& Creation,
                   FILETIME& Access, FILETIME& Write) {
  Access = UnixToFileTime(St.st_atim.tv_sec, St.st_atim.tv_nsec);
  Write = UnixToFileTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec);
  struct statx sx {};
  // An empty Path means Dirfd itself, which statx accepts only with AT_EMPTY_PATH. A null Path
  // skips statx and takes the fallback below.
  const int flags = AT_STATX_DONT_SYNC | (Path != nullptr && Path[0] == '\0' ? AT_EMPTY_PATH : 0);
  // statx can succeed without a birth time, so the returned mask decides, not the return value
  // alone.
  if (Path != nullptr && ::statx(Dirfd, Path, flags, STATX_BTIME, &sx) == 0 &&
      (sx.stx_mask & STATX_BTIME) != 0) {
    Creation = UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return;
  }
  const timespec& earlier =
      (St.st_ctim.tv_sec < St.st_mtim.tv_sec ||
       (St.st_ctim.tv_sec == St.st_mtim.tv_sec && St.st_ctim.tv_nsec < St.st_mtim.tv_nsec))
          ? St.st_ctim
          : St.st_mtim;
  Creation = UnixToFileTime(earlier.tv_sec, earlier.tv_nsec);
}

BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime,
                 FILETIME* lpLastWriteTime) {
  const auto file = LookupHandleAs<FileObject>(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (::fstat(file->Fd(), &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  FILETIME creation;
  FILETIME access;
  FILETIME write;
  // The empty path makes HostFileTimes ask for the birth time of the open descriptor, so a rename
  // in between does not matter.
  HostFileTimes(file->Fd(), "", st, creation, access, write);
  if (lpCreationTime != nullptr) *lpCreationTime = creation;
  if (lpLastAccessTime != nullptr) *lpLastAccessTime = access;
  if (lpLastWriteTime != nullptr) *lpLastWriteTime = write;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* /*lpCreationTime*/, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  const auto file = LookupHandleAs<FileObject>(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  timespec times[2];
  // UTIME_OMIT makes futimens leave that timestamp as it is, so a null argument changes nothing. A
  // creation time passed in has no effect: futimens carries access and modification times only.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (lpLastAccessTime != nullptr) times[0] = FileTimeToUnix(*lpLastAccessTime);
  if (lpLastWriteTime != nullptr) times[1] = FileTimeToUnix(*lpLastWriteTime);
  if (::futimens(file->Fd(), times) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win
