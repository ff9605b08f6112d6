/*
 * Checks the special folders, which go from a CSIDL through an item list to a path, and the
 * taskbar with its app bar messages. On Linux the folders come from XDG settings and the drive
 * map, so the fixture redirects the home directory through environment variables, and the taskbar
 * comes from a variable that takes effect on reload. On Windows the answers are compared with
 * those of the system itself, with allowances for Wine. The environment, the registry hive and the
 * loaded taskbar are state of the whole process, so the order of setting, loading and asking
 * matters in each case.
 */
#include "zuvedazaro/platform/win/shell/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include "support/hostprogram.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#endif
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/metrics.h"
#ifdef _WIN32
#include "support/hostsystem.h"
// The system's headers after the library's: the test asks the system for its folders.
#include <windows.h>
#endif

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// The path of a special folder through its item list, "<refused>" or "<none>".
std::string FolderPath(int Csidl) {
  PIDLIST_ABSOLUTE list = 0;
  if (SHGetSpecialFolderLocation(0, Csidl, &list) != S_OK) return "<refused>";
  char buf[MAX_PATH];
  const BOOL ok = SHGetPathFromIDListA(list, buf);
  CoTaskMemFree(list);
  return ok ? std::string(buf) : std::string("<none>");
}

#ifndef _WIN32
// Linux only: the folders of the XDG user directories and the drive map.

// A private $HOME (and $XDG_CONFIG_HOME, $XDG_DATA_HOME inside it) with no XDG_*_DIR
// variables.
class ShellFolders : public ::testing::Test {
 protected:
  // The last argument of setenv makes it replace a value inherited from the machine. Without the
  // redirection and the unsetting, the results would depend on the account that runs the tests.
  void SetUp() override {
    home_ = zuv::test::Sandbox::Root() / "home";
    fs::create_directories(home_ / ".config");
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    for (const char* v : {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR",
                          "XDG_MUSIC_DIR", "XDG_VIDEOS_DIR"}) {
      unsetenv(v);
    }
  }
  void WriteUserDirs(const std::string& Text) {
    zuv::test::WriteHostFile(home_ / ".config" / "user-dirs.dirs", Text);
  }
  // The tool runs as a child process and so inherits the environment made in SetUp, reading the
  // same user-dirs.dirs as the code under test. Its trailing newline is cut off so that the output
  // compares equal to a plain path.
  static std::string XdgUserDirTool(const std::string& Name) {
    std::string out = zuv::test::RunHostCommand("xdg-user-dir " + Name).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string Path(int Csidl) { return FolderPath(Csidl); }
  fs::path home_;
};

// With no settings the desktop becomes a Desktop folder below home, while the documents folder is
// home itself. The expected Windows paths pass through HostToWinPath, so they follow whatever
// drive map is in force.
TEST_F(ShellFolders, FallBackToHomeAndHomeDesktopWithoutUserDirs) {
  EXPECT_EQ(XdgUserDir("DOCUMENTS"), home_.string());
  EXPECT_EQ(XdgUserDir("DESKTOP"), (home_ / "Desktop").string());
  EXPECT_EQ(Path(CSIDL_PERSONAL), HostToWinPath(home_.string()));
  EXPECT_EQ(Path(CSIDL_DESKTOP), HostToWinPath((home_ / "Desktop").string()));
  EXPECT_EQ(Path(CSIDL_PROFILE), HostToWinPath(home_.string()));
  EXPECT_EQ(Path(CSIDL_APPDATA), HostToWinPath((home_ / ".config").string()));
  EXPECT_EQ(Path(CSIDL_LOCAL_APPDATA), HostToWinPath((home_ / ".local/share").string()));
}

TEST_F(ShellFolders, ReadUserDirsAndTheVariables) {
  // The relative music path does not count as a setting, so MUSIC falls back to home below. $HOME
  // is expanded inside the quotes, and the absolute pictures path is taken as it stands.
  WriteUserDirs(
      "# comment\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
      "XDG_PICTURES_DIR=\"/srv/pics\"\n"
      "XDG_MUSIC_DIR=\"relative/ignored\"\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DESKTOP_DIR=\"$HOME/Later\"\n");
  EXPECT_EQ(XdgUserDir("DOCUMENTS"), (home_ / "Dokumente").string());
  EXPECT_EQ(XdgUserDir("PICTURES"), "/srv/pics");
  EXPECT_EQ(XdgUserDir("MUSIC"), home_.string());
  EXPECT_EQ(XdgUserDir("DESKTOP"), (home_ / "Later").string()) << "the last assignment wins";
  EXPECT_EQ(Path(CSIDL_MYPICTURES), "Z:\\srv\\pics");
  fs::remove(home_ / ".config" / "user-dirs.dirs");
  // The file is gone by now, so the variable is the only source left for this answer.
  setenv("XDG_VIDEOS_DIR", "/media/films", 1);
  EXPECT_EQ(XdgUserDir("VIDEOS"), "/media/films");
}

TEST_F(ShellFolders, AgreeWithXdgUserDir) {
  if (!zuv::test::HostHas("xdg-user-dir")) GTEST_FAIL() << "xdg-user-dirs is missing";
  struct Pair {
    const char* Name;
    int Csidl;
  } pairs[] = {{"DOCUMENTS", CSIDL_PERSONAL}, {"DESKTOP", CSIDL_DESKTOP},
               {"PICTURES", CSIDL_MYPICTURES}};
  // The pass without a file has to come first, because the file written in the second pass stays.
  // The first compares the fallbacks with the tool's, the second the parsing, including a folder
  // name with a space.
  for (int withFile = 0; withFile < 2; ++withFile) {
    if (withFile) {
      WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
                    "XDG_PICTURES_DIR=\"/var/tmp/pictures\"\n");
    }
    for (const Pair& p : pairs) {
      const std::string tool = XdgUserDirTool(p.Name);
      EXPECT_EQ(XdgUserDir(p.Name), tool) << p.Name;
      EXPECT_EQ(Path(p.Csidl), HostToWinPath(tool)) << p.Name;
    }
  }
}

