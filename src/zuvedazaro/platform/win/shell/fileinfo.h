// The shell's icons for files: SHGetFileInfoA with the icon flags and ExtractAssociatedIconA.
//
// On Windows both are the system's (SHGetFileInfoW, ExtractAssociatedIconW): the icons are the
// shell's, the handles are system icons, and iIcon is the index in the system image list. The
// argument checks below hold on both systems. Everything else in this comment describes Linux.
//
// On Linux the icon of a file type: the name's MIME type from the shared MIME database (mime/globs2
// of the data folders, highest weight first, then the longest pattern; case-insensitive unless the
// rule says otherwise), its icon name (mime/icons, then the type with '/' as '-', then
// mime/generic-icons, then MEDIA-x-generic) and the PNG of exactly 16 x 16 (small) or 32 x 32
// (large) of that name in the icon theme (ZUV_ICON_THEME, default Adwaita, then hicolor):
// icons/THEME/SxS/{mimetypes,places}/NAME.png. Themes also ship SVG, which is not read. When no
// theme has the PNG, or ZUV_FILE_ICONS=builtin forces it, the icon is the built-in picture of the
// type's broad class (text, image, audio, video, application, folder, other). Without a MIME
// database the class comes from a built-in table of common extensions.
//
// An icon found in a theme has the PNG's pixels as its 32-bit colour bitmap (alpha kept) and a
// mask that is 1 where alpha is 0, and carries the PNG's bytes (written back when the icon is
// saved). A theme PNG that does not decode is passed over like a missing one. Every call hands
// out a new icon handle, which the caller destroys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::win {

inline constexpr uint32_t SHGFI_LARGEICON = 0x0;
inline constexpr uint32_t SHGFI_SMALLICON = 0x1;
inline constexpr uint32_t SHGFI_USEFILEATTRIBUTES = 0x10;
inline constexpr uint32_t SHGFI_ICON = 0x100;

struct SHFILEINFOA {
  HICON hIcon = 0;
  int32_t iIcon = 0;
  DWORD dwAttributes = 0;
  char szDisplayName[260] = {};
  char szTypeName[80] = {};
};

// The broad classes of the built-in icons; iIcon of SHFILEINFOA is the class's number.
enum TFileIconClass : int32_t {
  ficOther,
  ficText,
  ficImage,
  ficAudio,
  ficVideo,
  ficApplication,
  ficFolder
};

// With SHGFI_ICON: Info->hIcon gets a new icon of the type of Path (16 x 16 with
// SHGFI_SMALLICON, else 32 x 32) and iIcon its class (on Windows its system image index);
// returns 1. With SHGFI_USEFILEATTRIBUTES
// the file need not exist and FileAttributes (FILE_ATTRIBUTE_DIRECTORY) says whether it is a
// folder; without it Path must exist (0, ERROR_FILE_NOT_FOUND otherwise). 0 with
// ERROR_INVALID_PARAMETER for a null Path or Info, ERROR_NOT_SUPPORTED for flags other than
// the four above or without SHGFI_ICON.
uintptr_t SHGetFileInfoA(const char* Path, DWORD FileAttributes, SHFILEINFOA* Info,
                         uint32_t InfoSize, uint32_t Flags);

// The icon associated with the file IconPath: for an executable (a PE file the resource
// reader loads; only files starting with "MZ" are tried) the image nearest to 32 x 32 of its
// first icon group; for an icon or cursor file (reserved 0, type 1 or 2) its first image;
// otherwise (and for an executable without icons) the 32 x 32 PNG of the program that the
// desktop's associations name for the file's MIME type (mimeapps.list [Default Applications]
// in $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and the data folders' applications/, then that
// program's desktop entry Icon= in the theme's apps/), or else the large icon of the file's
// type. *Index is set to 0 (on Windows: the icon's index in the file the system took it from).
// 0 for a missing file, a folder or a name of 2050 bytes or more (no NUL in the first 2050).
// IconPath is left as it is.
HICON ExtractAssociatedIconA(HINSTANCE Instance, char* IconPath, WORD* Index);

// The MIME type of a name ("" when there is none or nothing matches); for tests and the command
// line. On Linux by the database above; on Windows the content type the system's file
// associations give its extension.
std::string FileMimeType(std::string_view Name);

#ifndef _WIN32
// Linux only. Settings: the built-ins forced or not (instead of ZUV_FILE_ICONS), the theme (instead
// of ZUV_ICON_THEME), the data folders, ':'-separated, searched for mime/ and icons/ (instead of
// $XDG_DATA_HOME and $XDG_DATA_DIRS). An empty value goes back to the environment's.
void SetBuiltinFileIcons(bool Forced);
void SetIconTheme(const std::string& Theme);
void SetIconDataDirs(const std::string& Dirs);
void ResetFileIconSettings();
#endif

}  // namespace zuv::win
