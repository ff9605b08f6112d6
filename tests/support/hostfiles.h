// Whole host files for tests that check what a program or a call left on disk, without going
// through the code under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zuv::test {

// The bytes of the host file Path; empty when it cannot be read.
inline std::string ReadHostFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or replaces the host file Path with Data.
inline void WriteHostFile(const std::filesystem::path& Path, const std::string& Data) {
  std::ofstream(Path, std::ios::binary) << Data;
}

}  // namespace zuv::test
