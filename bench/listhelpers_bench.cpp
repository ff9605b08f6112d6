// dupIgnore over string lists of 100k and 400k items (every other one a repeat): the library
// call against the same job on a plain vector (a hash set of seen strings and one
// erase-remove pass). Both grow linearly; a list that shifted its tail at every removal would
// take sixteen times as long for four times the items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zuvedazaro/data/listhelpers.h"
#include "zuvedazaro/data/valuelist.h"
#include "zuvedazaro/platform/rtl/classes.h"

namespace {

std::vector<std::string> Strings(int64_t N) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(N));
  for (int64_t i = 0; i < N; ++i) out.push_back("item" + std::to_string(i % (N / 2)));
  return out;
}

template <class List>
void BM_dupIgnore(benchmark::State& State) {
  const std::vector<std::string> strings = Strings(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto list = std::make_unique<List>();
    list->SetCapacity(static_cast<int32_t>(strings.size()));
    for (const auto& s : strings) list->Add(s);
    State.ResumeTiming();
    zuv::kelfunction::dupIgnore(list.get());
    benchmark::DoNotOptimize(list->Count());
    State.PauseTiming();
    list.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_dupIgnore<zuv::rtl::TStringList>)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dupIgnore<zuv::kelClasses::TValueStringList>)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

// Baseline: the same removal on a vector of strings.
void BM_BaselineVectorDedupe(benchmark::State& State) {
  const std::vector<std::string> strings = Strings(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto held = std::make_unique<std::vector<std::string>>(strings);
    std::vector<std::string>& items = *held;
    State.ResumeTiming();
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    std::vector<bool> doomed(items.size());
    for (size_t i = 0; i < items.size(); ++i) doomed[i] = !seen.insert(items[i]).second;
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!doomed[i]) items[kept++] = std::move(items[i]);
    }
    items.resize(kept);
    benchmark::DoNotOptimize(items.size());
    State.PauseTiming();
    held.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_BaselineVectorDedupe)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace
