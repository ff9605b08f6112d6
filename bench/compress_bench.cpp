// Compress of 64 MiB of mixed text against zlib's compress2 (level 9) on the same data, both in
// the same run (DeCompress is in decompress_bench.cpp). Each benchmark reports lib_ms, base_ms
// and their ratio (library / baseline).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>

#include "zuvedazaro/data/compress.h"
#include "support/mixedtext.h"
#include "support/paired.h"

namespace {

using zuv::bench::kMixedTextSize;
using zuv::bench::MixedText;

std::string Compress2(const std::string& Data) {
  uLongf len = compressBound(Data.size());
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(Data.data()),
            Data.size(), 9);
  out.resize(len);
  return out;
}

// The paired timing, with the amount of work per iteration.
template <typename LibFn, typename BaseFn>
void Compare(benchmark::State& State, LibFn&& Lib, BaseFn&& Base) {
  zuv::bench::Compare(State, Lib, Base);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kMixedTextSize));
}

void BM_Compress(benchmark::State& State) {
  const std::string& text = MixedText();
  zuv::rtl::TMemoryStream source;
  source.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  Compare(
      State,
      [&] {
        zuv::rtl::TMemoryStream dest;
        zuv::kelfunction::Compress(&source, &dest);
        benchmark::DoNotOptimize(dest.Size());
      },
      [&] { benchmark::DoNotOptimize(Compress2(text).size()); });
}

BENCHMARK(BM_Compress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
