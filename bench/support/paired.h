// Paired timing for benchmarks that measure the library beside a baseline doing the same job in
// the same run. The iteration time is the library's (use ->UseManualTime()); the counters show
// the mean of each side in milliseconds and their ratio, library / baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <type_traits>
#include <utility>

namespace zuv::bench {

using Clock = std::chrono::steady_clock;

// Seconds that Fn takes; a result it returns is kept from the optimiser.
template <class Fn>
double Seconds(Fn&& F) {
  const auto t0 = Clock::now();
  if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
    F();
  } else {
    benchmark::DoNotOptimize(F());
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Sums of both sides over the iterations.
class PairedTimes {
 public:
  void Add(benchmark::State& State, double Lib, double Base) {
    State.SetIterationTime(Lib);
    lib_ += Lib;
    base_ += Base;
  }
  void Publish(benchmark::State& State) const {
    const double n = static_cast<double>(State.iterations());
    State.counters["lib_ms"] = lib_ / n * 1e3;
    State.counters["base_ms"] = base_ / n * 1e3;
    State.counters["ratio"] = lib_ / base_;
  }

 private:
  double lib_ = 0;
  double base_ = 0;
};

// Runs Lib and Base once per iteration. The order alternates, so neither side gains from
// memory the other has just released or warmed.
template <class LibFn, class BaseFn>
void Compare(benchmark::State& State, LibFn&& Lib, BaseFn&& Base) {
  PairedTimes times;
  bool lib_first = true;
  for (auto _ : State) {
    double l, b;
    if (lib_first) {
      l = Seconds(Lib);
      b = Seconds(Base);
    } else {
      b = Seconds(Base);
      l = Seconds(Lib);
    }
    lib_first = !lib_first;
    times.Add(State, l, b);
  }
  times.Publish(State);
}

}  // namespace zuv::bench
