// The shell's special folders (SHGetSpecialFolderLocation, SHGetPathFromIDListA) and the
// taskbar (SHAppBarMessage).
//
// On Windows both are the system's: the folders are the user's own (SHGetFolderPathW), any
// CSIDL the system knows is answered, and the system's item lists are copied into the shell
// allocator's table, so a caller holds the same kind of handle on both systems. The taskbar is
// the system's (under Wine's null display driver there is none).
//
// On Linux special folders map to the freedesktop user folders as xdg-user-dir finds them
// ($XDG_CONFIG_HOME/user-dirs.dirs, else the XDG_*_DIR variables, else $HOME, and
// $HOME/Desktop for the desktop), shown as Windows paths through the drive map:
//   0 desktop (DESKTOP), 5 personal (DOCUMENTS), 13 music (MUSIC), 14 video (VIDEOS),
//   39 pictures (PICTURES), 40 profile ($HOME),
//   26 application data ($XDG_CONFIG_HOME, default $HOME/.config),
//   28 local application data ($XDG_DATA_HOME, default $HOME/.local/share),
//   35 C:\ProgramData, 36 the Windows folder, 37 the system folder, 38 C:\Program Files.
// The virtual folders (3 control panel, 4 printers, 10 recycle bin, 17 my computer,
// 18 network) have item lists without a file-system path; any other CSIDL is refused. A
// folder on no drive has no path either. A fresh user registry hive is seeded from the same
// map (SeedUserShellFolders), so the registry's Shell Folders and these calls agree.
//
// On Linux the taskbar is virtual: by default there is none, as on a desktop without a taskbar;
// ZUV_TASKBAR or SetTaskbar put one on an edge of the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::win {

inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_CONTROLS = 3;
inline constexpr int CSIDL_PRINTERS = 4;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_BITBUCKET = 10;
inline constexpr int CSIDL_MYMUSIC = 13;
inline constexpr int CSIDL_MYVIDEO = 14;
inline constexpr int CSIDL_DRIVES = 17;
inline constexpr int CSIDL_NETWORK = 18;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_WINDOWS = 36;
inline constexpr int CSIDL_SYSTEM = 37;
inline constexpr int CSIDL_PROGRAM_FILES = 38;
inline constexpr int CSIDL_MYPICTURES = 39;
inline constexpr int CSIDL_PROFILE = 40;


// Item lists are the shell allocator's handles (com.h): SHGetSpecialFolderLocation makes one,
// CoTaskMemFree (or ILFree) frees it.
using PIDLIST_ABSOLUTE = LPITEMIDLIST;

#ifndef _WIN32
// Linux only: the host folder of a CSIDL, or "" for a virtual folder; nullopt for an unknown
// CSIDL.
std::optional<std::string> SpecialFolderHostPath(int Csidl);
// Linux only: the host folder xdg-user-dir NAME gives (NAME as DESKTOP, DOCUMENTS, PICTURES,
// ...).
std::string XdgUserDir(std::string_view Name);
#endif
// The Windows path of a CSIDL without trailing backslash (a drive root keeps its own), or ""
// when it has none.
std::string SpecialFolderPath(int Csidl);

// S_OK with a new item list in *ppidl: the drive path of the folder, or for a virtual folder
// (or, on Linux, one that lies on no drive) a root item of its class; E_INVALIDARG for an
// unknown CSIDL (on Windows the system's error for a folder it cannot give), and *ppidl 0.
// hwndOwner is not used.
HRESULT SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, PIDLIST_ABSOLUTE* ppidl);
// Copies the path the item list names and a NUL into pszPath (at least MAX_PATH bytes); FALSE,
// with pszPath empty, for a list without a file-system path, a path of MAX_PATH bytes or more,
// or a handle that is not a live list.
BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE pidl, char* pszPath);
// Frees an item list of the shell allocator (ILFree); 0 is allowed.
void CoTaskMemFree(PIDLIST_ABSOLUTE pv);

#ifndef _WIN32
// Linux only (the system keeps its own): writes "Control Panel\Desktop" (empty) and
// Explorer\Shell Folders with "Personal", "My Pictures", "Desktop" and "AppData" from the
// special-folder map into HKEY_CURRENT_USER, leaving values that exist as they are. The
// registry calls it once when it creates the user hive.
void SeedUserShellFolders();
#endif

inline constexpr uint32_t ABM_GETSTATE = 4;
inline constexpr uint32_t ABM_GETTASKBARPOS = 5;
inline constexpr uint32_t ABS_AUTOHIDE = 1;
inline constexpr uint32_t ABS_ALWAYSONTOP = 2;
inline constexpr uint32_t ABE_LEFT = 0;
inline constexpr uint32_t ABE_TOP = 1;
inline constexpr uint32_t ABE_RIGHT = 2;
inline constexpr uint32_t ABE_BOTTOM = 3;

// The Windows field order with a native-size window handle and lParam (36 bytes in the
// 32-bit layout). cbSize must be sizeof(APPBARDATA).
struct APPBARDATA {
  DWORD cbSize = 0;
  HWND hWnd = 0;
  uint32_t uCallbackMessage = 0;
  uint32_t uEdge = 0;
  rtl::TRect rc;
  LPARAM lParam = 0;
};

struct TTaskbar {
  uint32_t Edge = ABE_BOTTOM;
  rtl::TRect Rect;  // in screen co-ordinates
  bool AutoHide = false;
  bool AlwaysOnTop = false;
};

// Reads ZUV_TASKBAR's syntax: "none", or an edge (left, top, right, bottom) followed by optional
// comma-separated items: a thickness in pixels (default 40), "autohide", "ontop"; the
// rectangle spans that edge of the screen (SM_CXSCREEN, SM_CYSCREEN).
std::optional<std::optional<TTaskbar>> ParseTaskbar(std::string_view Text);
// The taskbar now (on Windows the system's: its edge, rectangle and state); nullopt when
// there is none.
std::optional<TTaskbar> CurrentTaskbar();
#ifndef _WIN32
// Linux only: sets the taskbar (nullopt: none); ReloadTaskbar reads ZUV_TASKBAR again.
void SetTaskbar(std::optional<TTaskbar> Taskbar);
void ReloadTaskbar();
#endif
// The window rectangle of the taskbar's window (class "Shell_TrayWnd", the parent of its
// "ReBarWindow32" child); false when there is no taskbar. On Windows the system's window.
bool TaskbarWindowRect(rtl::TRect& Rect);

// ABM_GETSTATE gives the state bits (0 without a taskbar); ABM_GETTASKBARPOS fills uEdge and
// rc and gives TRUE, or FALSE without a taskbar. Other messages, a null record or a wrong
// cbSize give 0.
uintptr_t SHAppBarMessage(uint32_t dwMessage, APPBARDATA* pData);

}  // namespace zuv::win
