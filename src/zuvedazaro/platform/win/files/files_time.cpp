/*
 * Converts file times to and from calendar fields, local time and DOS date words. The common form
 * is a signed 64-bit count of 100-nanosecond ticks, which kUnixEpoch shifts to and from Unix time
 * for the host's offset lookup and the calendar functions. The DOS conversions run through the
 * SYSTEMTIME ones and rely on their checks. A refused conversion goes through Invalid and leaves
 * the caller's output unwritten.
 */
#include "zuvedazaro/platform/win/files/files_time.h"

#include "zuvedazaro/platform/win/files/files_time_host.h"
#include "zuvedazaro/platform/win/system/calendar.h"

namespace zuv::win {

namespace {

BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// M must be 1 to 12, as it indexes the table. 1900 gives February 28 days, 2000 gives it 29.
unsigned DaysInMonth(int64_t Y, unsigned M) noexcept {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
  return M == 2 && leap ? 29 : kDays[M - 1];
}

}  // namespace

FILETIME UnixToFileTime(int64_t Seconds, int64_t Nanoseconds) noexcept {
  const int64_t ticks = Seconds * kTicksPerSecond + Nanoseconds / 100 + kUnixEpoch;
  return ticks < 0 ? FILETIME{} : MakeFileTime(static_cast<uint64_t>(ticks));
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
  if (lpFileTime == nullptr || lpLocalFileTime == nullptr) return Invalid();
  const auto ticks = static_cast<int64_t>(FileTimeValue(*lpFileTime));
  // A value with its top bit set turns negative in the cast and is refused here.
  if (ticks < 0) return Invalid();
  const int64_t offset = HostUtcOffset((ticks - kUnixEpoch) / kTicksPerSecond);
  const int64_t local = ticks + offset * kTicksPerSecond;
  if (local < 0) return Invalid();
  *lpLocalFileTime = MakeFileTime(static_cast<uint64_t>(local));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime) {
  if (lpFileTime == nullptr || lpLocalFileTime == nullptr) return Invalid();
  const auto ticks = static_cast<int64_t>(FileTimeValue(*lpLocalFileTime));
  if (ticks < 0) return Invalid();
  // The offset at the local time read as UTC, corrected once for a change of offset between.
  const int64_t seconds = (ticks - kUnixEpoch) / kTicksPerSecond;
  int64_t offset = HostUtcOffset(seconds);
  // Example: the offset goes from +1 to +2 hours at 01:00 UTC. Local 01:30 read as UTC falls after
  // the change and gives +2; looking again at 23:30 UTC gives +1, so the result is 00:30 UTC.
  offset = HostUtcOffset(seconds - offset);
  const int64_t utc = ticks - offset * kTicksPerSecond;
  if (utc < 0) return Invalid();
  *lpFileTime = MakeFileTime(static_cast<uint64_t>(utc));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
  if (lpFileTime == nullptr || lpSystemTime == nullptr) return Invalid();
  const uint64_t ticks = FileTimeValue(*lpFileTime);
  if (ticks > 0x7FFFFFFFFFFFFFFFULL) return Invalid();
  const auto rel = static_cast<int64_t>(ticks) - kUnixEpoch;
  int64_t seconds = rel / kTicksPerSecond;
  int64_t rem = rel % kTicksPerSecond;
  // Division truncates toward zero, so times before 1970 need rounding down. Half a second before
  // 1970 gives seconds 0 and rem -5000000, corrected to -1 and 5000000; the day step below then
  // makes it day -1, 23:59:59.
  if (rem < 0) {
    rem += kTicksPerSecond;
    --seconds;
  }
  int64_t days = seconds / 86400;
  int64_t secOfDay = seconds % 86400;
  if (secOfDay < 0) {
    secOfDay += 86400;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  // Checked before the first field is written, and before the year is narrowed to 16 bits.
  if (date.Year > 30827) return Invalid();
  lpSystemTime->wYear = static_cast<WORD>(date.Year);
  lpSystemTime->wMonth = static_cast<WORD>(date.Month);
  lpSystemTime->wDay = static_cast<WORD>(date.Day);
  // 1970-01-01 was a Thursday.
  lpSystemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);
  lpSystemTime->wHour = static_cast<WORD>(secOfDay / 3600);
  lpSystemTime->wMinute = static_cast<WORD>(secOfDay / 60 % 60);
  lpSystemTime->wSecond = static_cast<WORD>(secOfDay % 60);
  // A millisecond is 10000 ticks; the remainder below that is dropped, so a round trip can lose up
  // to 9999 ticks.
  lpSystemTime->wMilliseconds = static_cast<WORD>(rem / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime) {
  if (lpSystemTime == nullptr || lpFileTime == nullptr) return Invalid();
  const SYSTEMTIME& s = *lpSystemTime;
  // The month test must stand before DaysInMonth, which the short-circuit then never calls with a
  // bad index. wDayOfWeek is not looked at.
  if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1 ||
      s.wDay > DaysInMonth(s.wYear, s.wMonth) || s.wHour > 23 || s.wMinute > 59 || s.wSecond > 59 ||
      s.wMilliseconds > 999) {
    return Invalid();
  }
  const int64_t days = DaysFromCivil(s.wYear, s.wMonth, s.wDay);
  const int64_t seconds = days * 86400 + s.wHour * 3600 + s.wMinute * 60 + s.wSecond;
  const int64_t ticks = seconds * kTicksPerSecond + int64_t{s.wMilliseconds} * 10000 + kUnixEpoch;
  *lpFileTime = MakeFileTime(static_cast<uint64_t>(ticks));
  return TRUE;
}

// The year has seven bits, hence 1980 to 2107. 2024-03-15 13:45:31 packs to 0x586F and 0x6DAF; the
// halved second comes back as 30.
BOOL FileTimeToDosDateTime(const FILETIME* lpFileTime, WORD* lpFatDate, WORD* lpFatTime) {
  SYSTEMTIME st;
  if (lpFatDate == nullptr || lpFatTime == nullptr || !FileTimeToSystemTime(lpFileTime, &st) ||
      st.wYear < 1980 || st.wYear > 2107) {
    return Invalid();
  }
  *lpFatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *lpFatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

// Only unpacks the bits; SystemTimeToFileTime refuses what they can hold but a date cannot, such
// as month 0 from a zero date word or second 62 from 31 * 2.
BOOL DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, FILETIME* lpFileTime) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(1980 + (wFatDate >> 9));
  st.wMonth = static_cast<WORD>((wFatDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(wFatDate & 0x1F);
  st.wHour = static_cast<WORD>(wFatTime >> 11);
  st.wMinute = static_cast<WORD>((wFatTime >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((wFatTime & 0x1F) * 2);
  return SystemTimeToFileTime(&st, lpFileTime);
}

}  // namespace zuv::win
