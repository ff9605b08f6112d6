/*
 * Creates a symbolic link through the Windows API and confirms it by looking at the result.
 */
#include <windows.h>

#include "support/symlinks.h"

namespace zuv::test {

bool MakeSymbolicLink(const std::filesystem::path& Target, const std::filesystem::path& Link) {
  // 0x2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE (developer mode), ignored elsewhere.
  const DWORD folder = std::filesystem::is_directory(Target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  if (!::CreateSymbolicLinkW(Link.c_str(), Target.c_str(), folder | 0x2)) return false;
  // The attributes are those of the link itself, not of its target.
  const DWORD attrs = ::GetFileAttributesW(Link.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace zuv::test
