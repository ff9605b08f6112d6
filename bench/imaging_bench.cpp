// Bitmap operations against baselines in the same run, on a 3840x2160 bitmap: the 24-bit block
// copy, row copy and equality against plain memmove/memcmp loops over the same rows, the 24-bit
// fill against a three-bytes-per-pixel loop, CompareBmp of identical bitmaps against memcmp
// over the rows, CompareBmpMul against the plain recursive splitting on inputs that make the
// recursion deep. The 1-bit operations on a small block of a 10000x10000 monochrome bitmap are
// set against the same block of a 100x100 bitmap: their cost lies in the block, so the ratio
// stays near 1. Each reports lib_ms, base_ms and their ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/imaging/compare.h"
#include "zuvedazaro/imaging/scanline.h"
#include "zuvedazaro/platform/win/gdi/dc.h"

namespace kf = zuv::kelfunction;
namespace vcl = zuv::vcl;
using zuv::rtl::TRect;

namespace {

// Builds bitmaps outside the timed closures, then runs a library operation and its baseline on
// them through the paired timer. Whole-bitmap tests use seeded noise or blank bitmaps and walk
// rows through ScanLine. The 1-bit tests share a helper that runs one operation on a large and a
// small bitmap. The multi-rectangle tests share another, which marks one of two fresh bitmaps with
// a pattern and sets the library against a recursive splitter kept here.
constexpr int32_t kW = 3840, kH = 2160;

std::unique_ptr<vcl::TBitmap> Make(int32_t W, int32_t H, vcl::TPixelFormat F) {
  auto b = std::make_unique<vcl::TBitmap>();
  b->SetPixelFormat(F);
  b->SetSize(W, H);
  return b;
}

std::unique_ptr<vcl::TBitmap> Noise(int32_t W, int32_t H, uint32_t Seed) {
  auto b = Make(W, H, vcl::pf24bit);
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = b->ScanLine(y);
    // Writes just the W * 3 pixel bytes; any padding at the end of a row is left alone.
    for (int32_t i = 0; i < W * 3; ++i) row[i] = static_cast<uint8_t>(rng());
  }
  return b;
}

void BM_BmpBitBlt24(benchmark::State& State) {
  auto src = Noise(kW, kH, 1);
  auto dst = Make(kW, kH, vcl::pf24bit);
  zuv::bench::Compare(
      State, [&] { kf::BmpBitBlt24(dst.get(), 0, 0, kW, kH, src.get(), 0, 0); },
      [&] {
        for (int32_t y = 0; y < kH; ++y) std::memmove(dst->ScanLine(y), src->ScanLine(y), kW * 3);
      });
}

void BM_ScanLineCopyBmpBit24(benchmark::State& State) {
  auto src = Noise(kW, kH, 2);
  // The returned copy is a temporary, so releasing it falls inside the timed closure, as the
  // baseline's vector does.
  zuv::bench::Compare(
      State, [&] { return kf::ScanLineCopyBmpBit24(src.get())->Width(); },
      [&] {
        // The same rows copied into a fresh buffer of the same size.
        std::vector<uint8_t> out(static_cast<size_t>(src->RowStride()) * kH);
        // Rows are stored bottom-up: row 0 lands in slot 2159 and row 2159 in slot 0.
        for (int32_t y = 0; y < kH; ++y)
          std::memcpy(&out[static_cast<size_t>(kH - 1 - y) * src->RowStride()], src->ScanLine(y),
                      kW * 3);
        return out[0];
      });
}

void BM_SameBitmap24(benchmark::State& State) {
  auto a = Noise(kW, kH, 3);
  // An exact copy leaves no early mismatch, so both sides must go through every row.
  auto b = kf::ScanLineCopyBmpBit24(a.get());
  zuv::bench::Compare(
      State, [&] { return kf::SameBitmap24(a.get(), b.get()); },
      [&] {
        for (int32_t y = 0; y < kH; ++y)
          if (std::memcmp(a->ScanLine(y), b->ScanLine(y), kW * 3) != 0) return false;
        return true;
      });
}

void BM_ScanLineFillBmpBit24(benchmark::State& State) {
  auto b = Make(kW, kH, vcl::pf24bit);
  zuv::bench::Compare(
      State, [&] { kf::ScanLineFillBmpBit24(b.get(), 0x123456); },
      [&] {
        for (int32_t y = 0; y < kH; ++y) {
          uint8_t* row = b->ScanLine(y);
          for (int32_t x = 0; x < kW; ++x) {
            // The bytes of 0x123456 go in lowest first.
            row[3 * x] = 0x56;
            row[3 * x + 1] = 0x34;
            row[3 * x + 2] = 0x12;
          }
        }
      });
}

