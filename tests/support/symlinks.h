// Symbolic links made by the system for tests, on both systems. Wine 8.0 has no symbolic links
// of its own: its CreateSymbolicLinkW reports success and makes nothing (a Wine fault), so a
// test asks LinksWork() and states what Wine does without them.
#pragma once

#include <filesystem>

namespace zuv::test {

#ifdef _WIN32
// CreateSymbolicLinkW (unprivileged where the system allows it); true when Link exists
// afterwards as a link.
bool MakeSymbolicLink(const std::filesystem::path& Target, const std::filesystem::path& Link);
#else
inline bool MakeSymbolicLink(const std::filesystem::path& Target,
                             const std::filesystem::path& Link) {
  std::error_code ec;
  std::filesystem::create_symlink(Target, Link, ec);
  return !ec;
}
#endif

}  // namespace zuv::test
