/*
 * Answers questions about the taskbar and changes desktop settings of the current user. The
 * taskbar functions ask the platform afresh on each call and cache nothing. The settings functions
 * open a registry key, write through SetString or SetDword and close it again, silently skipping a
 * key that can't be opened; the screen saver functions launch a command instead. Only SetWallPaper
 * follows its writes with a notification.
 */
#include "zuvedazaro/system/desktop.h"

#include <string>

#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/win/process/process.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/shell/shell.h"
#include "zuvedazaro/platform/win/system/parameters.h"

namespace zuv::kelfunction {

namespace {

constexpr const char* kScreenSaverCommand = "rundll32.exe desk.cpl,InstallScreenSaver";

void SetString(win::HKEY Key, const char* Name, const AnsiString& Value) {
  // The size of a REG_SZ value includes the terminating NUL, hence the + 1: "0" is stored as two
  // bytes.
  win::RegSetValueExA(Key, Name, 0, win::REG_SZ, reinterpret_cast<const uint8_t*>(Value.c_str()),
                      static_cast<win::DWORD>(Value.size() + 1));
}

void SetDword(win::HKEY Key, const char* Name, uint32_t Value) {
  // The bytes are laid out lowest first, as REG_DWORD expects, whatever the host's byte order: 1
  // becomes 01 00 00 00.
  const uint8_t data[4] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8),
                           static_cast<uint8_t>(Value >> 16), static_cast<uint8_t>(Value >> 24)};
  win::RegSetValueExA(Key, Name, 0, win::REG_DWORD, data, sizeof data);
}

// Opens (creating it when missing) a key of the current user for writing; 0 on failure.
win::HKEY CreateUserKey(const char* Path) {
  win::HKEY key = 0;
  if (win::RegCreateKeyExA(win::HKEY_CURRENT_USER, Path, 0, nullptr, 0, win::KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) != win::ERROR_SUCCESS) {
    return 0;
  }
  return key;
}

uintptr_t TaskbarState() {
  win::APPBARDATA data;
  // The shell requires cbSize to be filled in before the message is sent.
  data.cbSize = sizeof data;
  return win::SHAppBarMessage(win::ABM_GETSTATE, &data);
}

}  // namespace

int32_t GetTaskBarHeight() {
  rtl::TRect rect;
  if (!win::TaskbarWindowRect(rect)) return 0;
  // This is the vertical extent, so a Top of 1040 and a Bottom of 1080 give 40; for a taskbar
  // docked left or right it is the long side.
  return rect.Bottom - rect.Top;
}

// The state is a set of bits, so it is masked rather than compared: a state of 3 makes both this
// and IsTaskbarAlwaysOnTop true.
bool IsTaskbarAutoHideOn() { return (TaskbarState() & win::ABS_AUTOHIDE) != 0; }
bool IsTaskbarAlwaysOnTop() { return (TaskbarState() & win::ABS_ALWAYSONTOP) != 0; }

TLinePosition GetTaskbarAnchor() {
  win::APPBARDATA data;
  data.cbSize = sizeof data;
  // Zero means the query failed, so uEdge is not read in that case.
  if (win::SHAppBarMessage(win::ABM_GETTASKBARPOS, &data) == 0) return lpBottom;
  switch (data.uEdge) {
    case win::ABE_LEFT: return lpLeft;
    case win::ABE_TOP: return lpTop;
    case win::ABE_RIGHT: return lpRight;
    default: return lpBottom;
  }
}

void SetWallPaper(const AnsiString& FileName, int32_t Style) {
  win::HKEY key = 0;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, "Control Panel\\Desktop", 0,
                         win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) {
    return;
  }
  if (Style == 0 || Style == 2) SetString(key, "TileWallPaper", "0");
  if (Style == 1) SetString(key, "TileWallPaper", "1");
  SetString(key, "WallpaperStyle", std::to_string(Style));
  SetString(key, "Wallpaper", FileName);
  SetString(key, "ConvertedWallpaper", FileName);
  win::RegCloseKey(key);
  // The call passes no path, so the file name reaches the desktop only through the values written
  // above; it must stay after them.
  win::SystemParametersInfoA(win::SPI_SETDESKWALLPAPER, 0, nullptr, win::SPIF_SENDWININICHANGE);
}

void ShowSysScreenSaver() { win::WinExec(kScreenSaverCommand, 0); }

void InstallScreenSaver(const AnsiString& FileName) {
  // The quotes keep the path a single argument even if it still contains a blank.
  const AnsiString command =
      AnsiString(kScreenSaverCommand) + " \"" + GetShortName(FileName) + "\"";
  win::WinExec(command.c_str(), 0);
}

void EnableTaskManager(bool Enable) {
  // These policies are prohibitions, so the sense is inverted: enabling writes 0 to lift them.
  const uint32_t value = Enable ? 0 : 1;
  if (win::HKEY key =
          CreateUserKey("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\")) {
    SetDword(key, "DisableTaskMgr", value);
    win::RegCloseKey(key);
  }
  // The two keys are handled independently, so a failure to open the first doesn't stop the values
  // under Explorer from being written.
  if (win::HKEY key =
          CreateUserKey("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\")) {
    SetDword(key, "NoChangeStartMenu", value);
    SetDword(key, "NoClose", value);
    SetDword(key, "NoLogOff", value);
    win::RegCloseKey(key);
  }
}

}  // namespace zuv::kelfunction
