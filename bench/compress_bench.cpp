// Compress and DeCompress of 64 MiB of mixed text against zlib's compress2 (level 9) and
// uncompress on the same data, both in the same run. Each benchmark reports lib_ms, base_ms
// and their ratio (library / baseline).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>

#include "zuvedazaro/data/compress.h"
#include "support/paired.h"

namespace {

constexpr std::size_t kSize = std::size_t{64} << 20;

// Report lines, numbers, words of several languages and a sprinkle of random bytes, so that
// the data compresses like real text rather than like one repeated chunk.
const std::string& MixedText() {
  static const std::string text = [] {
    static const char* words[] = {"alpha",    "Bericht", "warehouse", "Größe",  "total",
                                  "quantité", "bolts",   "M6",        "report", "\xE4\xB8\xAD"};
    std::string t;
    t.reserve(kSize);
    uint64_t x = 88172645463325252ull;
    while (t.size() < kSize) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      t += words[x % 10];
      t += ' ';
      t += std::to_string(x % 100000);
      if (x % 7 == 0) t += "\r\n";
      if (x % 97 == 0) t.push_back(static_cast<char>(x >> 56));
    }
    t.resize(kSize);
    return t;
  }();
  return text;
}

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
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kSize));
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

void BM_DeCompress(benchmark::State& State) {
  const std::string& text = MixedText();
  const std::string z = Compress2(text);
  zuv::rtl::TMemoryStream packed;
  zuv::rtl::TMemoryStream source;
  source.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  zuv::kelfunction::Compress(&source, &packed);
  Compare(
      State,
      [&] {
        zuv::rtl::TMemoryStream dest;
        zuv::kelfunction::DeCompress(&packed, &dest);
        benchmark::DoNotOptimize(dest.Size());
      },
      [&] {
        std::string out(text.size(), '\0');
        uLongf len = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(z.data()), z.size());
        benchmark::DoNotOptimize(len);
      });
}

BENCHMARK(BM_Compress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeCompress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
