// RunDosCommand capturing 1 MiB of console output (16,384 lines of 64 bytes) against a plain
// popen read loop that collects the same lines, both in the same run. Reports lib_ms, base_ms
// and their ratio (library / baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/system/processes.h"

namespace {

constexpr int kLines = 16384;

// The shell command that prints the lines: "line 000001 xxx...x" (63 bytes and a line break).
std::string Printer() {
  return "seq -f 'line %06g " + std::string(51, 'x') + "' 1 " + std::to_string(kLines);
}

void BM_RunDosCommand_1MiB(benchmark::State& State) {
  const std::string command = "cmd /c " + Printer();
  const std::string shell = Printer();
  zuv::bench::Compare(
      State,
      [&] {
        zuv::rtl::TStringList out;
        zuv::kelfunction::RunDosCommand(command, &out);
        if (out.Count() != kLines) std::abort();
        return out.Count();
      },
      [&] {
        std::vector<std::string> out;
        FILE* pipe = ::popen((shell + " 2>&1").c_str(), "r");
        if (pipe == nullptr) std::abort();
        char* line = nullptr;
        std::size_t cap = 0;
        ssize_t n;
        while ((n = ::getline(&line, &cap, pipe)) > 0) {
          while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
          out.emplace_back(line, static_cast<std::size_t>(n));
        }
        std::free(line);
        ::pclose(pipe);
        if (out.size() != static_cast<std::size_t>(kLines)) std::abort();
        return out.size();
      });
}
BENCHMARK(BM_RunDosCommand_1MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
