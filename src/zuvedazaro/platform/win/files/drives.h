// Drives and the current directory: which drive letters exist, the current directory, and the
// full name of a relative name. On Windows these are the system's own.
//
// On Linux they stand on the drive map: which host folder each drive letter (and each mapped
// UNC share) stands for, how a Windows name becomes a host path (case-insensitive component
// lookup, never leaving the drive's folder), and how a host path is shown as a Windows path.
// The map comes from ZUV_DRIVES ("C=/srv/c;Z=/;\\srv\x=/mnt/x"): each entry maps a letter or
// a share to an absolute host folder, an empty folder ("D=") removes a mapping. Letters the
// setting does not name keep their defaults: C: is $XDG_DATA_HOME/zuvedazaro/drive_c (made on
// first use with windows\ and windows\system32\), Z: is the host root "/". The map exists
// only there (the section at the end of this header).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/paths.h"

namespace zuv::win {

// Bit 0 is A:, bit 25 Z:, one bit per drive (on Linux, per mapped letter).
DWORD GetLogicalDrives();

// The current directory, a full Windows path without trailing separator (except a root). On
// Windows it is the process's; on Linux it is the layer's own, whose default is the host's
// working directory shown as a Windows path (C:\ when no drive holds it), and setting it does
// not change the host's working directory.
std::string GetCurrentDir();
// Win32 forms. GetCurrentDirectoryA returns the length written without the NUL, or the size
// needed with the NUL when the buffer is too small. SetCurrentDirectoryA fails with
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing folder, ERROR_DIRECTORY for a file.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, char* lpBuffer);
BOOL SetCurrentDirectoryA(const char* lpPathName);

// The full Windows name of Name (the system's on Windows, pure string work against the current
// directory on Linux); false with the last error set when Name cannot be parsed.
bool FullPathName(std::string_view Name, std::string& Out);
// Win32 form: returns the length without NUL, the size needed with NUL when nBufferLength is
// too small, or 0 on failure. lpFilePart (optional) gets the last component inside lpBuffer,
// or null when the name ends with a separator.
DWORD GetFullPathNameA(const char* lpFileName, DWORD nBufferLength, char* lpBuffer,
                       char** lpFilePart);

#ifndef _WIN32
// The drive map of the Linux build, and the lookup of Windows names on the host through it.
// Windows has no such map: there the names are the system's to resolve.

// Replaces the map by Spec (the ZUV_DRIVES syntax, on top of the defaults) instead of the
// environment. False, with the map unchanged, when an entry is malformed.
bool SetDriveMap(std::string_view Spec);
// Reads ZUV_DRIVES and the XDG folders again (a malformed setting leaves the defaults).
void ReloadDriveMap();
// The host folder of a drive letter (either case), empty when the letter is not mapped.
std::string DriveFolder(char Letter);
// The Windows form of an absolute host path on the drive whose folder is its longest prefix
// ("/tmp/a" is "Z:\tmp\a"); empty when no drive or share holds it.
std::string HostToWinPath(std::string_view HostPath);

// A Windows name found on the host.
struct HostPath {
  WinPath Parsed;          // the full Windows path
  std::string Path;        // the host path (empty for a device name)
  bool Exists = false;     // the host path names an existing entry
  bool Directory = false;  // ... that is a folder
  bool ReadOnly = false;   // ... whose owner has no write permission
  bool DanglingLink = false;  // not Exists, but the host path is a symbolic link (to nothing)
};

// Finds Name on the host: every folder on the way must exist (ERROR_PATH_NOT_FOUND), the last
// component may be missing (Exists false; a new entry keeps the given case). Fails with
// ERROR_PATH_NOT_FOUND for an unmapped drive or share and ERROR_INVALID_NAME for a component
// that cannot be a file name (when ValidateLast is false the last one may hold wildcards).
// A device name ("\\.\NAME") succeeds with an empty Path.
bool ResolvePath(std::string_view Name, HostPath& Out, bool ValidateLast = true);

// The host path that Name spells when every component is taken exactly as written, without
// looking at the host (no entry need exist). False for a device name, an unmapped drive or
// share, a name without components or ending in a separator, or one that cannot be parsed or
// holds an invalid component. A caller that finds an entry there has found what ResolvePath would find.
bool SpelledHostPath(std::string_view Name, std::string& Out);

// The name under which the host folder Folder holds the entry Name: Name itself when it
// exists as given, otherwise an entry equal to it without regard to ASCII case (the smallest
// in byte order when several are), otherwise the entry whose 8.3 short name it is
// (shortnames.h); nothing when none is. Every lookup of a component goes through here. Other
// spellings than the exact one are answered from the folder's cached index, so repeated
// lookups cost no folder scan each.
std::optional<std::string> ResolveComponent(const std::string& Folder, std::string_view Name);
#endif  // !_WIN32

}  // namespace zuv::win
