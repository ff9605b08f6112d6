// SameCharRate's bit-parallel common-subsequence length against the plain dynamic-programming
// table (one row kept) that gives the same result, on two 20,000-character Chinese texts that
// share most of their characters. Reports lib_ms, base_ms and their ratio (library / table).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "support/paired.h"
#include "zuvedazaro/text/chinese.h"

namespace kf = zuv::kelfunction;

namespace {

constexpr size_t kLength = 20000;

// Text over the 3,000 most common characters' block, and a copy with every tenth character
// changed and a few runs moved, so that the two are similar but not equal.
std::u16string Text(uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::u16string s(kLength, u'\0');
  for (char16_t& c : s) c = static_cast<char16_t>(0x4E00 + rng() % 3000);
  return s;
}

const std::u16string& First() {
  static const std::u16string text = Text(1);
  return text;
}

const std::u16string& Second() {
  static const std::u16string text = [] {
    std::mt19937 rng(2);
    std::u16string s = First();
    for (size_t i = 0; i < s.size(); i += 10) s[i] = static_cast<char16_t>(0x4E00 + rng() % 3000);
    s = s.substr(5000) + s.substr(0, 5000);
    return s;
  }();
  return text;
}

void BM_SameCharRate20k(benchmark::State& State) {
  const std::u16string& a = First();
  const std::u16string& b = Second();
  if (kf::CommonSubsequenceLength(a, b) != kf::CommonSubsequenceLengthTable(a, b)) {
    State.SkipWithError("the two methods disagree");
    return;
  }
  zuv::bench::Compare(
      State, [&] { return kf::SameCharRate(a, b); },
      [&] {
        return 2.0 * kf::CommonSubsequenceLengthTable(a, b) /
               static_cast<double>(a.size() + b.size());
      });
}
BENCHMARK(BM_SameCharRate20k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The same on a two-letter alphabet, where a carry runs through many words at every step.
void BM_SameCharRate20kBinary(benchmark::State& State) {
  std::mt19937 rng(3);
  std::u16string a(kLength, u'a'), b(kLength, u'a');
  for (char16_t& c : a) c = rng() % 2 ? u'a' : u'b';
  for (char16_t& c : b) c = rng() % 2 ? u'a' : u'b';
  zuv::bench::Compare(
      State, [&] { return kf::SameCharRate(a, b); },
      [&] {
        return 2.0 * kf::CommonSubsequenceLengthTable(a, b) /
               static_cast<double>(a.size() + b.size());
      });
}
BENCHMARK(BM_SameCharRate20kBinary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
