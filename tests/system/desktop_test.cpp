/*
 * Checks the taskbar queries, the wallpaper, the screen saver starts and the task manager policies
 * by the effects they leave behind. Registry effects are read back through UserString and
 * UserDword, while system parameter calls and program starts come from the records kept by the
 * platform layer. Those records must be cleared just before the action under test, since the tests
 * count their entries.
 */
#include "zuvedazaro/system/desktop.h"

#include <gtest/gtest.h>

#include "support/env.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/shell/shell.h"
#include "zuvedazaro/platform/win/system/parameters.h"

#ifndef _WIN32
#include "zuvedazaro/platform/win/process/programstarts.h"
#endif

namespace zuv::kelfunction {
namespace {

std::string UserString(const char* Key, const char* Name) {
  win::HKEY key = 0;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, Key, 0, win::KEY_READ, &key) != 0) return "<no key>";
  std::string value;
  if (win::RegQueryStringValue(key, Name, value) != 0) value = "<none>";
  win::RegCloseKey(key);
  return value;
}

// The result is wider than a DWORD so that -2 (no key) and -1 (no value, or one of another type)
// cannot collide with a stored number such as 0xFFFFFFFF.
int64_t UserDword(const char* Key, const char* Name) {
  win::HKEY key = 0;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, Key, 0, win::KEY_READ, &key) != 0) return -2;
  uint32_t value = 0;
  win::DWORD size = sizeof value, type = 0;
  const auto rc = win::RegQueryValueExA(key, Name, nullptr, &type, reinterpret_cast<uint8_t*>(&value),
                                        &size);
  win::RegCloseKey(key);
  return rc == 0 && type == win::REG_DWORD ? value : -1;
}

#ifdef _WIN32
// Windows: the system's taskbar, as the shell reports it (under Wine's null graphics driver
// there is none).
TEST(Taskbar, TheSystemsTaskbarIsReported) {
  const auto bar = win::CurrentTaskbar();
  if (!bar) {
    EXPECT_EQ(GetTaskBarHeight(), 0);
    EXPECT_FALSE(IsTaskbarAutoHideOn());
    EXPECT_FALSE(IsTaskbarAlwaysOnTop());
    EXPECT_EQ(GetTaskbarAnchor(), lpBottom) << "a failed query is not the left edge";
    return;
  }
  EXPECT_EQ(IsTaskbarAutoHideOn(), bar->AutoHide);
  EXPECT_EQ(IsTaskbarAlwaysOnTop(), bar->AlwaysOnTop);
  // The order follows the shell's edge numbers, 0 left, 1 top, 2 right, 3 bottom, so the edge
  // serves as the index; larger values fall back to the bottom.
  const TLinePosition anchors[] = {lpLeft, lpTop, lpRight, lpBottom};
  EXPECT_EQ(GetTaskbarAnchor(), bar->Edge < 4 ? anchors[bar->Edge] : lpBottom);
}
#else
// Linux (host): the virtual taskbar of the Linux shell, set by the test.
TEST(Taskbar, WithoutATaskbarEverythingIsAbsentAndTheAnchorIsBottom) {
  win::SetTaskbar(std::nullopt);
  EXPECT_EQ(GetTaskBarHeight(), 0);
  EXPECT_FALSE(IsTaskbarAutoHideOn());
  EXPECT_FALSE(IsTaskbarAlwaysOnTop());
  EXPECT_EQ(GetTaskbarAnchor(), lpBottom) << "a failed query is not the left edge";
}

TEST(Taskbar, ReportsTheSetTaskbar) {
  struct Case {
    const char* Setting;
    int32_t Height;
    bool AutoHide, OnTop;
    TLinePosition Anchor;
  } cases[] = {
      {"bottom", 40, false, false, lpBottom},
      {"top,30,autohide", 30, true, false, lpTop},
      {"left,60,ontop", 1080, false, true, lpLeft},
      {"right,autohide,ontop", 1080, true, true, lpRight},
  };
  // A taskbar at the left or right is as high as the screen, so the two rows with 1080 rely on the
  // default screen size and no setting may override it.
  zuv::test::UnsetEnv("ZUV_SCREEN");
  for (const Case& c : cases) {
    const auto bar = win::ParseTaskbar(c.Setting);
    // Two levels are checked: that the text was understood, and that it describes a taskbar rather
    // than none.
    ASSERT_TRUE(bar && *bar) << c.Setting;
    win::SetTaskbar(*bar);
    EXPECT_EQ(GetTaskBarHeight(), c.Height) << c.Setting;
    EXPECT_EQ(IsTaskbarAutoHideOn(), c.AutoHide) << c.Setting;
    EXPECT_EQ(IsTaskbarAlwaysOnTop(), c.OnTop) << c.Setting;
    EXPECT_EQ(GetTaskbarAnchor(), c.Anchor) << c.Setting;
  }
  // Only the edge is changed, to a number outside 0 to 3, which the parsed settings above do not
  // produce.
  win::TTaskbar odd;
  odd.Edge = 7;
  win::SetTaskbar(odd);
  EXPECT_EQ(GetTaskbarAnchor(), lpBottom) << "any other edge value";
  win::SetTaskbar(std::nullopt);
}
#endif  // _WIN32

constexpr const char* kDesktop = "Control Panel\\Desktop";

