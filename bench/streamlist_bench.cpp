// Queuing 10,000 (and 40,000, to show the cost is linear) small streams into a
// TStreamListToFile and waiting for the file, beside a plain
// loop writing the same 10,000 buffers one after another into a file in the same run. The
// counters give lib_ms, base_ms, ratio (library / baseline) and streams per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/threads/objlistthread.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxStreams = 40000;

const fs::path& WorkDir() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "zuvbench-streams-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(WorkDir(), ec);
    });
    return fs::path(tmpl);
  }();
  return dir;
}

// Small records of 40 to 167 bytes; the first Count are queued.
const std::vector<std::string>& AllRecords() {
  static const std::vector<std::string> records = [] {
    std::vector<std::string> r;
    for (int i = 0; i < kMaxStreams; ++i) {
      r.push_back("record " + std::to_string(i) + " " + std::string(32 + i % 128, 'a' + i % 26));
    }
    return r;
  }();
  return records;
}

std::vector<std::string> Records(int Count) {
  return {AllRecords().begin(), AllRecords().begin() + Count};
}

void Library(const fs::path& File, const std::vector<std::string>& Records) {
  zuv::kelClasses::TStreamListToFile writer;
  writer.SetFileName("Z:" + File.string());
  for (const auto& r : Records) {
    auto* m = new zuv::rtl::TMemoryStream();
    m->WriteBuffer(r.data(), static_cast<int32_t>(r.size()));
    writer.AddObject(m);
  }
  if (!writer.WaitForFinished(false)) std::abort();
}

void Plain(const fs::path& File, const std::vector<std::string>& Records) {
  std::FILE* f = std::fopen(File.c_str(), "wb");
  if (f == nullptr) std::abort();
  for (const auto& r : Records) {
    // The same copy into a buffer of its own that each queued stream makes.
    std::string copy = r;
    std::fwrite(copy.data(), 1, copy.size(), f);
  }
  std::fclose(f);
}

void BM_QueueStreams(benchmark::State& State) {
  const fs::path lib = WorkDir() / "lib.bin";
  const fs::path base = WorkDir() / "base.bin";
  const int kStreams = static_cast<int>(State.range(0));
  const std::vector<std::string> records = Records(kStreams);
  zuv::bench::Compare(
      State, [&] { Library(lib, records); }, [&] { Plain(base, records); });
  if (fs::file_size(lib) != fs::file_size(base)) State.SkipWithError("the files differ");
  State.counters["lib_streams_per_s"] = kStreams / (State.counters["lib_ms"] / 1e3);
  State.counters["base_streams_per_s"] = kStreams / (State.counters["base_ms"] / 1e3);
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * kStreams);
}

BENCHMARK(BM_QueueStreams)
    ->Arg(10'000)
    ->Arg(40'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
