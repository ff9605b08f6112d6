#include "zuvedazaro/system/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_system.h"

namespace zuv::kelfunction {
namespace {

namespace fs = std::filesystem;

const std::regex kGuid("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");

TEST(Folders, WindowsAndSystemFoldersEndWithABackslash) {
  zuv::test::TempDrive drive;
  EXPECT_EQ(GetWindowsPath(), "C:\\windows\\");
  EXPECT_EQ(GetWindowsSysPath(), "C:\\windows\\system32\\");
}

TEST(Folders, TempPathIsTheHostTemporaryFolder) {
  const char* tmp = std::getenv("TMPDIR");
  ASSERT_NE(tmp, nullptr);
  const AnsiString temp = GetWindowsTempPath();
  EXPECT_EQ(temp, win::HostToWinPath(tmp) + "\\");
  EXPECT_TRUE(rtl::DirectoryExists(temp));
  EXPECT_EQ(temp.find('\0'), AnsiString::npos);
}

TEST(Folders, TempPathOffEveryDriveFallsBackToTheWindowsFolder) {
  zuv::test::TempDrive drive('C', "Z=");  // the host root is no longer a drive
  EXPECT_EQ(GetWindowsTempPath(), "C:\\windows\\");
}

TEST(Guids, CreateNewGUIDIsFreshAndUpperCase) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const AnsiString guid = CreateNewGUID();
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_TRUE(std::regex_match(guid, kGuid)) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Guids, TempFileJoinsTheFolderAGuidAndTheExtension) {
  const AnsiString temp = GetWindowsTempPath();
  for (const char* ext : {".tmp", "", "x", ".TAR.GZ"}) {
    const AnsiString name = TempFile(ext);
    ASSERT_EQ(name.compare(0, temp.size(), temp), 0) << name;
    const AnsiString rest = name.substr(temp.size());
    ASSERT_EQ(rest.size(), 38 + std::string(ext).size()) << name;
    EXPECT_TRUE(std::regex_match(rest.substr(0, 38), kGuid)) << name;
    EXPECT_EQ(rest.substr(38), ext);
    EXPECT_FALSE(rtl::FileExists(name)) << "nothing is created";
  }
  EXPECT_NE(TempFile(".tmp"), TempFile(".tmp"));
}

// The Win32 buffer conventions the folder helpers build on.
TEST(Folders, SystemCallsReportTheSizeTheyNeed) {
  const win::DWORD need = win::GetTempPathA(0, nullptr);
  ASSERT_GT(need, 1u);
  std::string buffer(need, 'x');
  EXPECT_EQ(win::GetTempPathA(need - 1, buffer.data()), need) << "one byte short";
  EXPECT_EQ(win::GetTempPathA(need, buffer.data()), need - 1);
  EXPECT_EQ(buffer.substr(0, need - 1), GetWindowsTempPath());
  EXPECT_EQ(buffer[need - 1], '\0');
  EXPECT_EQ(win::GetWindowsDirectoryA(nullptr, 0), 11u);  // "C:\windows" and the NUL
  EXPECT_EQ(win::GetSystemDirectoryA(nullptr, 0), 20u);
}

TEST(Folders, ModuleFileNameIsCutToTheBuffer) {
  char full[4096];
  const win::DWORD n = win::GetModuleFileNameA(0, full, sizeof full);
  ASSERT_GT(n, 4u);
  EXPECT_TRUE(rtl::FileExists(std::string(full, n)));
  char small[4];
  EXPECT_EQ(win::GetModuleFileNameA(0, small, sizeof small), 4u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(full, 3));
  EXPECT_EQ(win::GetModuleFileNameA(1, full, sizeof full), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
}

}  // namespace
}  // namespace zuv::kelfunction
