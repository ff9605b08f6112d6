// Whole host files for tests that check what a program or a call left on disk, without going
// through the code under test.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace zuv::test {

// The bytes of the host file Path; empty when it cannot be read.
inline std::string ReadHostFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes the host file Path when it goes out of scope (whether or not it was made).
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(std::filesystem::path Path) : path_(std::move(Path)) {}
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

// Creates or replaces the host file Path with Data.
inline void WriteHostFile(const std::filesystem::path& Path, const std::string& Data) {
  std::ofstream(Path, std::ios::binary) << Data;
}

// Waits up to TimeoutMs for the host file Path that another process writes, then a moment for
// the writer to finish, and returns its bytes (empty when it never came).
inline std::string AwaitHostFile(const std::filesystem::path& Path, int TimeoutMs = 5000) {
  for (int waited = 0; waited < TimeoutMs && !std::filesystem::exists(Path); waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ReadHostFile(Path);
}

// A shell script at Path (its folders made) running Body, executable by its owner.
inline void WriteHostScript(const std::filesystem::path& Path, const std::string& Body) {
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream(Path) << "#!/bin/sh\n" << Body << "\n";
  std::filesystem::permissions(Path, std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

}  // namespace zuv::test
