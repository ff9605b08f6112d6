// Windows path names as pure strings: parsing a name into its root (drive letter, UNC share
// or device) and components, the normalisation GetFullPathNameA performs ("." and ".."
// resolved, both "\" and "/" taken as separators, "\\?\" prefixes dropped), and the text of a
// parsed path. Nothing here touches the host file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

enum class PathRoot : uint8_t { Drive, Unc, Device };

struct WinPath {
  PathRoot Root = PathRoot::Drive;
  char Drive = 0;      // 'A'..'Z' (upper case) for a drive path
  std::string Server;  // server and share of a UNC path, as given
  std::string Share;
  std::string Device;  // the name after "\\.\" of a device path
  // Never empty, "." or "..": ".." cannot climb above the root.
  std::vector<std::string> Components;
  bool TrailingSeparator = false;  // the name ended with a separator
};

// Parses Name into a full path. A relative name ("a\b", "\a", "C:a") is taken against Cwd,
// which must be a full drive or UNC path; "C:a" is relative to Cwd only when Cwd is on C:,
// otherwise to the root of C:. Fails (false, Error set) for an empty name or one holding a
// NUL (ERROR_PATH_NOT_FOUND / ERROR_INVALID_NAME) and for a UNC name without a share
// (ERROR_BAD_PATHNAME). Wildcards and other characters invalid in file names are kept.
bool ParseFullPath(std::string_view Name, std::string_view Cwd, WinPath& Out, DWORD& Error);

// "C:\a\b", "\\server\share\a", "\\.\NAME"; a drive root is "C:\"; a trailing separator is
// kept when the parsed name had one.
std::string FormatWinPath(const WinPath& Path);

// True when Name can be a file name: not empty, no control character and none of
// < > : " / \ | ? *.
bool IsValidComponent(std::string_view Name) noexcept;

// True for '\' and '/', the separators of the file API.
inline constexpr bool IsPathSeparator(char C) noexcept { return C == '\\' || C == '/'; }

}  // namespace zuv::win
