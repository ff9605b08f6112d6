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
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvbench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return dir;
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