TEST_F(ShellFolders, FixedVirtualAndUnknownFolders) {
  zuv::test::TempDrive drive;
  EXPECT_EQ(Path(CSIDL_WINDOWS), "C:\\windows");
  EXPECT_EQ(Path(CSIDL_SYSTEM), "C:\\windows\\system32");
  EXPECT_EQ(Path(CSIDL_PROGRAM_FILES), "C:\\Program Files");
  EXPECT_EQ(Path(CSIDL_COMMON_APPDATA), "C:\\ProgramData");
  // Virtual folders are known CSIDLs: they get an item list but no path. The numbers in the next
  // loop are already refused when the list is asked for.
  for (int csidl : {CSIDL_CONTROLS, CSIDL_PRINTERS, CSIDL_BITBUCKET, CSIDL_DRIVES, CSIDL_NETWORK}) {
    EXPECT_EQ(Path(csidl), "<none>") << csidl;
  }
  for (int csidl : {-1, 1, 99, 0x7FFF}) EXPECT_EQ(Path(csidl), "<refused>") << csidl;
  // A non-zero start value shows that the refused call sets the list to 0, so a caller has nothing
  // to free.
  PIDLIST_ABSOLUTE list = 1;
  EXPECT_EQ(SHGetSpecialFolderLocation(0, 99, &list), E_INVALIDARG);
  EXPECT_EQ(list, 0u);
  EXPECT_EQ(ILLiveCount(), 0u) << "every list made here was freed";
}

TEST_F(ShellFolders, AFolderOnNoDriveHasNoPath) {
  zuv::test::TempDrive drive('C', "Z=");
  EXPECT_EQ(Path(CSIDL_PERSONAL), "<none>");
}

