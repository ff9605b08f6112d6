// Sorted string list lookups over 100k strings: Find and IndexOf through the locale collator
// against a byte-order std::lower_bound over the same strings, and unsorted IndexOf against a
// linear scan with the ASCII CompareText.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace {

using zuv::rtl::AnsiString;

// The seed is fixed, so equal arguments give equal words, and the list and baseline runs search
// the same data.
std::vector<AnsiString> Words(int N, bool Accented) {
  std::vector<AnsiString> out;
  out.reserve(static_cast<size_t>(N));
  uint32_t x = 12345;
  for (int i = 0; i < N; ++i) {
    x = x * 1103515245u + 12345u;
    AnsiString w = "Item";
    // The shift runs from 0 to 21 in steps of three, so one x supplies all eight letters.
    for (int k = 0; k < 8; ++k) w += static_cast<char>('a' + ((x >> (k * 3)) % 26));
    // Words 0, 3, 6 and so on get bytes above 0x7F, which read as "été" in code page 1252.
    if (Accented && (i % 3 == 0)) w += "\xE9t\xE9";
    // The index at the end keeps the words distinct even where the letters repeat.
    w += std::to_string(i);
    out.push_back(std::move(w));
  }
  return out;
}

// Has to run before a list is sorted or searched: the code page gives bytes such as 0xE9 their
// letter, and the locale (1033, US English) their order.
void Setup() {
  zuv::locale::SetACP(1252);
  zuv::locale::SetUserDefaultLCID(1033);
}

void BM_SortedFind(benchmark::State& State) {
  Setup();
  std::vector<AnsiString> words = Words(100000, State.range(0) != 0);
  zuv::rtl::TStringList list;
  list.SetCapacity(static_cast<int32_t>(words.size()));
  for (const auto& w : words) list.Add(w);
  list.SetSorted(true);
  size_t i = 0;
  for (auto _ : State) {
    int32_t index = 0;
    benchmark::DoNotOptimize(list.Find(words[i], index));
    // 7919 shares no factor with 100,000, so every word is looked up once before one repeats, in
    // wide jumps: 0, 7919, ... 95028, 2947.
    i = (i + 7919) % words.size();
  }
}
BENCHMARK(BM_SortedFind)->Arg(0)->Arg(1);

void BM_SortedIndexOfCaseSensitive(benchmark::State& State) {
  Setup();
  std::vector<AnsiString> words = Words(100000, true);
  zuv::rtl::TStringList list;
  for (const auto& w : words) list.Add(w);
  // Set ahead of the sort, so that the order is built with the comparison the lookups use.
  list.SetCaseSensitive(true);
  list.SetSorted(true);
  size_t i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(list.IndexOf(words[i]));
    i = (i + 7919) % words.size();
  }
}
BENCHMARK(BM_SortedIndexOfCaseSensitive);

// Baseline: the same lookups in byte order.
void BM_BaselineLowerBound(benchmark::State& State) {
  std::vector<AnsiString> words = Words(100000, State.range(0) != 0);
  // The search needs the sorted copy; the queries still come from the unsorted words, as in the
  // list benchmarks.
  std::vector<AnsiString> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  size_t i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), words[i]));
    i = (i + 7919) % words.size();
  }
}
BENCHMARK(BM_BaselineLowerBound)->Arg(0)->Arg(1);

void BM_UnsortedIndexOf(benchmark::State& State) {
  Setup();
  std::vector<AnsiString> words = Words(static_cast<int>(State.range(0)), false);
  zuv::rtl::TStringList list;
  for (const auto& w : words) list.Add(w);
  // Seeking the last word is the longest successful scan: 999 misses before the hit for 1000
  // words.
  for (auto _ : State) benchmark::DoNotOptimize(list.IndexOf(words.back()));
}
BENCHMARK(BM_UnsortedIndexOf)->Arg(1000);

void BM_BaselineLinearCompareText(benchmark::State& State) {
  std::vector<AnsiString> words = Words(static_cast<int>(State.range(0)), false);
  for (auto _ : State) {
    int32_t found = -1;
    for (size_t k = 0; k < words.size(); ++k) {
      if (zuv::rtl::CompareText(words[k], words.back()) == 0) {
        found = static_cast<int32_t>(k);
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BaselineLinearCompareText)->Arg(1000);

void BM_Sort(benchmark::State& State) {
  Setup();
  std::vector<AnsiString> words = Words(static_cast<int>(State.range(0)), true);
  for (auto _ : State) {
    // A fresh list each time, since a second Sort would meet sorted input. Filling it is therefore
    // part of the measured time.
    zuv::rtl::TStringList list;
    for (const auto& w : words) list.Add(w);
    list.Sort();
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_Sort)->Arg(10000);

void BM_AnsiCompareTextAccented(benchmark::State& State) {
  Setup();
  for (auto _ : State) {
    // 0xC9 is the capital of 0xE9 in code page 1252, so the strings differ in case alone and no
    // earlier difference settles the result.
    benchmark::DoNotOptimize(
        zuv::rtl::AnsiCompareText("Itemabcdefgh\xE9t\xE9", "ITEMABCDEFGH\xC9T\xC9"));
  }
}
BENCHMARK(BM_AnsiCompareTextAccented);

}  // namespace
