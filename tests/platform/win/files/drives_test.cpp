/*
 * Checks how Windows names map onto host folders and back, and how the current directory and full
 * names are worked out. The Linux-only tests set the drive map through SetDriveMap, ZUV_DRIVES or
 * a TempDrive and read it back through DriveFolder, HostToWinPath, ResolvePath and
 * SpelledHostPath. The tests shared with Windows use a TempDrive and the Win32 calls alone. The
 * map outlives a test, so those that call SetDriveMap end with ReloadDriveMap.
 */
#include "zuvedazaro/platform/win/files/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// The drive map and the host's working directory behind the default current directory exist on
// Linux only: on Windows the drives and the current directory are the system's.
#ifndef _WIN32
TEST(DriveMap, DefaultsArePrivateCAndHostRootZ) {
  ReloadDriveMap();
  // XDG_DATA_HOME must be set before this runs, since a path cannot be made from a null pointer.
  const fs::path data = fs::path(std::getenv("XDG_DATA_HOME"));
  EXPECT_EQ(DriveFolder('C'), (data / "zuvedazaro/drive_c").string());
  EXPECT_EQ(DriveFolder('z'), "/");
  // Bits count from A: as 0, so C: is bit 2 and Z: is bit 25.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
  EXPECT_TRUE(fs::is_directory(data / "zuvedazaro/drive_c/windows/system32"));
  EXPECT_TRUE(DirectoryExistsWin("C:\\Windows\\System32"));
}

TEST(DriveMap, EnvironmentSettingIsReadOnDemand) {
  const fs::path d = zuv::test::Sandbox::Root() / "envdrive";
  fs::create_directories(d);
  // The final slash of D:'s folder is dropped, and an empty value removes Z:.
  setenv("ZUV_DRIVES", ("D=" + d.string() + "/;Z=").c_str(), 1);
  ReloadDriveMap();
  EXPECT_EQ(DriveFolder('D'), d.string());
  EXPECT_EQ(DriveFolder('Z'), "");
  EXPECT_FALSE(DriveFolder('C').empty());  // not named, so it keeps its default
  // A setting that cannot be parsed gives the defaults, not the last good map: D: goes and Z: is
  // back at the root.
  setenv("ZUV_DRIVES", "this is not a map", 1);
  ReloadDriveMap();
  EXPECT_EQ(DriveFolder('D'), "");
  EXPECT_EQ(DriveFolder('Z'), "/");
  unsetenv("ZUV_DRIVES");
  ReloadDriveMap();
}

TEST(DriveMap, SpecSyntax) {
  // Accepts spaces around an entry, a lower-case letter, a colon after it and an empty entry.
  EXPECT_TRUE(SetDriveMap("C=/srv/c; d:=/data ;;Z=/"));
  EXPECT_EQ(DriveFolder('C'), "/srv/c");
  EXPECT_EQ(DriveFolder('D'), "/data");
  EXPECT_EQ(HostToWinPath("/srv/c/x"), "C:\\x");
  // Refused in turn: no '=', a relative folder, a digit for a letter, two letters, a server
  // without a share, a path below the share and a wildcard.
  for (const char* bad :
       {"C", "C=relative", "1=/x", "CD=/x", "\\\\srv=/x", "\\\\srv\\x\\y=/m", "\\\\s*v\\x=/m"}) {
    EXPECT_FALSE(SetDriveMap(bad)) << bad;
    EXPECT_EQ(DriveFolder('D'), "/data") << "a refused map leaves the old one";
  }
  ReloadDriveMap();
}

