// What a whole-file write left in a folder besides the files it should have: for the tests of
// every function that writes a file anew, on both systems. Header only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zuv::test {

// Names in Folder other than those in Keep: what a write left behind.
inline std::vector<std::string> LeftoverNames(const std::filesystem::path& Folder,
                                              const std::vector<std::string>& Keep) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Folder)) {
    const std::string name = e.path().filename().string();
    bool kept = false;
    for (const auto& k : Keep) kept = kept || k == name;
    if (!kept) names.push_back(name);
  }
  return names;
}

}  // namespace zuv::test