// Styles 0 and 2 turn tiling off and 1 turns it on. Style 5 leaves the tile value alone, yet its
// number is still written to WallpaperStyle.
TEST(Wallpaper, WritesTheValuesByStyleAndTellsTheDesktop) {
  struct Case {
    int32_t Style;
    const char* Tile;
  } cases[] = {{0, "0"}, {1, "1"}, {2, "0"}, {5, "<none>"}};
  for (const Case& c : cases) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, kDesktop, 0, nullptr, 0,
                                   win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    win::RegDeleteValueA(key, "TileWallPaper");
    win::RegCloseKey(key);
    win::ClearParameterCalls();
    SetWallPaper("C:\\pics\\sea.bmp", c.Style);
    EXPECT_EQ(UserString(kDesktop, "TileWallPaper"), c.Tile) << c.Style;
    EXPECT_EQ(UserString(kDesktop, "WallpaperStyle"), std::to_string(c.Style));
    EXPECT_EQ(UserString(kDesktop, "Wallpaper"), "C:\\pics\\sea.bmp");
    EXPECT_EQ(UserString(kDesktop, "ConvertedWallpaper"), "C:\\pics\\sea.bmp");
    const auto calls = win::ParameterCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Action, win::SPI_SETDESKWALLPAPER);
    EXPECT_EQ(calls[0].Param, 0u);
    // The call carries no picture path, so the desktop has to take it from the registry; the
    // values must be written before the call is made.
    EXPECT_FALSE(calls[0].HasPointer);
    EXPECT_EQ(calls[0].Flags, win::SPIF_SENDWININICHANGE);
  }
}

TEST(Wallpaper, DoesNothingWithoutTheDesktopKey) {
  win::HKEY key = 0;
#ifdef _WIN32
  // The registry sandbox starts empty: the key to delete is made first.
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CURRENT_USER, kDesktop, 0, nullptr, 0,
                                 win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  win::RegCloseKey(key);
#endif
  // A key is deleted through its parent, so Control Panel is opened and Desktop is named in the
  // delete call.
  ASSERT_EQ(win::RegOpenKeyExA(win::HKEY_CURRENT_USER, "Control Panel", 0, win::KEY_ALL_ACCESS, &key),
            0) << "the fresh hive holds Control Panel\\Desktop";
  ASSERT_EQ(win::RegDeleteKeyA(key, "Desktop"), 0);
  win::RegCloseKey(key);
  win::ClearParameterCalls();
  SetWallPaper("C:\\x.bmp", 0);
  EXPECT_EQ(UserString(kDesktop, "Wallpaper"), "<no key>") << "the key is not created";
  // With no key to write to, the desktop is not told of a change either.
  EXPECT_TRUE(win::ParameterCalls().empty());
}

#ifndef _WIN32
// Linux (host): the starts are those the Linux program stand-ins record, and the short names
// the drive map's aliases.
TEST(ScreenSaver, StartsTheSettingsHidden) {
  // The short names below exist only for files present on the drive, so the saver is put there
  // first.
  zuv::test::TempDrive drive;
  drive.Put("My Savers/Starfield Deluxe.scr", "MZ");
  win::ClearProgramStarts();
  ShowSysScreenSaver();
  InstallScreenSaver("C:\\My Savers\\Starfield Deluxe.scr");
  const auto starts = win::ProgramStarts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].Api, "WinExec");
  EXPECT_EQ(starts[0].CommandLine, "rundll32.exe desk.cpl,InstallScreenSaver");
  EXPECT_EQ(starts[0].ShowCmd, 0);
  // The path is passed in its short form: "My Savers" loses its blank and is cut to six characters
  // plus ~1, giving MYSAVE~1. The first start, which has no file, ends after the function name.
  EXPECT_EQ(starts[1].CommandLine,
            "rundll32.exe desk.cpl,InstallScreenSaver \"C:\\MYSAVE~1\\STARFI~1.SCR\"");
  EXPECT_EQ(starts[1].ShowCmd, 0);
  EXPECT_FALSE(starts[1].Waited);
}

TEST(ScreenSaver, AHostNameWithAQuoteCannotBreakTheQuoting) {
  zuv::test::TempDrive drive;
  drive.Put("a\"b c.scr", "MZ");  // reachable only through its alias, which has no quote
  win::ClearProgramStarts();
  // In the alias of a"b c.scr the quote became "_" and the blank was dropped, so the quoted
  // argument holds no quote of its own.
  InstallScreenSaver("C:\\A_BC~1.SCR");
  const auto starts = win::ProgramStarts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].CommandLine, "rundll32.exe desk.cpl,InstallScreenSaver \"C:\\A_BC~1.SCR\"");
}
#endif  // _WIN32

TEST(TaskManager, WritesTheFourPoliciesCreatingTheKeys) {
  constexpr const char* kSystem = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
  constexpr const char* kExplorer =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
  // The -2 shows that the key does not exist yet, so the next call has to create it.
  EXPECT_EQ(UserDword(kSystem, "DisableTaskMgr"), -2);
  // The policies are prohibitions, so enabling stores 0 and disabling stores 1. Enabling writes
  // the zeros explicitly; it does not delete the values.
  EnableTaskManager(true);
  EXPECT_EQ(UserDword(kSystem, "DisableTaskMgr"), 0);
  for (const char* v : {"NoChangeStartMenu", "NoClose", "NoLogOff"}) {
    EXPECT_EQ(UserDword(kExplorer, v), 0) << v;
  }
  EnableTaskManager(false);
  EXPECT_EQ(UserDword(kSystem, "DisableTaskMgr"), 1);
  for (const char* v : {"NoChangeStartMenu", "NoClose", "NoLogOff"}) {
    EXPECT_EQ(UserDword(kExplorer, v), 1) << v;
  }
}

}  // namespace
}  // namespace zuv::kelfunction
