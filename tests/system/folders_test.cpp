/*
 * Checks the functions that return the Windows, temporary and user folders, and those that make
 * GUIDs and temporary file names. A folder is expected to end with one backslash, or to be empty
 * when there is none, so that a file name can be appended directly. The user folder tests point
 * HOME and the XDG settings into the sandbox and then edit the Shell Folders key to steer the
 * results.
 */
#include "zuvedazaro/system/folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/shell/shell.h"

#ifndef _WIN32
#include <stdlib.h>

#include "support/hostprogram.h"
#endif

namespace zuv::kelfunction {
namespace {

namespace fs = std::filesystem;

// The third group starts with 4, the version of a random GUID, and the fourth with 8, 9, A or B,
// whose top bits 10 mark the standard variant. Lower-case digits do not match.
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
#ifdef _WIN32
  EXPECT_EQ(temp, std::string(tmp) + "\\");  // the sandbox's Windows name already
#else
  EXPECT_EQ(temp, win::HostToWinPath(tmp) + "\\");
#endif
  EXPECT_TRUE(rtl::DirectoryExists(temp));
  // A NUL in the result would mean that the buffer's terminator was counted as part of the path.
  EXPECT_EQ(temp.find('\0'), AnsiString::npos);
}

#ifndef _WIN32
// Linux (host): a drive map without the host root.
TEST(Folders, TempPathOffEveryDriveFallsBackToTheWindowsFolder) {
  zuv::test::TempDrive drive('C', "Z=");  // the host root is no longer a drive
  EXPECT_EQ(GetWindowsTempPath(), "C:\\windows\\");
}
#endif  // _WIN32

TEST(Guids, CreateNewGUIDIsFreshAndUpperCase) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const AnsiString guid = CreateNewGUID();
    // 32 digits, 4 hyphens and 2 braces make 38 characters.
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_TRUE(std::regex_match(guid, kGuid)) << guid;
    seen.insert(guid);
  }
  // A repeated GUID would be stored once and leave the set smaller than 200.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Guids, TempFileJoinsTheFolderAGuidAndTheExtension) {
  const AnsiString temp = GetWindowsTempPath();
  // The extension is appended exactly as given: "x" gets no dot, and ".TAR.GZ" keeps its case.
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
  // A size query answers with the room needed including the NUL, while a successful call answers
  // with the length without it. For a path of 8 characters that is 9 against 8.
  const win::DWORD need = win::GetTempPathA(0, nullptr);
  ASSERT_GT(need, 1u);
  std::string buffer(need, 'x');
  // A buffer that is too small gives the needed size again, so a result not below the buffer size
  // means failure.
  EXPECT_EQ(win::GetTempPathA(need - 1, buffer.data()), need) << "one byte short";
  EXPECT_EQ(win::GetTempPathA(need, buffer.data()), need - 1);
  EXPECT_EQ(buffer.substr(0, need - 1), GetWindowsTempPath());
  EXPECT_EQ(buffer[need - 1], '\0');
  EXPECT_EQ(win::GetWindowsDirectoryA(nullptr, 0), 11u);  // "C:\windows" and the NUL
  // "C:\windows\system32" has 19 characters, plus the NUL.
  EXPECT_EQ(win::GetSystemDirectoryA(nullptr, 0), 20u);
}

TEST(Folders, ModuleFileNameIsCutToTheBuffer) {
  char full[4096];
  const win::DWORD n = win::GetModuleFileNameA(0, full, sizeof full);
  // The name must be longer than the small buffer below, or nothing would be cut.
  ASSERT_GT(n, 4u);
  EXPECT_TRUE(rtl::FileExists(std::string(full, n)));
  char small[4];
  // Unlike the folder calls, this one fills what fits and returns the buffer size: three
  // characters and a NUL for a size of 4. The last error is what tells a cut name from a whole
  // one.
  EXPECT_EQ(win::GetModuleFileNameA(0, small, sizeof small), 4u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(full, 3));
  // The handle 1 belongs to no loaded module, so nothing is written and the length is 0.
  EXPECT_EQ(win::GetModuleFileNameA(1, full, sizeof full), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
}

}  // namespace
}  // namespace zuv::kelfunction

#ifndef _WIN32
// Linux (host): the user's folders come from HOME and the XDG settings there; on Windows they
// are the system's shell folders.
namespace zuv::kelfunction {
namespace {

class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = zuv::test::Sandbox::Root() / "home";
    fs::create_directories(home_ / ".config");
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    // Values inherited from the user's session would otherwise move these folders out of the
    // sandbox home.
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_DESKTOP_DIR");
  }
  // Stores Value under Name in the Shell Folders key; a null Value removes the entry, which the
  // tests keep apart from an empty one.
  static void SetShellFolder(const char* Name, const char* Value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0,
                                   win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    if (Value == nullptr) {
      win::RegDeleteValueA(key, Name);
    } else {
      win::RegSetValueExA(key, Name, 0, win::REG_SZ, reinterpret_cast<const uint8_t*>(Value),
                          static_cast<win::DWORD>(std::strlen(Value) + 1));
    }
    win::RegCloseKey(key);
  }
  static constexpr const char* kShellFolders =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  fs::path home_;
};