// A 1-bit operation on a 37x29 block near the middle of a Big x Big and a 100x100 bitmap.
void BlockCost(benchmark::State& State, const std::function<void(vcl::TBitmap*, int32_t)>& Op) {
  constexpr int32_t kBig = 10000;
  auto big = Make(kBig, kBig, vcl::pf1bit);
  auto small = Make(100, 100, vcl::pf1bit);
  // Both sides pay the same std::function call. The blocks start at 5000 and 30, so even the small
  // one ends at 67 x 59, inside its bitmap.
  zuv::bench::Compare(
      State, [&] { Op(big.get(), kBig / 2); }, [&] { Op(small.get(), 30); });
}

void BM_BmpBitBlt1Block(benchmark::State& State) {
  BlockCost(State, [](vcl::TBitmap* B, int32_t At) {
    // Source and destination overlap in one bitmap: with At = 30, columns 13 to 49 are XORed into
    // columns 30 to 66. Moving the source further than 30 up or left would leave the small bitmap.
    kf::BmpBitBlt1(B, At, At, 37, 29, B, At - 17, At - 11, zuv::win::SRCINVERT);
  });
}

void BM_ScanLineFillBmpBit1Block(benchmark::State& State) {
  BlockCost(State, [](vcl::TBitmap* B, int32_t At) {
    kf::ScanLineFillBmpBit1(B, TRect{At, At, At + 37, At + 29}, true);
  });
}

void BM_TransparentBltBmp24Block(benchmark::State& State) {
  // The mask is the large monochrome bitmap; source and destination are small colour ones.
  auto src = Noise(64, 64, 4);
  auto dst = Make(64, 64, vcl::pf24bit);
  // The position is ignored: the coordinates are the same for both masks, and just the mask's size
  // differs.
  BlockCost(State, [&](vcl::TBitmap* Mask, int32_t) {
    kf::TransparentBltBmp24(dst.get(), 3, 5, 37, 29, src.get(), 11, 7, Mask);
  });
}

void BM_CompareBmpIdentical(benchmark::State& State) {
  auto a = Noise(kW, kH, 5);
  auto b = kf::ScanLineCopyBmpBit24(a.get());
  const TRect area{0, 0, kW, kH};
  zuv::bench::Compare(
      State, [&] { return kf::CompareBmp(a.get(), b.get(), area, vcl::pf24bit).Right; },
      [&] {
        int n = 0;
        for (int32_t y = 0; y < kH; ++y)
          n += std::memcmp(a->ScanLine(y), b->ScanLine(y), kW * 3) != 0;
        return n;
      });
}

// The splitting as first described, recursive and rescanning each half, over 24-bit rows.
struct Recursive {
  // Row pointers indexed by y from the top, borrowed from two bitmaps that must outlive this
  // object.
  std::vector<const uint8_t*> r1, r2;
  bool Diff(int32_t X, int32_t Y) const {
    return std::memcmp(r1[Y] + 3 * X, r2[Y] + 3 * X, 3) != 0;
  }
  // Shrinks A to the tightest half-open box around its differing pixels, or returns an empty TRect
  // if there are none. Differences at (3,2) and (7,5) give {3, 2, 8, 6}.
  TRect Bounds(const TRect& A) const {
    // Starts inside out so that min and max take the first hit; Top equal to A.Bottom means
    // nothing found yet, a value no scanned row can have.
    TRect r{A.Right, A.Bottom, A.Left, A.Top};
    for (int32_t y = A.Top; y < A.Bottom; ++y) {
      int32_t xa = A.Left;
      while (xa < A.Right && !Diff(xa, y)) ++xa;
      // Also guards the backward scan below, which has no lower bound and relies on a difference
      // being in the row.
      if (xa == A.Right) continue;
      int32_t xb = A.Right - 1;
      while (!Diff(xb, y)) --xb;
      r.Left = std::min(r.Left, xa);
      r.Right = std::max(r.Right, xb + 1);
      if (r.Top == A.Bottom) r.Top = y;
      r.Bottom = y + 1;
    }
    return r.Top == A.Bottom ? TRect{} : r;
  }
  // B must be non-empty and tight, as Bounds returns it. Its edge rows and columns then hold
  // differences, so the search for a gap can skip them and both halves are sure to be non-empty.
  // Rows 0 to 4 with row 2 blank split into rows 0 to 1 and 3 to 4, each tightened before the next
  // call.
  void Split(const TRect& B, kf::TRectList& Out) const {
    for (int32_t y = B.Top + 1; y <= B.Bottom - 2; ++y) {
      int32_t x = B.Left;
      while (x < B.Right && !Diff(x, y)) ++x;
      if (x < B.Right) continue;
      Split(Bounds(TRect{B.Left, B.Top, B.Right, y}), Out);
      Split(Bounds(TRect{B.Left, y + 1, B.Right, B.Bottom}), Out);
      return;
    }
    // Columns are tried once no blank row is left; each half restarts with rows.
    for (int32_t x = B.Left + 1; x <= B.Right - 2; ++x) {
      int32_t y = B.Top;
      while (y < B.Bottom && !Diff(x, y)) ++y;
      if (y < B.Bottom) continue;
      Split(Bounds(TRect{B.Left, B.Top, x, B.Bottom}), Out);
      Split(Bounds(TRect{x + 1, B.Top, B.Right, B.Bottom}), Out);
      return;
    }
    // No gap in either direction, so the box is final.
    Out.push_back(B);
  }
};

