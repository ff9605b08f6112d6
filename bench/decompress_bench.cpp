// DeCompress of 64 MiB of mixed text (compressed by Compress, zlib level 9) against zlib's
// uncompress of the same zlib stream into a buffer of the known size, in the same run. The
// ratio (library / baseline) shows what inflating in one libdeflate call gains. A second pair
// measures DeCompressIncremental, the pure zlib path that writes piece by piece, against the
// same baseline.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "support/mixedtext.h"
#include "support/paired.h"
#include "zuvedazaro/data/compress.h"

namespace {

using zuv::bench::kMixedTextSize;
using zuv::bench::MixedText;

// The framed form of the mixed text, and the zlib stream inside it.
struct Packed {
  zuv::rtl::TMemoryStream Framed;
  std::string Zlib;
  Packed() {
    zuv::rtl::TMemoryStream source;
    source.WriteBuffer(MixedText().data(), static_cast<int32_t>(kMixedTextSize));
    zuv::kelfunction::Compress(&source, &Framed);
    Zlib.assign(static_cast<const char*>(Framed.Memory()) + 4,
                static_cast<std::size_t>(Framed.Size() - 4));
  }
};

const Packed& Data() {
  static const Packed packed;
  return packed;
}

void Uncompress() {
  const std::string& z = Data().Zlib;
  std::string out(kMixedTextSize, '\0');
  uLongf len = out.size();
  uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
             z.size());
  benchmark::DoNotOptimize(len);
}

template <class Job>
void Pair(benchmark::State& State, Job&& Lib) {
  auto& framed = const_cast<zuv::rtl::TMemoryStream&>(Data().Framed);
  zuv::bench::Compare(
      State,
      [&] {
        zuv::rtl::TMemoryStream dest;
        Lib(&framed, &dest);
        benchmark::DoNotOptimize(dest.Size());
      },
      Uncompress);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kMixedTextSize));
}

void BM_DeCompress(benchmark::State& State) { Pair(State, &zuv::kelfunction::DeCompress); }
void BM_DeCompressIncremental(benchmark::State& State) {
  Pair(State, &zuv::kelfunction::DeCompressIncremental);
}

BENCHMARK(BM_DeCompress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_DeCompressIncremental)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
