// The folder a files test works in, on both systems: on Linux the temporary C: drive of
// TempDrive (so Name("a.txt") is "C:\a.txt"), on Windows a fresh folder of the sandbox (so
// Name("a.txt") is that folder's full name with "\a.txt"). The current directory is the
// folder while the fixture lives.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "support/sandbox.h"
#else
#include "support/tempdrive.h"
#endif

namespace zuv::test {

class TestFolder {
 public:
#ifdef _WIN32
  // (The system's header stays out: its macros would clash with the library's names.)
  TestFolder() {
    static int count = 0;
    // create_directory is false for a folder that exists, so the name is this fixture's.
    do {
      folder_ = Sandbox::Root() / ("drive-" + std::to_string(++count));
    } while (!std::filesystem::create_directory(folder_));
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::current_path(saved_cwd_, ec);
    // Read-only entries cannot be removed as they are.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& Folder() const noexcept { return folder_; }
  std::string Name(std::string_view Relative) const {
    return folder_.string() + "\\" + std::string(Relative);
  }
#else
  TestFolder() = default;
  const std::filesystem::path& Folder() const noexcept { return drive_.Folder(); }
  std::string Name(std::string_view Relative) const { return "C:\\" + std::string(Relative); }
#endif
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The host path of a name relative to the folder, given with '/' ("dir/a.txt").
  std::filesystem::path Host(std::string_view Relative) const {
    return Folder() / std::filesystem::path(Relative);
  }
  // Writes or reads a whole file under the folder (its folders made).
  void Put(std::string_view Relative, std::string_view Content) const {
    const auto path = Host(Relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
  }
  std::string Get(std::string_view Relative) const {
    std::ifstream in(Host(Relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
#ifdef _WIN32
  std::filesystem::path folder_;
  std::filesystem::path saved_cwd_;
#else
  TempDrive drive_;
#endif
};

}  // namespace zuv::test
