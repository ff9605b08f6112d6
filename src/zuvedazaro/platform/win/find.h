// Folder listing: FindFirstFileA / FindNextFileA / FindClose with the Windows wildcard rules.
//
// The pattern is the last component of the name; the folder before it is resolved like any
// name (drive letters, either separator, any case, short names). Matching ignores ASCII case
// and is tried against each entry's name and its 8.3 short name. "." and ".." come first in
// every folder but the root of a drive or share, then the entries in the order the host
// delivers them (never sorted). A name without wildcards finds that one entry under the name
// the file system holds. The listing is taken when the search starts, so entries made or
// removed meanwhile do not disturb it. A symbolic link is reported with
// FILE_ATTRIBUTE_REPARSE_POINT (attrib.h) so that walks can refuse to descend through it.
#pragma once

#include <string_view>

#include "zuvedazaro/platform/win/errors.h"
#include "zuvedazaro/platform/win/files_time.h"
#include "zuvedazaro/platform/win/handles.h"

namespace zuv::win {

inline constexpr DWORD MAX_PATH = 260;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  char cFileName[MAX_PATH] = {};
  char cAlternateFileName[14] = {};  // the 8.3 name when the name is not one, else empty
};

// Windows wildcard match without regard to ASCII case: "*" matches any run, "?" any one
// character or nothing at the end of the name or before a ".", a pattern ending in ".*" also
// matches names without a dot ("*.*" matches everything), one ending in "." matches only
// names without a dot.
bool MatchesPattern(std::string_view Pattern, std::string_view Name) noexcept;

// Starts a listing of lpFileName ("C:\dir\*.txt"). INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing,
// ERROR_INVALID_NAME for a malformed name. Names longer than MAX_PATH - 1 bytes are skipped.
HANDLE FindFirstFileA(const char* lpFileName, WIN32_FIND_DATAA* lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

}  // namespace zuv::win
