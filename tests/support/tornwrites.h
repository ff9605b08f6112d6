// Whole-file writes under attack, for the tests of every function that writes a file anew:
// a writer killed at random moments, and a small file system that fills up. Header only.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/leftovers.h"

namespace zuv::test {

// What KillWriterAtRandom saw.
struct KillReport {
  int Torn = 0;      // rounds after which Look() found neither the old nor the new content
  int Leftover = 0;  // rounds after which the next write still found a temporary in the folder
};

// Rounds times: forks a child that runs Write(I) for I = 0, 1, 2, ... without end, kills it
// (with its whole process group, so programs it runs die with it) after a random delay of up
// to MaxDelayUs, and then asks Whole() whether the file holds one
// complete content (the old or the new one), runs Next() (one more write in this process,
// which removes what dead writers left) and counts the names Leftovers() finds. Write runs in
// the child only and must not return on failure (it may _exit).
inline KillReport KillWriterAtRandom(int Rounds, unsigned Seed, unsigned MaxDelayUs,
                                     const std::function<void(int)>& Write,
                                     const std::function<bool()>& Whole,
                                     const std::function<void()>& Next,
                                     const std::function<size_t()>& Leftovers) {
  KillReport report;
  std::mt19937 rng(Seed);
  for (int round = 0; round < Rounds; ++round) {
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      ::setpgid(0, 0);
      for (int i = 0;; ++i) Write(i);
    }
    ::setpgid(pid, pid);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % MaxDelayUs));
    ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!Whole()) ++report.Torn;
    Next();
    if (Leftovers() != 0) ++report.Leftover;
  }
  return report;
}

// A tmpfs of SizeKb kilobytes mounted on a new folder Path for the scope (mounting needs root,
// as in CI); Ok() is false, and nothing is mounted, where it cannot be.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& Path, int SizeKb) : path_(Path) {
    std::filesystem::create_directories(path_);
    const std::string cmd = "mount -t tmpfs -o size=" + std::to_string(SizeKb) + "k tmpfs '" +
                            path_.string() + "' 2>/dev/null";
    ok_ = ::geteuid() == 0 && std::system(cmd.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (ok_) std::system(("umount '" + path_.string() + "'").c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  bool ok_ = false;
};

}  // namespace zuv::test

// Fails the test unless Small is mounted. Mounting needs root: scripts/test.sh runs the tests
// as root (through sudo for a user), as CI does.
#define ZUV_NEED_SMALL_FILE_SYSTEM(Small)                                             \
  do {                                                                                \
    if (!(Small).Ok()) {                                                              \
      GTEST_FAIL() << (::geteuid() == 0 ? "cannot mount a small file system"          \
                                        : "mounting a small file system needs root"); \
    }                                                                                 \
  } while (0)
