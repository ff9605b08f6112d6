// Folder listing: FindFirstFileA / FindNextFileA / FindClose with the Windows wildcard rules.
// On Windows the listing and the matching are the system's (FindFirstFileW), names converted
// from and to the ANSI code page; the Linux build keeps the same rules itself, as follows.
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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/files_time.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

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
// ERROR_INVALID_NAME for a malformed name (on Windows "<", ">" and '"' are wildcards of the
// system's own). Names longer than MAX_PATH - 1 bytes are skipped.
HANDLE FindFirstFileA(const char* lpFileName, WIN32_FIND_DATAA* lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// One folder read for a tree walk, in one pass and without the status call per entry that
// FindFirstFileA makes: every entry but "." and ".." in the order the host delivers them, each
// with what the listing itself tells (its name and kind). The 8.3 alias and the attributes of
// an entry are read only when asked, so a walk that needs attributes for its folders alone
// pays for those alone. The answers are those FindFirstFileA gives for the same entry
// (Matches follows MatchesPattern, the Windows rules, on both systems).
class FolderEntries {
 public:
  FolderEntries();
  ~FolderEntries();
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  // Reads the folder Folder (a Windows name, resolved like any name). False with the last
  // error set (ERROR_PATH_NOT_FOUND for a missing folder or a file) and no entries.
  bool Read(std::string_view Folder);
  size_t Count() const noexcept { return names_.size(); }
  const std::string& Name(size_t I) const { return names_[I]; }
  // The 8.3 alias (cAlternateFileName): empty when the name is an 8.3 name already.
  std::string ShortName(size_t I);
  // Pattern (Windows wildcards) matches the name or else the alias, as in FindFirstFileA.
  bool Matches(size_t I, std::string_view Pattern);
  // A folder, or a link to one (a dangling link is neither).
  bool IsDirectory(size_t I);
  // A symbolic link (FILE_ATTRIBUTE_REPARSE_POINT).
  bool IsLink(size_t I);
  // The attributes FindFirstFileA reports; INVALID_FILE_ATTRIBUTES (all bits set) when the
  // entry has gone meanwhile.
  DWORD Attributes(size_t I);

 private:
  // The host's hold on the folder read (its open folder, the kinds the listing told, the
  // short-name index), defined by the host's source.
  struct Host;
  Host& HostState();

  std::unique_ptr<Host> host_;
  std::vector<std::string> names_;
};

}  // namespace zuv::win
