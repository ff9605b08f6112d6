// RunDosCommand capturing 1 MiB of console output against a plain popen read loop that
// collects the same lines, both in the same run: once as 16,384 lines of 64 bytes written in
// large buffered blocks, once as 4,096 lines of 256 bytes each written on its own (many small
// chunks, where a pause between reads would show). Reports lib_ms, base_ms and their ratio
// (library / baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/system/processes.h"

namespace {

// "line 000001 xxx...x" lines of Width bytes (with the line break), Count of them, in large
// blocks (seq) or one write per line (the shell's echo).
std::string Printer(int Count, int Width, bool LineByLine) {
  const std::string filler(static_cast<std::size_t>(Width - 13), 'x');
  if (!LineByLine) {
    return "seq -f 'line %06g " + filler + "' 1 " + std::to_string(Count);
  }
  return "i=100000; while [ $i -lt " + std::to_string(100000 + Count) + " ]; do echo \"line $i " +
         filler + "\"; i=$((i+1)); done";
}

void Capture(benchmark::State& State, int Count, int Width, bool LineByLine) {
  const std::string shell = Printer(Count, Width, LineByLine);
  const std::string command = "cmd /c " + shell;
  zuv::bench::Compare(
      State,
      [&] {
        zuv::rtl::TStringList out;
        zuv::kelfunction::RunDosCommand(command, &out);
        if (out.Count() != Count) std::abort();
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
        if (out.size() != static_cast<std::size_t>(Count)) std::abort();
        return out.size();
      });
}

void BM_RunDosCommand_1MiB(benchmark::State& State) { Capture(State, 16384, 64, false); }
BENCHMARK(BM_RunDosCommand_1MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RunDosCommand_1MiB_LineByLine(benchmark::State& State) { Capture(State, 4096, 256, true); }
BENCHMARK(BM_RunDosCommand_1MiB_LineByLine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
