// Queuing 10,000 small streams into a TStreamListToFile and waiting for the file, beside a plain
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

constexpr int kStreams = 10000;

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

// Small records of 40 to 167 bytes.
const std::vector<std::string>& Records() {
  static const std::vector<std::string> records = [] {
    std::vector<std::string> r;
    for (int i = 0; i < kStreams; ++i) {
      r.push_back("record " + std::to_string(i) + " " + std::string(32 + i % 128, 'a' + i % 26));
    }
    return r;
  }();
  return records;
}

void Library(const fs::path& File) {
  zuv::kelClasses::TStreamListToFile writer;
  writer.SetFileName("Z:" + File.string());
  for (const auto& r : Records()) {
    auto* m = new zuv::rtl::TMemoryStream();
    m->WriteBuffer(r.data(), static_cast<int32_t>(r.size()));
    writer.AddObject(m);
  }
  if (!writer.WaitForFinished(false)) std::abort();
}

void Plain(const fs::path& File) {
  std::FILE* f = std::fopen(File.c_str(), "wb");
  if (f == nullptr) std::abort();
  for (const auto& r : Records()) {
    // The same copy into a buffer of its own that each queued stream makes.
    std::string copy = r;
    std::fwrite(copy.data(), 1, copy.size(), f);
  }
  std::fclose(f);
}

void BM_QueueTenThousandStreams(benchmark::State& State) {
  const fs::path lib = WorkDir() / "lib.bin";
  const fs::path base = WorkDir() / "base.bin";
  Records();
  zuv::bench::Compare(
      State, [&] { Library(lib); }, [&] { Plain(base); });
  if (fs::file_size(lib) != fs::file_size(base)) State.SkipWithError("the files differ");
  State.counters["lib_streams_per_s"] = kStreams / (State.counters["lib_ms"] / 1e3);
  State.counters["base_streams_per_s"] = kStreams / (State.counters["base_ms"] / 1e3);
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * kStreams);
}

BENCHMARK(BM_QueueTenThousandStreams)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