void CompareMul(benchmark::State& State, const std::function<void(vcl::TBitmap*)>& Mark) {
  auto a = Make(kW, kH, vcl::pf24bit);
  auto b = Make(kW, kH, vcl::pf24bit);
  Mark(b.get());
  Recursive rec;
  // Collected before timing, so the baseline does not pay for ScanLine calls.
  for (int32_t y = 0; y < kH; ++y)
    rec.r1.push_back(a->ScanLine(y)), rec.r2.push_back(b->ScanLine(y));
  const TRect area{0, 0, kW, kH};
  size_t count = 0;
  zuv::bench::Compare(
      State, [&] { return count = kf::CompareBmpMul(a.get(), b.get(), area, vcl::pf24bit).size(); },
      [&] {
        kf::TRectList out;
        const TRect first = rec.Bounds(area);
        // Split cannot take an empty box, so equal bitmaps skip it.
        if (first != TRect{}) rec.Split(first, out);
        return out.size();
      });
  // Reports the library's rectangle count from its last run, not the baseline's.
  State.counters["rects"] = static_cast<double>(count);
}

// Zeroes one pixel, which shows as a difference only where a fresh bitmap's bytes are nonzero.
void Set(vcl::TBitmap* B, int32_t X, int32_t Y) { std::memset(B->ScanLine(Y) + 3 * X, 0, 3); }

void BM_CompareBmpMulStaircase(benchmark::State& State) {
  CompareMul(State, [](vcl::TBitmap* B) {
    // One pixel on each even row, moving right as y grows: row 2 gets column 3, row 1080 column
    // 1919. The blank odd rows let the splitter peel off one row per level.
    for (int32_t y = 0; y < kH; y += 2) Set(B, static_cast<int32_t>(int64_t{y} * (kW - 1) / kH), y);
  });
}

void BM_CompareBmpMulAlternateRows(benchmark::State& State) {
  CompareMul(State, [](vcl::TBitmap* B) {
    // 1,080 full rows with blank ones between. Each split cuts off the top row and rescans the
    // rest, so the recursion goes about as deep as there are marked rows.
    for (int32_t y = 0; y < kH; y += 2) std::memset(B->ScanLine(y), 0, kW * 3);
  });
}

void BM_CompareBmpMulCheckerboard(benchmark::State& State) {
  // Squares of 2 x 2 leave no blank row or column, so the splitter keeps the whole area as one
  // rectangle without recursing.
  CompareMul(State, [](vcl::TBitmap* B) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        if (((x / 2) + (y / 2)) % 2 == 0) Set(B, x, y);
  });
}

void BM_CompareBmpMulSparse(benchmark::State& State) {
  CompareMul(State, [](vcl::TBitmap* B) {
    std::mt19937 rng(9);
    // 2,000 marks cannot cover 2,160 rows, so at least 160 stay blank to split on; positions may
    // repeat.
    for (int i = 0; i < 2000; ++i)
      Set(B, static_cast<int32_t>(rng() % kW), static_cast<int32_t>(rng() % kH));
  });
}

}  // namespace

BENCHMARK(BM_BmpBitBlt24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLineCopyBmpBit24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameBitmap24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLineFillBmpBit24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpBitBlt1Block)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanLineFillBmpBit1Block)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransparentBltBmp24Block)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareBmpIdentical)->UseManualTime()->Unit(benchmark::kMillisecond);
// Two iterations are fixed here and for the patterns below, instead of letting the library choose
// a count.
BENCHMARK(BM_CompareBmpMulStaircase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompareBmpMulAlternateRows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_CompareBmpMulCheckerboard)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_CompareBmpMulSparse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
