/*
 * Checks the library's record of program starts, kept in the order of the calls. WinExec,
 * ShellExecuteA and CreateProcessA each add an entry when they succeed. The record outlives single
 * calls, so the test clears it before and after.
 */
#include "zuvedazaro/platform/win/process/programstarts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::win {
namespace {

TEST(ProgramStarts, RecordsEachStartWithItsShowStateAndWhetherItWasAwaited) {
  test::TempDrive drive;
  ClearProgramStarts();
  EXPECT_GT(WinExec("cmd /c exit 0", SW_HIDE), 31u);
  EXPECT_GT(ShellExecuteA(0, "open", "cmd", "/c exit 0", nullptr, SW_SHOWNORMAL), 32);
  STARTUPINFOA si;
  // wShowWindow counts only with this flag; the 7 differs from the other two show states.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = 7;
  PROCESS_INFORMATION pi;
  std::string line = "cmd /c exit 3";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  // The handles are closed before the record is read, so the wait and the process id must outlast
  // them.
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // A start that fails is not a start.
  EXPECT_EQ(WinExec("C:\\no\\such.exe", SW_HIDE), ERROR_PATH_NOT_FOUND);

  const auto starts = ProgramStarts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].Api, "WinExec");
  EXPECT_EQ(starts[0].CommandLine, "cmd /c exit 0");
  EXPECT_EQ(starts[0].ShowCmd, SW_HIDE);
  EXPECT_FALSE(starts[0].Waited);
  EXPECT_EQ(starts[1].Api, "ShellExecuteA");
  // Program and parameters are joined with a blank.
  EXPECT_EQ(starts[1].CommandLine, "cmd /c exit 0");
  EXPECT_EQ(starts[1].ShowCmd, SW_SHOWNORMAL);
  EXPECT_EQ(starts[2].Api, "CreateProcessA");
  EXPECT_EQ(starts[2].CommandLine, "cmd /c exit 3");
  EXPECT_EQ(starts[2].ShowCmd, 7);
  EXPECT_TRUE(starts[2].Waited);
  EXPECT_NE(starts[2].ProcessId, 0u);

  ClearProgramStarts();
  EXPECT_TRUE(ProgramStarts().empty());
}

}  // namespace
}  // namespace zuv::win
