// The library's sorts against std::sort and std::lower_bound with the same comparison, in one
// run. Each benchmark times the library's code and its baseline on the same input and reports
// both, with ratio = library / baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "zuvedazaro/data/sorting.h"
#include "zuvedazaro/data/valuelist.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/collate.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "support/paired.h"

namespace {

using zuv::rtl::AnsiString;

using zuv::bench::Seconds;
using Totals = zuv::bench::PairedTimes;

// Built once, on the first call, from a fixed seed, so each run sorts the same numbers. The vector
// is shared and const: callers copy it before sorting in place, and that first copy also keeps the
// generation out of the timed sections.
const std::vector<int32_t>& RandomInts() {
  static const std::vector<int32_t> v = [] {
    std::mt19937 rng(42);
    std::vector<int32_t> out(10'000'000);
    for (auto& x : out) x = static_cast<int32_t>(rng());
    return out;
  }();
  return v;
}

const std::vector<AnsiString>& RandomStrings() {
  static const std::vector<AnsiString> v = [] {
    std::mt19937 rng(7);
    std::vector<AnsiString> out(1'000'000);
    for (auto& s : out) {
      // Lengths run from 8 to 16, and upper and lower case are mixed below, so a comparison that
      // ignores case orders these strings differently from one by bytes.
      s.resize(8 + rng() % 9);
      for (char& c : s) c = static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
    }
    return out;
  }();
  return v;
}

// The comparison of TQuickStringSort::CompareString, for the baseline.
int32_t WideCompareText(const AnsiString& A, const AnsiString& B) {
  // The buffers outlive the call, one pair per thread, so the many comparisons of a sort need not
  // construct new strings each time.
  thread_local zuv::rtl::WideString wa, wb;
  zuv::locale::MultiByteToWide(zuv::locale::CP_ACP, B, wb);
  zuv::locale::MultiByteToWide(zuv::locale::CP_ACP, A, wa);
  // CompareStringW answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL (2) turns
  // that into -1, 0 or 1, the sign the sort's "< 0" test expects.
  return zuv::locale::CompareStringW(zuv::locale::LOCALE_USER_DEFAULT,
                                     zuv::locale::NORM_IGNORECASE, wa, wb) -
         zuv::locale::CSTR_EQUAL;
}

void BM_QuickSortInts10M(benchmark::State& State) {
  Totals totals;
  for (auto _ : State) {
    // Both sorts work in place, so each needs its own unsorted copy in every iteration. The copies
    // are made outside Seconds and do not count towards either time.
    std::vector<int32_t> a = RandomInts();
    std::vector<int32_t> b = RandomInts();
    const double ours = Seconds([&] { zuv::kelfunction::QuickSort(a); });
    const double base = Seconds([&] { std::sort(b.begin(), b.end()); });
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    totals.Add(State, ours, base);
  }
  totals.Publish(State);
}
BENCHMARK(BM_QuickSortInts10M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Organ-pipe order (rising then falling): the middle pivot partitions it badly again and again.
void BM_QuickSortIntsOrganPipe(benchmark::State& State) {
  const int32_t n = static_cast<int32_t>(State.range(0));
  std::vector<int32_t> organ(static_cast<std::size_t>(n));
  // For n = 8 this gives 0 1 2 3 4 3 2 1: apart from 0 and the peak n / 2, each value occurs
  // twice.
  for (int32_t i = 0; i < n; ++i) organ[static_cast<std::size_t>(i)] = i < n / 2 ? i : n - i;
  Totals totals;
  for (auto _ : State) {
    std::vector<int32_t> a = organ;
    std::vector<int32_t> b = organ;
    const double ours = Seconds([&] { zuv::kelfunction::QuickSort(a); });
    const double base = Seconds([&] { std::sort(b.begin(), b.end()); });
    // Sorted integers have just one possible order, so comparing the vectors element by element
    // checks the library's result in full. It happens after both timings.
    if (a != b) State.SkipWithError("QuickSort and std::sort disagree");
    totals.Add(State, ours, base);
  }
  totals.Publish(State);
}
BENCHMARK(BM_QuickSortIntsOrganPipe)
    ->Arg(200'000)
    ->Arg(10'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_QuickSortList1M(benchmark::State& State) {
  Totals totals;
  for (auto _ : State) {
    zuv::rtl::TStringList list;
    // The list gets the strings in the same order as the baseline vector, so both sorts start from
    // the same permutation.
    list.SetCapacity(static_cast<int32_t>(RandomStrings().size()));
    for (const AnsiString& s : RandomStrings()) list.Add(s);
    std::vector<AnsiString> base = RandomStrings();
    const double ours = Seconds([&] { zuv::kelfunction::QuickSortList(&list); });
    const double baseline = Seconds([&] {
      // Both strings are converted to wide characters at every comparison, so the baseline carries
      // that cost as well as the sort's own.
      std::sort(base.begin(), base.end(),
                [](const AnsiString& A, const AnsiString& B) { return WideCompareText(A, B) < 0; });
    });
    totals.Add(State, ours, baseline);
  }
  totals.Publish(State);
}
BENCHMARK(BM_QuickSortList1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Every entry has the same value "v", as only the strings decide the order. The capacity is set
// first so that a million additions need not keep growing the list.
void FillValueList(zuv::kelClasses::TValueStringList& List) {
  List.SetCapacity(static_cast<int32_t>(RandomStrings().size()));
  for (const AnsiString& s : RandomStrings()) List.AddValue(s, "v");
}

void BM_ValueListSort1M(benchmark::State& State) {
  Totals totals;
  for (auto _ : State) {
    zuv::kelClasses::TValueStringList list;
    FillValueList(list);
    std::vector<AnsiString> base = RandomStrings();
    const double ours = Seconds([&] { list.Sort(); });
    const double baseline = Seconds([&] {
      // The baseline compares with AnsiCompareText here, not with WideCompareText as for
      // QuickSortList, and it moves bare strings without their values.
      std::sort(base.begin(), base.end(), [](const AnsiString& A, const AnsiString& B) {
        return zuv::rtl::AnsiCompareText(A, B) < 0;
      });
    });
    totals.Add(State, ours, baseline);
  }
  totals.Publish(State);
}
BENCHMARK(BM_ValueListSort1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ValueListFind1M(benchmark::State& State) {
  zuv::kelClasses::TValueStringList list;
  FillValueList(list);
  // Sorting once, before the loop, is enough: the lookups leave the list as it is, so its cost
  // stays out of the timings.
  list.SetSorted(true);
  std::vector<AnsiString> sorted = RandomStrings();
  // lower_bound is valid only on a range ordered by the comparison it searches with, so this sort
  // and the search below must use the same one.
  std::sort(sorted.begin(), sorted.end(), [](const AnsiString& A, const AnsiString& B) {
    return zuv::rtl::AnsiCompareText(A, B) < 0;
  });
  std::vector<AnsiString> queries = RandomStrings();
  // The queries are the stored strings themselves, so each lookup should hit; shuffling them means
  // they do not follow the order in which the list was filled.
  std::shuffle(queries.begin(), queries.end(), std::mt19937(5));
  Totals totals;
  for (auto _ : State) {
    int64_t found = 0, found2 = 0;
    const double ours = Seconds([&] {
      int32_t index = 0;
      for (const AnsiString& q : queries) found += list.Find(q, index) ? 1 : 0;
    });
    const double baseline = Seconds([&] {
      for (const AnsiString& q : queries) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), q,
                                   [](const AnsiString& A, const AnsiString& B) {
                                     return zuv::rtl::AnsiCompareText(A, B) < 0;
                                   });
        // lower_bound returns the first string not less than q, which may be a greater one or the
        // end, so a hit takes one more comparison, made only after the end check.
        found2 += (it != sorted.end() && zuv::rtl::AnsiCompareText(*it, q) == 0) ? 1 : 0;
      }
    });
    // Equal hit counts show that both sides did the same work; summing them also gives the lookups
    // a result that is used.
    if (found != found2) State.SkipWithError("Find and lower_bound disagree");
    totals.Add(State, ours, baseline);
  }
  totals.Publish(State);
}
BENCHMARK(BM_ValueListFind1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