TEST_F(UserFolders, SpecialFoldersEndWithABackslashOrAreEmpty) {
  zuv::test::TempDrive drive;
  fs::create_directories(home_ / ".config");
  // With no documents folder configured, the result is the home folder itself.
  EXPECT_EQ(GetSpecialFolderDir(5), win::HostToWinPath(home_.string()) + "\\");
  EXPECT_EQ(GetSpecialFolderDir(0), win::HostToWinPath((home_ / "Desktop").string()) + "\\");
  EXPECT_EQ(GetSpecialFolderDir(36), "C:\\windows\\");
  EXPECT_EQ(GetSpecialFolderDir(17), "") << "a virtual folder";
  EXPECT_EQ(GetSpecialFolderDir(1234), "") << "an unknown CSIDL";
  // Checked after the failing lookups too, so an item list left behind on any of these paths would
  // be counted.
  EXPECT_EQ(win::ILLiveCount(), 0u) << "the item lists are freed";
}

TEST_F(UserFolders, DocumentsAndPicturesComeFromTheShellFoldersKey) {
  // The fresh hive was seeded from the special folders.
  EXPECT_EQ(GetMyDocumentPath(), GetSpecialFolderDir(5));
  EXPECT_EQ(MyPicturePath(), GetSpecialFolderDir(39));

  // Stored with and without a trailing backslash: the first gets one added, the second is not
  // given another.
  SetShellFolder("Personal", "D:\\Docs");
  SetShellFolder("My Pictures", "E:\\Pics\\");
  EXPECT_EQ(GetMyDocumentPath(), "D:\\Docs\\");
  EXPECT_EQ(MyPicturePath(), "E:\\Pics\\");
  SetShellFolder("My Pictures", nullptr);
  EXPECT_EQ(MyPicturePath(), "D:\\Docs\\My Pictures\\");
  // An empty entry counts as a missing one, so pictures fall back to "My Pictures" below the
  // documents folder.
  SetShellFolder("My Pictures", "");
  EXPECT_EQ(MyPicturePath(), "D:\\Docs\\My Pictures\\");
}

TEST_F(UserFolders, PicturesAreNeverARelativeFolder) {
  // With both entries gone there is no base for the fallback, so the result is empty. The second
  // half repeats this with the whole key deleted.
  SetShellFolder("Personal", nullptr);
  SetShellFolder("My Pictures", nullptr);
  EXPECT_EQ(GetMyDocumentPath(), "");
  EXPECT_EQ(MyPicturePath(), "") << "not the relative \"My Pictures\\\"";
  win::RegDeleteTreeA(win::HKEY_CURRENT_USER, kShellFolders);
  EXPECT_EQ(GetMyDocumentPath(), "");
  EXPECT_EQ(MyPicturePath(), "");
}

// Linux (host): uuidparse is a Linux program (CreateNewGUIDIsFreshAndUpperCase checks the
// GUIDs' form on both systems).
TEST(Guids, UuidparseReadsThemAsRandomVersion4) {
  if (!zuv::test::HostHas("uuidparse")) GTEST_FAIL() << "uuid-runtime is missing";
  std::string args;
  for (int i = 0; i < 20; ++i) {
    const AnsiString guid = CreateNewGUID();
    args += ' ';
    // Copies 36 characters from index 1, which leaves out the braces.
    args.append(guid, 1, 36);
  }
  const auto run = zuv::test::RunHostCommand("uuidparse -n -o VARIANT,TYPE" + args);
  ASSERT_EQ(run.code, 0);
  size_t lines = 0, pos = 0;
  while (pos < run.out.size()) {
    const size_t end = run.out.find('\n', pos);
    const std::string line = run.out.substr(pos, end - pos);
    EXPECT_NE(line.find("DCE"), std::string::npos) << line;
    EXPECT_NE(line.find("random"), std::string::npos) << line;
    ++lines;
    // A last line without a newline ends the loop here, as end is npos and end + 1 would wrap to
    // 0.
    pos = end == std::string::npos ? run.out.size() : end + 1;
  }
  // One output line for each GUID; empty output would otherwise pass without a single check.
  EXPECT_EQ(lines, 20u);
}

}  // namespace
}  // namespace zuv::kelfunction
#endif  // _WIN32
