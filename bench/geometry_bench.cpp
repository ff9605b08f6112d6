// Geometry hot paths against straightforward baselines in the same run: the fan-of-triangles
// polygon area against the shoelace sum, angle normalisation against fmod, and the segment
// crossing test against orientation signs. Each reports lib_ms, base_ms and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "zuvedazaro/GeoUtils.h"
#include "support/paired.h"

namespace geo = zuv::GeoUtils;

namespace {

// Three benchmarks each hand a library closure and a hand-written closure over the same inputs to
// the shared paired timer. The area and crossing tests read one fixed random point set, while the
// angle test fills its own array before timing starts. Each closure returns its sum or count to
// the timer. A local wrapper adds the throughput figure, crediting kCount inputs per iteration.
constexpr size_t kCount = 1 << 18;
const std::vector<geo::TGEPointF>& Points() {
  // Built on the first call and then shared; the fixed seed repeats the same points from run to
  // run.
  static const std::vector<geo::TGEPointF> pts = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> d(-1000, 1000);
    std::vector<geo::TGEPointF> v(kCount);
    for (auto& p : v) p = {d(rng), d(rng)};
    return v;
  }();
  return pts;
}

// The paired timing, with the amount of work per iteration.
template <typename LibFn, typename BaseFn>
void Compare(benchmark::State& State, LibFn&& Lib, BaseFn&& Base) {
  zuv::bench::Compare(State, Lib, Base);
  // Has to follow the timed loop, because iterations() is still zero before it.
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * kCount));
}

void BM_PolygonArea(benchmark::State& State) {
  const auto& pts = Points();
  Compare(
      State, [&] { return geo::Area(pts); },
      [&] {
        double sum = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
          const auto& a = pts[i];
          // The modulo joins the last point back to the first, closing the polygon.
          const auto& b = pts[(i + 1) % pts.size()];
          sum += a.X * b.Y - b.X * a.Y;
        }
        return sum / 2;
      });
}

void BM_FormatAngle(benchmark::State& State) {
  std::vector<zuv::rtl::Extended> angles(kCount);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> d(-1080, 1080);
  // Three turns either way, so both signs reach the normalisation.
  for (auto& a : angles) a = d(rng);
  Compare(
      State,
      [&] {
        zuv::rtl::Extended s = 0;
        for (auto a : angles) s += geo::FormatAngle(a);
        return s;
      },
      [&] {
        zuv::rtl::Extended s = 0;
        for (auto a : angles) {
          zuv::rtl::Extended r = std::fmod(a, 360.0L);
          // fmod keeps the sign of its dividend: -450 gives -90, which becomes 270.
          s += r < 0 ? r + 360 : r;
        }
        return s;
      });
}

void BM_SegmentCross(benchmark::State& State) {
  const auto& pts = Points();
  auto orient = [](const geo::TGEPointF& a, const geo::TGEPointF& b, const geo::TGEPointF& c) {
    const double v = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    // Reduces the cross product to -1, 0 or 1, so callers compare sides and not magnitudes.
    return (v > 0) - (v < 0);
  };
  Compare(
      State,
      [&] {
        size_t n = 0;
        // Four points make one pair of segments, giving 65,536 pairs, though the item count is in
        // points.
        for (size_t i = 0; i + 3 < pts.size(); i += 4) {
          n += geo::IsCross(pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
        }
        return n;
      },
      [&] {
        size_t n = 0;
        for (size_t i = 0; i + 3 < pts.size(); i += 4) {
          const auto &a = pts[i], &b = pts[i + 1], &c = pts[i + 2], &e = pts[i + 3];
          // They cross when each segment's ends have different signs against the other. An end
          // lying on the other line gives 0, which differs from 1 or -1, so a touch counts;
          // collinear segments give equal zeros and do not.
          n += orient(a, b, c) != orient(a, b, e) && orient(c, e, a) != orient(c, e, b);
        }
        return n;
      });
}

}  // namespace

BENCHMARK(BM_PolygonArea)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatAngle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentCross)->UseManualTime()->Unit(benchmark::kMillisecond);
