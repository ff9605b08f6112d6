// Format and float text against the C library doing the same job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/format.h"

namespace {

using namespace zuv::rtl;

void BM_Format(benchmark::State& state) {
  const AnsiString name = "width";
  for (auto _ : state) {
    // Gives "width= 1234 (3.14) BEEF" if the hex digits come out in upper case, which is what the
    // baseline's %X asks for.
    benchmark::DoNotOptimize(Format("%s=%5d (%.2f) %x", {name, 1234, 3.14159, 0xBEEF}));
  }
}
BENCHMARK(BM_Format);

void BM_Format_Baseline_snprintf(benchmark::State& state) {
  const AnsiString name = "width";
  char buf[128];
  for (auto _ : state) {
    int n = std::snprintf(buf, sizeof buf, "%s=%5d (%.2f) %X", name.c_str(), 1234, 3.14159, 0xBEEF);
    // Building the AnsiString belongs to the timed job, so the baseline also pays for a string
    // object and not just for filling buf.
    benchmark::DoNotOptimize(AnsiString(buf, static_cast<size_t>(n)));
  }
}
BENCHMARK(BM_Format_Baseline_snprintf);

void BM_FloatToStr(benchmark::State& state) {
  Extended v = 1.0L / 3;
  for (auto _ : state) benchmark::DoNotOptimize(FloatToStr(v));
}
BENCHMARK(BM_FloatToStr);

// A value a double holds exactly (the usual case: a double passed on).
void BM_FloatToStr_DoubleValue(benchmark::State& state) {
  // The literal is a double, so v holds the double nearest to 0.1; 0.1L would be a different value
  // where long double is wider.
  Extended v = 0.1;
  for (auto _ : state) benchmark::DoNotOptimize(FloatToStr(v));
}
BENCHMARK(BM_FloatToStr_DoubleValue);

void BM_FloatToStr_Baseline_snprintf(benchmark::State& state) {
  Extended v = 1.0L / 3;
  char buf[64];
  for (auto _ : state) {
    // The L modifier requires v to be a long double; 15 significant digits give 0.333333333333333.
    int n = std::snprintf(buf, sizeof buf, "%.15Lg", v);
    benchmark::DoNotOptimize(AnsiString(buf, static_cast<size_t>(n)));
  }
}
BENCHMARK(BM_FloatToStr_Baseline_snprintf);

void BM_TryStrToFloat(benchmark::State& state) {
  double d = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TryStrToFloat("  -12345.678e-3 ", d));
    // The number comes back through the reference, so d needs its own guard besides the returned
    // flag.
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_TryStrToFloat);

void BM_TryStrToFloat_Baseline_strtod(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::strtod("  -12345.678e-3 ", nullptr));
}
BENCHMARK(BM_TryStrToFloat_Baseline_strtod);

}  // namespace