TEST_F(ShellFolders, AFreshUserHiveHoldsTheSameFolders) {
  // Must come before the registry is opened: the hive's folder values are filled in without an
  // explicit call in this test, and they are expected to reflect these settings.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n");
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  const struct {
    const char* Name;
    int Csidl;
  } values[] = {{"Personal", CSIDL_PERSONAL},
                {"My Pictures", CSIDL_MYPICTURES},
                {"Desktop", CSIDL_DESKTOP},
                {"AppData", CSIDL_APPDATA}};
  for (const auto& v : values) {
    std::string value;
    ASSERT_EQ(RegQueryStringValue(key, v.Name, value), ERROR_SUCCESS) << v.Name;
    EXPECT_EQ(value, Path(v.Csidl)) << v.Name;
  }
  std::string docs;
  RegQueryStringValue(key, "Personal", docs);
  // The loop compares the registry with the item list route. This check uses a path built by hand,
  // so an error shared by both routes would still show.
  EXPECT_EQ(docs, HostToWinPath((home_ / "Docs").string()));
  RegCloseKey(key);

  // Seeding again keeps what the user changed.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // An array, not a pointer, so that sizeof counts the closing NUL that REG_SZ data carries: 7
  // characters and the NUL make 8 bytes.
  const char mine[] = "D:\\Mine";
  RegSetValueExA(key, "Personal", 0, REG_SZ, reinterpret_cast<const uint8_t*>(mine), sizeof mine);
  SeedUserShellFolders();
  RegQueryStringValue(key, "Personal", docs);
  EXPECT_EQ(docs, "D:\\Mine");
  RegCloseKey(key);
}

#endif

#ifdef _WIN32
// Windows: the system's folders. The path through the item list is the folder's path, the
// virtual folders have none, and an unknown CSIDL is refused.
TEST(ShellFoldersWin, TheSystemsFoldersThroughTheirItemLists) {
  // The count is taken first and compared at the end, so lists already alive before this test do
  // not matter.
  const size_t live = ILLiveCount();
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  std::string want;
  for (const wchar_t* p = windows; *p != L'\0'; ++p) want += static_cast<char>(*p);
  // Compared without regard to case, since the system may spell the same folder in different ways,
  // such as System32 and system32.
  EXPECT_TRUE(rtl::SameText(FolderPath(CSIDL_WINDOWS), want)) << FolderPath(CSIDL_WINDOWS);
  EXPECT_TRUE(rtl::SameText(SpecialFolderPath(CSIDL_WINDOWS), want));
  EXPECT_TRUE(rtl::SameText(FolderPath(CSIDL_SYSTEM), want + "\\system32"));
  EXPECT_EQ(FolderPath(CSIDL_APPDATA), SpecialFolderPath(CSIDL_APPDATA));
  EXPECT_NE(FolderPath(CSIDL_PERSONAL), "<none>");
  // The virtual folders have item lists but no path on Windows. Wine gives some of them their
  // parsing name ("::{20D04FE0-...}\::{2227A280-...}" for the printers) as a path.
  for (int csidl : {CSIDL_CONTROLS, CSIDL_PRINTERS, CSIDL_BITBUCKET, CSIDL_DRIVES}) {
    const std::string path = FolderPath(csidl);
    if (zuv::test::UnderWine()) {
      EXPECT_TRUE(path == "<none>" || path.rfind("::{", 0) == 0) << csidl << ": " << path;
    } else {
      EXPECT_EQ(path, "<none>") << csidl;
    }
  }
  // CSIDLs no system knows (Wine answers some beyond Windows' own, 0x63 its Searches folder).
  for (const int csidl : {-1, 0x50, 0x7F}) {
    PIDLIST_ABSOLUTE list = 1;
    EXPECT_EQ(SHGetSpecialFolderLocation(0, csidl, &list), E_INVALIDARG) << csidl;
    EXPECT_EQ(list, 0u);
  }
  EXPECT_EQ(ILLiveCount(), live) << "every list made here was freed";
}

// Under Wine's null display driver there is no taskbar; a Windows desktop has one.
TEST(TaskbarWin, TheSystemsTaskbar) {
  APPBARDATA data;
  // The size has to be filled in before the record is sent, as a record with the wrong size is
  // answered with 0.
  data.cbSize = sizeof data;
  rtl::TRect rect;
  if (zuv::test::UnderWine()) {
    EXPECT_FALSE(TaskbarWindowRect(rect));
  } else {
    ASSERT_TRUE(CurrentTaskbar());
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), 1u);
    EXPECT_EQ(data.uEdge, CurrentTaskbar()->Edge);
  }
  // Holds with and without a taskbar: an unknown message and a missing record both give 0.
  EXPECT_EQ(SHAppBarMessage(99, &data), 0u);
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, nullptr), 0u);
}
#endif

