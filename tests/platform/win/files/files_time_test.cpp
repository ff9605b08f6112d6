/*
 * Checks the conversions between a 64-bit count of 100-nanosecond ticks since 1601 and calendar,
 * Unix, DOS and local times, then the reading and setting of times on an open file. MakeFileTime
 * and FileTimeValue carry the count into and out of FILETIME, so expected values are plain integer
 * sums. The file test works on a real temporary file, where times set through a handle are read
 * back through the same handle.
 */
#include "zuvedazaro/platform/win/files/files_time.h"

#include <gtest/gtest.h>

#include "platform/win/files/testfolder.h"
#include "zuvedazaro/platform/win/files/files.h"
// Last: on Windows it brings the system's header, whose macros would clash with the library's.
#include "support/hostsystem.h"

namespace zuv::win {
namespace {

// 12591158400 seconds lie between 1601 and 2000; less the 11644473600 up to 1970, that leaves Unix
// time 946684800, the value used below.
constexpr uint64_t kY2000 = 125911584000000000ULL;  // 2000-01-01 00:00:00 UTC

TEST(FileTimes, SystemTimesAndFileTimesConvertBothWays) {
  const struct {
    // The third field is the day of the week, with Sunday as 0, so 6 marks 2000-01-01 as a
    // Saturday.
    SYSTEMTIME St;
    uint64_t Value;
  } cases[] = {
      {{2000, 1, 6, 1, 0, 0, 0, 0}, kY2000},
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{2024, 2, 4, 29, 23, 59, 59, 999}, 133537247999990000ULL},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.St, &ft)) << c.St.wYear;
    EXPECT_EQ(FileTimeValue(ft), c.Value) << c.St.wYear;
    SYSTEMTIME back;
    // The way back starts from the expected number, not from ft, so two opposite errors cannot
    // cancel out.
    const FILETIME in = MakeFileTime(c.Value);
    ASSERT_TRUE(FileTimeToSystemTime(&in, &back));
    EXPECT_EQ(back.wYear, c.St.wYear);
    EXPECT_EQ(back.wMonth, c.St.wMonth);
    EXPECT_EQ(back.wDay, c.St.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.St.wDayOfWeek);
    EXPECT_EQ(back.wHour, c.St.wHour);
    EXPECT_EQ(back.wMilliseconds, c.St.wMilliseconds);
  }
  EXPECT_EQ(FileTimeValue(UnixToFileTime(946684800, 0)), kY2000);
  // This is one second before the 1601 epoch; the result stops at 0 instead of wrapping to a huge
  // unsigned value.
  EXPECT_EQ(FileTimeValue(UnixToFileTime(-11644473601, 0)), 0u) << "before 1601";

  FILETIME ft;
  for (const SYSTEMTIME bad :
       {SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0},
        SYSTEMTIME{2000, 13, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2000, 1, 0, 1, 24, 0, 0, 0}}) {
    // Clearing the code first keeps the one left by the previous round from satisfying the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(FileTimes, DosDateTimes) {
  const FILETIME y2000 = MakeFileTime(kY2000 + 13 * 10000000ULL);  // 00:00:13
  WORD date = 0;
  WORD time = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&y2000, &date, &time));
  EXPECT_EQ(date, (20 << 9) | (1 << 5) | 1);
  // DOS time has five bits for seconds, so 13 is stored as 13 / 2 = 6 and comes back as 12.
  EXPECT_EQ(time, 6) << "seconds count in twos";
  FILETIME back;
  ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
  EXPECT_EQ(FileTimeValue(back), kY2000 + 12 * 10000000ULL);
  // DOS years count from 1980; 21 * 366 days reach back past that, so no date can be packed.
  const FILETIME early = MakeFileTime(kY2000 - 21ULL * 366 * 86400 * 10000000ULL);  // 1979
  EXPECT_FALSE(FileTimeToDosDateTime(&early, &date, &time));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Local time and back give the instant again, in winter and in summer.
TEST(FileTimes, LocalTimesConvertBothWays) {
  // Adding 182 days gives 2000-07-01, so zones with daylight saving are tried under both offsets.
  for (const uint64_t at : {kY2000, uint64_t{kY2000 + 182ULL * 86400 * 10000000ULL}}) {
    const FILETIME utc = MakeFileTime(at);
    FILETIME local;
    FILETIME again;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
    EXPECT_EQ(FileTimeValue(again), at);
  }
  FILETIME out;
  EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileTimes, TimesOfAnOpenFile) {
  test::TestFolder folder;
  folder.Put("t.bin", "x");
  const HANDLE w = CreateFileA(folder.Name("t.bin").c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  const FILETIME access = MakeFileTime(kY2000 + 1234567);
  const FILETIME write = MakeFileTime(kY2000 + 7654321);
  ASSERT_TRUE(SetFileTime(w, nullptr, &access, &write));
  FILETIME c{};
  FILETIME a{};
  FILETIME m{};
  ASSERT_TRUE(GetFileTime(w, &c, &a, &m));
  EXPECT_EQ(FileTimeValue(a), FileTimeValue(access));
  EXPECT_EQ(FileTimeValue(m), FileTimeValue(write));
  EXPECT_NE(FileTimeValue(c), 0u);
  // Each pointer is optional: only the write time changes.
  const FILETIME later = MakeFileTime(kY2000 + 99990000);
  ASSERT_TRUE(SetFileTime(w, nullptr, nullptr, &later));
  ASSERT_TRUE(GetFileTime(w, nullptr, &a, &m));
  EXPECT_EQ(FileTimeValue(a), FileTimeValue(access));
  EXPECT_EQ(FileTimeValue(m), FileTimeValue(later));
  // The next open shares reading only, which would conflict with this handle's write access if it
  // were still open.
  CloseHandle(w);

  const HANDLE r = CreateFileA(folder.Name("t.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, 0);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  if (test::UnderWine()) {
    // A Wine fault: it sets the times through a handle without the right to write them.
    EXPECT_TRUE(SetFileTime(r, nullptr, nullptr, &write));
    ASSERT_TRUE(GetFileTime(r, nullptr, nullptr, &m));
    EXPECT_EQ(FileTimeValue(m), FileTimeValue(write));
  } else {
    EXPECT_FALSE(SetFileTime(r, nullptr, nullptr, &write)) << "needs write access";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  CloseHandle(r);
  EXPECT_FALSE(GetFileTime(0, &c, &a, &m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace zuv::win
