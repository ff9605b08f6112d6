// The scratch folder of a benchmark program: a private temporary host folder made on first
// use and removed when the program ends, optionally mapped as a drive, so that a benchmark
// touches no real user folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::bench {

inline const std::filesystem::path& ScratchFolder() {
  // Never destroyed: the removal at exit runs after static objects made before it are gone.
  static const std::filesystem::path* const dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvbench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    auto* made = new std::filesystem::path(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    return made;
  }();
  return *dir;
}

// The scratch folder, mapped as drive Letter (the map is set once, on the first call).
inline const std::filesystem::path& ScratchDrive(char Letter) {
  static const bool mapped = [Letter] {
    return win::SetDriveMap(std::string(1, Letter) + "=" + ScratchFolder().string());
  }();
  if (!mapped) std::abort();
  return ScratchFolder();
}

}  // namespace zuv::bench