TEST(DriveMap, HostPathsShowOnTheLongestPrefix) {
  // C: lies inside D:, so /x/c/f.txt fits both and takes the longer prefix, C:. Prefixes end at
  // whole components: /x/cc is not under /x/c and falls to D:. Z: is not named, so it keeps the
  // host root and takes /tmp/a.
  ASSERT_TRUE(SetDriveMap("C=/x/c;D=/x;\\\\Srv\\Share=/mnt/share"));
  const struct {
    const char* Host;
    const char* Win;
  } cases[] = {
      {"/tmp/a", "Z:\\tmp\\a"},
      {"/", "Z:\\"},
      {"/x/c/f.txt", "C:\\f.txt"},
      {"/x/c", "C:\\"},
      {"/x/cc", "D:\\cc"},
      {"/x", "D:\\"},
      {"/x/./c/../c/g//h", "C:\\g\\h"},
      {"/mnt/share/a/b", "\\\\Srv\\Share\\a\\b"},
      {"relative/path", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostToWinPath(c.Host), c.Win) << c.Host;
  ASSERT_TRUE(SetDriveMap("Z="));
  EXPECT_EQ(HostToWinPath("/etc/passwd"), "");
  ReloadDriveMap();
}

TEST(CurrentDirectory, DefaultsToTheHostWorkingDirectory) {
  ReloadDriveMap();
  const std::string expected = HostToWinPath(fs::current_path().string());
  EXPECT_EQ(GetCurrentDir(), expected);
  char small[2];
  // A buffer that is too small returns the size with the NUL; a call that succeeds returns the
  // length without it.
  const DWORD need = GetCurrentDirectoryA(sizeof small, small);
  EXPECT_EQ(need, expected.size() + 1);
  std::string buffer(need, '\0');
  EXPECT_EQ(GetCurrentDirectoryA(need, buffer.data()), expected.size());
  EXPECT_EQ(buffer.c_str(), expected);
}

#endif  // !_WIN32

TEST(CurrentDirectory, SetResolvesRelativeNamesAndChecksTheFolder) {
  zuv::test::TempDrive drive;
  drive.Put("Work/Sub/a.txt", "x");
#ifndef _WIN32
  // The drive letter becomes upper case, separators become backslashes and the last one goes, but
  // the rest keeps the case given, not that of Work/Sub on disk.
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\work/sub\\"));
  EXPECT_EQ(GetCurrentDir(), "C:\\work\\sub");
#else
  // The system keeps the name as given, without the final separator.
  ASSERT_TRUE(SetCurrentDirectoryA((drive.Name("work") + "/sub\\").c_str()));
  EXPECT_EQ(GetCurrentDir(), drive.Name("work/sub"));
#endif
  EXPECT_TRUE(FileExistsWin("a.txt"));
  EXPECT_TRUE(FileExistsWin("..\\Sub\\A.TXT"));
  ASSERT_TRUE(SetCurrentDirectoryA(".."));
  EXPECT_EQ(GetCurrentDir(), drive.Name("work"));
  char buffer[2];
  const DWORD need = GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_EQ(need, drive.Name("work").size() + 1) << "the size needed, with the NUL";
  std::string text(need, '\0');
  EXPECT_EQ(GetCurrentDirectoryA(need, text.data()), need - 1);
  EXPECT_EQ(text.c_str(), drive.Name("work"));

  EXPECT_FALSE(SetCurrentDirectoryA(drive.Name("nowhere").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectoryA(drive.Name("work/sub/a.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetCurrentDir(), drive.Name("work"));
}

TEST(FullPathName, Win32BufferConvention) {
  zuv::test::TempDrive drive;
  fs::create_directories(drive.Host("dir"));
  ASSERT_TRUE(SetCurrentDirectoryA(drive.Name("dir").c_str()));
  const std::string expected = drive.Name("dir/name.txt");
  char* part = nullptr;
  char buffer[MAX_PATH];
  const DWORD n = GetFullPathNameA("x\\..\\name.txt", sizeof buffer, buffer, &part);
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(n, expected.size());
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "name.txt");
  // A length of 4 cannot hold the name, so the size with the NUL comes back, and part, set by the
  // call before, must be reset to null.
  EXPECT_EQ(GetFullPathNameA("name.txt", 4, buffer, &part), expected.size() + 1);
  EXPECT_EQ(part, nullptr);
  // The buffer is large enough here, so the extra 1 is the final separator, which is kept, and not
  // a NUL. A name that ends in one has no file part.
  EXPECT_EQ(GetFullPathNameA("sub\\", sizeof buffer, buffer, &part),
            drive.Name("dir/sub").size() + 1);
  EXPECT_EQ(part, nullptr);
  std::string full;
  ASSERT_TRUE(FullPathName("..\\.\\dir\\x\\", full));
  EXPECT_EQ(full, drive.Name("dir/x") + "\\");
  EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, &part), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND) << "an empty name names nothing";
  EXPECT_EQ(GetFullPathNameA(nullptr, sizeof buffer, buffer, &part), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LogicalDrives, TheCurrentDirectorysDriveIsOne) {
  zuv::test::TempDrive drive;
  const std::string name = drive.Name("");
  ASSERT_GE(name.size(), 2u);
  ASSERT_EQ(name[1], ':');
  // Clearing bit 0x20 makes a lower-case letter upper case: 'c' (0x63) becomes 'C' (0x43), which
  // gives bit 2.
  const int letter = (name[0] & ~0x20) - 'A';
  EXPECT_NE(GetLogicalDrives() & (DWORD{1} << letter), 0u) << name;
  EXPECT_EQ(GetLogicalDrives() >> 26, 0u) << "one bit per letter A: to Z:";
}

// Resolving names onto host paths through the drive map is what the Linux build does in place
// of the system's own name lookup.
#ifndef _WIN32
class LookupTest : public ::testing::Test {
 protected:
  // The second argument adds a share to the map. Its host folder is not made here; the test that
  // needs it does so.
  zuv::test::TempDrive drive_{'C', "\\\\srv\\x=" + (zuv::test::Sandbox::Root() / "share").string()};
};

TEST_F(LookupTest, ComponentsMatchWithoutRegardToCase) {
  drive_.Put("Dir/Sub Folder/File.TXT", "1");
  HostPath found;
  ASSERT_TRUE(ResolvePath("c:\\DIR\\sub folder\\file.txt", found));
  EXPECT_TRUE(found.Exists);
  EXPECT_FALSE(found.Directory);
  EXPECT_EQ(found.Path, drive_.Host("Dir/Sub Folder/File.TXT").string());

  // A missing last component still resolves, with Exists false. The folder before it takes the
  // spelling on disk: dir becomes Dir.
  ASSERT_TRUE(ResolvePath("C:\\dir\\NewName.Txt", found));
  EXPECT_FALSE(found.Exists);
  EXPECT_EQ(found.Path, drive_.Host("Dir/NewName.Txt").string()) << "new names keep their case";

  ASSERT_TRUE(ResolvePath("C:\\DIR", found));
  EXPECT_TRUE(found.Directory);
}

TEST_F(LookupTest, ExactNameWinsThenSmallestMatch) {
  // These are two files only where host names are case-sensitive. Ab fits both, and AB wins
  // because 'A' (0x41) sorts before 'a' (0x61), so the order of the folder's listing does not
  // matter.
  drive_.Put("ab", "lower");
  drive_.Put("AB", "upper");
  std::optional<std::string> name = ResolveComponent(drive_.Folder().string(), "ab");
  EXPECT_EQ(name, "ab");
  name = ResolveComponent(drive_.Folder().string(), "Ab");
  EXPECT_EQ(name, "AB");
  EXPECT_EQ(ResolveComponent(drive_.Folder().string(), "abc"), std::nullopt);
}

TEST_F(LookupTest, FailuresAndTheirCodes) {
  drive_.Put("file.txt", "1");
  const struct {
    const char* Name;
    DWORD Error;
  } cases[] = {
      {"C:\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\file.txt\\x.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\a|b.txt", ERROR_INVALID_NAME},
      {"C:\\bad:name", ERROR_INVALID_NAME},
      {"C:\\d*r\\x", ERROR_INVALID_NAME},
      {"Q:\\x", ERROR_PATH_NOT_FOUND},
      {"\\\\other\\share\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    HostPath found;
    // Cleared so that the code of the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(ResolvePath(c.Name, found)) << c.Name;
    EXPECT_EQ(GetLastError(), c.Error) << c.Name;
  }
  HostPath found;
  EXPECT_TRUE(ResolvePath("C:\\*.txt", found, false));
}

TEST_F(LookupTest, NamesNeverLeaveTheirDriveFolder) {
  drive_.Put("etc/passwd", "inside");
  HostPath found;
  // A .. at the root is dropped, so the name ends inside the drive's folder and not at the host's
  // /etc/passwd.
  ASSERT_TRUE(ResolvePath("C:\\..\\..\\..\\etc\\passwd", found));
  EXPECT_EQ(found.Path, drive_.Host("etc/passwd").string());
  EXPECT_TRUE(found.Exists);
  ASSERT_TRUE(ResolvePath("..\\..\\..\\..\\..\\..\\x", found));
  EXPECT_EQ(found.Path, drive_.Host("x").string());
  // A trimmed ".. " is no parent folder.
  ASSERT_TRUE(ResolvePath("C:\\etc\\.. ", found));
  EXPECT_EQ(found.Path, drive_.Host("etc").string());
}

TEST_F(LookupTest, UncSharesMapOnlyThroughTheDriveMap) {
  fs::create_directories(zuv::test::Sandbox::Root() / "share" / "Docs");
  HostPath found;
  ASSERT_TRUE(ResolvePath("\\\\SRV\\X\\docs", found));
  EXPECT_TRUE(found.Directory);
  EXPECT_EQ(found.Path, (zuv::test::Sandbox::Root() / "share" / "Docs").string());
  EXPECT_EQ(HostToWinPath(found.Path), "\\\\srv\\x\\Docs");
}

TEST_F(LookupTest, DeviceNamesNeverReachTheHost) {
  HostPath found;
  // A device name resolves with success but an empty Path, so a caller must look at Parsed.Root
  // before it uses Path.
  ASSERT_TRUE(ResolvePath("\\\\.\\PhysicalDrive0", found));
  EXPECT_EQ(found.Parsed.Root, PathRoot::Device);
  EXPECT_EQ(found.Parsed.Device, "PhysicalDrive0");
  EXPECT_TRUE(found.Path.empty());
}

TEST(SpelledHostPath, JoinsTheComponentsAsWritten) {
  zuv::test::TempDrive drive;
  std::string out;
  // Nothing was put on the drive: the names need not exist, and .. takes away the component before
  // it.
  ASSERT_TRUE(SpelledHostPath("C:\\Some\\..\\Where\\File.TXT", out));
  EXPECT_EQ(out, drive.Folder().string() + "/Where/File.TXT");
  ASSERT_TRUE(SpelledHostPath("Z:/tmp/x", out));
  EXPECT_EQ(out, "/tmp/x");
  // A drive's root and a name ending in a separator give no file name; the others are a device, an
  // invalid character, an empty name and an unmapped drive.
  for (const char* bad : {"C:\\", "\\\\.\\NUL", "C:\\a|b", "", "Q:\\x", "C:\\dir\\"}) {
    EXPECT_FALSE(SpelledHostPath(bad, out)) << bad;
  }
}
#endif  // !_WIN32

}  // namespace
}  // namespace zuv::win
