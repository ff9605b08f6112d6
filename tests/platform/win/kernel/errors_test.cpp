/*
 * Checks the last-error value and the conversions around it. Failing calls leave a code that is
 * kept per thread, host errno values are translated into such codes, and codes are turned into
 * text by two calls that differ in line ending and in how they treat an unknown code. A code has
 * to be read before another call can replace it.
 */
#include "zuvedazaro/platform/win/kernel/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "zuvedazaro/platform/win/kernel/handles.h"

namespace {

using namespace zuv::win;

// Each thread sees its own value. The threads meet through atomics only: on Windows any system
// call between setting and reading may change the last error (TlsGetValue sets it on success).
TEST(LastError, IsKeptPerThread) {
  // Passes the turn: 1 means this thread has set its code, 2 that the other has set its own, 3
  // that this one has read. Both reads follow both writes, so a value shared by the threads would
  // make mine come out as ERROR_FILE_NOT_FOUND.
  std::atomic<int> step{0};
  DWORD seen = 0;
  std::thread other([&] {
    while (step.load() != 1) {
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    step = 2;
    while (step.load() != 3) {
    }
    seen = GetLastError();
  });
  SetLastError(ERROR_ACCESS_DENIED);
  step = 1;
  while (step.load() != 2) {
  }
  const DWORD mine = GetLastError();
  step = 3;
  other.join();
  EXPECT_EQ(mine, ERROR_ACCESS_DENIED);
  EXPECT_EQ(seen, ERROR_FILE_NOT_FOUND);
}

// A failing call leaves its code where GetLastError finds it (on Windows the system's own
// last error, which the library's is).
TEST(LastError, IsWhatAFailedCallLeft) {
  // Cleared first, so the code found below can only come from the failed close.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(0x7ffff0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ErrorFromErrno, MapsTheHostCodes) {
  struct Case {
    int Errno;
    DWORD Code;
  } cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENOSPC, ERROR_DISK_FULL},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {-12345, ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.Errno), c.Code) << c.Errno;
  // EBADF is not in the table above. The call takes its input from errno, and both returns the
  // code and stores it as the last error.
  errno = EBADF;
  EXPECT_EQ(SetLastErrorFromErrno(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SysErrorMessage, GivesTheTextOfEachCodeAndSaysWhenThereIsNone) {
  EXPECT_EQ(SysErrorMessage(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
  EXPECT_EQ(SysErrorMessage(ERROR_SUCCESS), "The operation completed successfully.");
  EXPECT_EQ(SysErrorMessage(ERROR_CANT_RESOLVE_FILENAME),
            "The name of the file cannot be resolved by the system.");
  // An unknown code yields a text with its number, where FormatMessageA fails.
  EXPECT_EQ(SysErrorMessage(99999), "Unknown error (99999)");
}

TEST(FormatMessageA, WritesTheSystemTextOrFailsWithTheReason) {
  char buf[128];
  // The returned length leaves out the terminator but includes the line break.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buf,
                                 sizeof buf, nullptr);
  EXPECT_EQ(std::string(buf, n), "Access is denied.\r\n");
  // With this flag the line break goes: 17 characters instead of 19.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                           ERROR_ACCESS_DENIED, 0, buf, sizeof buf, nullptr),
            17u);
  EXPECT_STREQ(buf, "Access is denied.");
  // Five bytes cannot hold the text, and the call fails instead of cutting it short.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buf, 5,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buf, sizeof buf, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Without a source flag there is nowhere to look the message up.
  EXPECT_EQ(FormatMessageA(0, nullptr, ERROR_ACCESS_DENIED, 0, buf, sizeof buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