#ifndef _WIN32
// Linux only: the virtual taskbar of ZUV_TASKBAR.
TEST(Taskbar, NoneByDefault) {
  unsetenv("ZUV_TASKBAR");
  // The variable is read on reload, so it has to be changed first. CurrentTaskbar then reflects
  // the new setting.
  ReloadTaskbar();
  EXPECT_FALSE(CurrentTaskbar());
  APPBARDATA data;
  data.cbSize = sizeof data;
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &data), 0u);
  EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), 0u);
  rtl::TRect rect;
  EXPECT_FALSE(TaskbarWindowRect(rect));
}

#endif

TEST(Taskbar, SettingsParseToAnEdgeOfTheScreen) {
#ifndef _WIN32
  unsetenv("ZUV_SCREEN");
#endif
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Rect is left, top, right, bottom. A bar spans the whole edge it sits on and is 40 thick unless
  // a number is given: "Top,30,autohide" gives 0, 0, w, 30, and "right" starts at w - 40. Case,
  // spaces and the order of the options after the edge do not matter. A thickness of 0 or an
  // unknown word refuses the whole text.
  struct Case {
    const char* Text;
    bool Ok;
    bool Present;
    uint32_t Edge;
    rtl::TRect Rect;
    bool AutoHide, OnTop;
  } cases[] = {
      {"none", true, false, 0, {}, false, false},
      {"", true, false, 0, {}, false, false},
      {"bottom", true, true, ABE_BOTTOM, {0, h - 40, w, h}, false, false},
      {"Top,30,autohide", true, true, ABE_TOP, {0, 0, w, 30}, true, false},
      {"left, ontop, 50", true, true, ABE_LEFT, {0, 0, 50, h}, false, true},
      {"right,autohide,ontop", true, true, ABE_RIGHT, {w - 40, 0, w, h}, true, true},
      {"middle", false, false, 0, {}, false, false},
      {"bottom,0", false, false, 0, {}, false, false},
      {"bottom,often", false, false, 0, {}, false, false},
  };
  for (const Case& c : cases) {
    // Two optionals are nested. An empty outer one means the text was refused, an empty inner one
    // that it is valid and asks for no taskbar, as "none" and the empty text do. Hence the two
    // checks before the fields are read.
    const auto parsed = ParseTaskbar(c.Text);
    ASSERT_EQ(parsed.has_value(), c.Ok) << c.Text;
    if (!parsed) continue;
    ASSERT_EQ(parsed->has_value(), c.Present) << c.Text;
    if (!c.Present) continue;
    EXPECT_EQ((*parsed)->Edge, c.Edge) << c.Text;
    EXPECT_EQ((*parsed)->Rect, c.Rect) << c.Text;
    EXPECT_EQ((*parsed)->AutoHide, c.AutoHide) << c.Text;
    EXPECT_EQ((*parsed)->AlwaysOnTop, c.OnTop) << c.Text;
  }
}

#ifndef _WIN32
TEST(Taskbar, AppBarMessagesAnswerFromTheTaskbar) {
  setenv("ZUV_TASKBAR", "top,28,ontop", 1);
  ReloadTaskbar();
  APPBARDATA data;
  data.cbSize = sizeof data;
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &data), ABS_ALWAYSONTOP);
  ASSERT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), 1u);
  EXPECT_EQ(data.uEdge, ABE_TOP);
  EXPECT_EQ(data.rc.Bottom, 28);
  EXPECT_EQ(SHAppBarMessage(99, &data), 0u);
  // The taskbar is still loaded and the same message succeeded above, so only the changed size can
  // cause the 0.
  data.cbSize = 36;
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &data), 0u) << "a record of the wrong size";
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, nullptr), 0u);
  // Unset and then reload, so that the tests which follow do not find this taskbar still loaded.
  unsetenv("ZUV_TASKBAR");
  ReloadTaskbar();
}
#endif

}  // namespace
}  // namespace zuv::win
