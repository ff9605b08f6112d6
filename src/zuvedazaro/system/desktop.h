// The taskbar's size, state and edge, and the desktop settings of the current user: the
// wallpaper, the screen saver and the lock-down policies. The taskbar is the platform's
// virtual one (none by default); the settings go to the registry of the current user, and
// the desktop itself is told through SystemParametersInfoA, which the platform records
// without touching the host's desktop.
#pragma once

#include <cstdint>

#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// The height of the taskbar window (the parent of the "ReBarWindow32" child of
// "Shell_TrayWnd"); 0 when there is no taskbar.
int32_t GetTaskBarHeight();
// ABM_GETSTATE: the auto-hide (value 1) and always-on-top (value 2) bits; False without a
// taskbar.
bool IsTaskbarAutoHideOn();
bool IsTaskbarAlwaysOnTop();
// The taskbar's edge (ABM_GETTASKBARPOS): lpLeft, lpTop, lpRight or lpBottom; lpBottom for any
// other value and when the query fails (no taskbar).
TLinePosition GetTaskbarAnchor();

// Writes the wallpaper values of "Control Panel\Desktop" (nothing when that key is missing):
// "TileWallPaper" "0" for Style 0 or 2, "1" for 1, left alone otherwise; "WallpaperStyle"
// Style in decimal; "Wallpaper" and "ConvertedWallpaper" FileName; then tells the desktop
// (SPI_SETDESKWALLPAPER, SPIF_SENDWININICHANGE).
void SetWallPaper(const AnsiString& FileName, int32_t Style);
// Starts "rundll32.exe desk.cpl,InstallScreenSaver" hidden (WinExec).
void ShowSysScreenSaver();
// Starts rundll32.exe desk.cpl,InstallScreenSaver "SHORT" hidden, SHORT the 8.3 form of
// FileName (GetShortName).
void InstallScreenSaver(const AnsiString& FileName);
// Writes the user policies: DisableTaskMgr under Policies\System, NoChangeStartMenu, NoClose
// and NoLogOff under Policies\Explorer, each a DWORD 1 when Enable is False and 0 when True
// (the keys are created when missing).
void EnableTaskManager(bool Enable);

}  // namespace zuv::kelfunction
