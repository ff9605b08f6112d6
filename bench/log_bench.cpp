// TLog lines per second from one thread, from 8 threads and from 4 processes, each beside the
// cheapest sound interprocess append doing the same writes in the same run: an flock on a
// kept-open lock file around an O_APPEND write on a kept-open log file (each writer its own
// descriptors). The
// counters give lib_ms, base_ms, ratio (library / baseline) and lines per second of each side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/threads/log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 4000;
const std::u16string kText = u"order 1041 packed and loaded on the truck for the north route";

// A private runtime folder and log folder, so that the benchmark touches no real user folder.
const fs::path& WorkDir() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "zuvbench-log-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    fs::create_directories(fs::path(tmpl) / "run");
    fs::permissions(fs::path(tmpl) / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (fs::path(tmpl) / "run").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(WorkDir(), ec);
    });
    return fs::path(tmpl);
  }();
  return dir;
}

std::string WinName(const fs::path& Host) { return "Z:" + Host.string(); }

// The baseline's line: the same bytes TLog writes.
const std::string& PlainLine() {
  static const std::string line = std::string(kText.begin(), kText.end()) + "\r\n";
  return line;
}

void PlainAppend(const fs::path& File, int Count) {
  const int fd = ::open(File.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  const fs::path lock_path = File.string() + ".lock";
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || lock < 0) std::abort();
  for (int i = 0; i < Count; ++i) {
    if (::flock(lock, LOCK_EX) != 0) std::abort();
    if (::write(fd, PlainLine().data(), PlainLine().size()) < 0) std::abort();
    ::flock(lock, LOCK_UN);
  }
  ::close(lock);
  ::close(fd);
}

void LibAppend(const fs::path& File, const std::string& Mutex, int Count) {
  zuv::kelLog::TLog log(WinName(File), Mutex);
  for (int i = 0; i < Count; ++i) log.LogMsg(kText);
}

// Runs Job(Index) on N threads and waits for them.
template <class Fn>
void OnThreads(int N, Fn Job) {
  std::vector<std::thread> threads;
  for (int t = 0; t < N; ++t) threads.emplace_back([&, t] { Job(t); });
  for (auto& t : threads) t.join();
}

// Runs Job() in N child processes and waits for them.
template <class Fn>
void InProcesses(int N, Fn Job) {
  std::vector<pid_t> children;
  for (int p = 0; p < N; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      Job();
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t c : children) ::waitpid(c, nullptr, 0);
}

void Publish(benchmark::State& State) {
  State.counters["lib_lines_per_s"] = kLines / (State.counters["lib_ms"] / 1e3);
  State.counters["base_lines_per_s"] = kLines / (State.counters["base_ms"] / 1e3);
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * kLines);
}

void BM_LogOneThread(benchmark::State& State) {
  const fs::path lib = WorkDir() / "one-lib.log";
  const fs::path base = WorkDir() / "one-base.log";
  zuv::bench::Compare(
      State,
      [&] {
        fs::remove(lib);
        LibAppend(lib, "bench-one", kLines);
      },
      [&] {
        fs::remove(base);
        PlainAppend(base, kLines);
      });
  Publish(State);
}

void BM_LogEightThreads(benchmark::State& State) {
  const fs::path lib = WorkDir() / "eight-lib.log";
  const fs::path base = WorkDir() / "eight-base.log";
  zuv::bench::Compare(
      State,
      [&] {
        fs::remove(lib);
        OnThreads(8, [&](int) { LibAppend(lib, "bench-eight", kLines / 8); });
      },
      [&] {
        fs::remove(base);
        OnThreads(8, [&](int) { PlainAppend(base, kLines / 8); });
      });
  Publish(State);
}

void BM_LogFourProcesses(benchmark::State& State) {
  const fs::path lib = WorkDir() / "four-lib.log";
  const fs::path base = WorkDir() / "four-base.log";
  int round = 0;
  zuv::bench::Compare(
      State,
      [&] {
        fs::remove(lib);
        // A fresh name each round: no lock of this process is inherited by the children.
        const std::string mutex = "bench-four-" + std::to_string(++round);
        InProcesses(4, [&] { LibAppend(lib, mutex, kLines / 4); });
      },
      [&] {
        fs::remove(base);
        InProcesses(4, [&] { PlainAppend(base, kLines / 4); });
      });
  Publish(State);
}

BENCHMARK(BM_LogOneThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogEightThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFourProcesses)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
