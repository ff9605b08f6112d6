/*
 * Checks the two bitmap comparisons: CompareBmp, which returns one rectangle around the differing
 * pixels, and CompareBmpMul, which returns a list of smaller ones. Most tests build two equal
 * bitmaps with Make, change chosen pixels in the second and compare the result with a known
 * rectangle or list. For random pixels the expected list comes from RefBounds and RefSplit, a
 * plain recursive form kept here as the yardstick. Further tests cover areas outside a bitmap, the
 * pixel formats, the conversion of the arguments, and SameColor and FirstDiffColor on bare byte
 * rows.
 */
#include "zuvedazaro/imaging/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

using rtl::TPoint;
using vcl::pf16bit;
using vcl::pf1bit;
using vcl::pf24bit;
using vcl::pf8bit;

std::unique_ptr<TBitmap> Make(int32_t W, int32_t H, vcl::TPixelFormat F = pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(F);
  b->SetSize(W, H);
  return b;
}

// Two equal 10 x 10 bitmaps, the second with the given pixels changed.
struct Pair {
  std::unique_ptr<TBitmap> a = Make(10, 10), b = Make(10, 10);
  Pair(std::initializer_list<TPoint> Diffs) {
    for (const TPoint& p : Diffs) b->Canvas()->SetPixels(p.X, p.Y, vcl::clRed);
  }
};

// Right and Bottom are exclusive: this covers columns and rows 0 to 9.
const TRect kAll{0, 0, 10, 10};

// Results are half-open, so the single pixel (5,7) gives {5,7,6,8}. Pixels (0,9) and (9,0) give
// the whole 10 x 10 square although neither lies in its top left corner: each side is found on its
// own.
TEST(CompareBmp, BoundingRectangleOfTheDifferences) {
  struct Case {
    std::vector<TPoint> diffs;
    TRect want;
  } cases[] = {
      {{}, {0, 0, 0, 0}},
      {{{5, 7}}, {5, 7, 6, 8}},
      {{{1, 1}, {8, 8}}, {1, 1, 9, 9}},
      {{{0, 9}, {9, 0}}, {0, 0, 10, 10}},
  };
  // A fresh pair for each case, or the pixels of earlier cases would widen later rectangles.
  for (const Case& c : cases) {
    Pair p({});
    for (const TPoint& d : c.diffs) p.b->Canvas()->SetPixels(d.X, d.Y, vcl::clRed);
    EXPECT_EQ(CompareBmp(p.a.get(), p.b.get(), kAll, pf24bit), c.want);
  }
  // The area ends at column 5 exclusive, so the pixel at x = 5 is the first one beyond it.
  Pair p({{5, 7}});
  EXPECT_EQ(CompareBmp(p.a.get(), p.b.get(), TRect{0, 0, 5, 10}, pf24bit),
            TRect{});  // outside Area
}

// For (1,1) and (8,8) the bounds are (1,1)-(9,9) and row 2 is free, so the halves shrink to one
// pixel each. (1,5) and (8,5) share a row, which leaves only a column cut, at column 2. (3,4) and
// (4,4) touch, so there is nothing to cut. The order of the list counts: top before bottom, left
// before right.
TEST(CompareBmpMul, CutsAtFreeRowsThenColumns) {
  struct Case {
    std::vector<TPoint> diffs;
    TRectList want;
  } cases[] = {
      {{}, {}},
      {{{5, 7}}, {{5, 7, 6, 8}}},
      {{{1, 1}, {8, 8}}, {{1, 1, 2, 2}, {8, 8, 9, 9}}},
      {{{1, 5}, {8, 5}}, {{1, 5, 2, 6}, {8, 5, 9, 6}}},
      {{{3, 4}, {4, 4}}, {{3, 4, 5, 5}}},
      // An L: no free inner row in (1,1)-(4,4); column 2 is not free either; one rectangle.
      {{{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}}, {{1, 1, 4, 4}}},
      // Three blocks: top split off first, then the bottom pair by a column.
      {{{0, 0}, {0, 5}, {9, 5}}, {{0, 0, 1, 1}, {0, 5, 1, 6}, {9, 5, 10, 6}}},
  };
  for (const Case& c : cases) {
    Pair p({});
    for (const TPoint& d : c.diffs) p.b->Canvas()->SetPixels(d.X, d.Y, vcl::clRed);
    EXPECT_EQ(CompareBmpMul(p.a.get(), p.b.get(), kAll, pf24bit), c.want);
  }
}

TEST(CompareBmpMul, AStaircaseOfThousandsOfCutsNeedsNoDeepStack) {
  // Every other row differs in one pixel: a cut per pair of rows, the depth of a recursion
  // growing with the height.
  const int32_t n = 4000;
  auto a = Make(8, n), b = Make(8, n);
  // The changed pixel moves one column to the right on each even row and starts again after column
  // 7, while the odd rows stay equal and serve as the cuts.
  for (int32_t y = 0; y < n; y += 2) b->Canvas()->SetPixels((y / 2) % 8, y, vcl::clRed);
  const TRectList r = CompareBmpMul(a.get(), b.get(), TRect{0, 0, 8, n}, pf24bit);
  // Fatal on failure, because front() and back() below need a list that is not empty.
  ASSERT_EQ(r.size(), static_cast<size_t>(n / 2));
  EXPECT_EQ(r.front(), (TRect{0, 0, 1, 1}));
  // The last changed row is n - 2 = 3998; its column is 1999 % 8 = 7, so the rectangle is {7,
  // 3998, 8, 3999}.
  EXPECT_EQ(r.back(), (TRect{(n / 2 - 1) % 8, n - 2, (n / 2 - 1) % 8 + 1, n - 1}));
}

// The splitting as first described: recursive, rescanning each half (the reference).
bool Differs(TBitmap* A, TBitmap* B, int X, int Y) {
  return A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y);
}
TRect RefBounds(TBitmap* A, TBitmap* B, const TRect& R) {
  // Starts inside out, so that the first difference found replaces Left and Right through min and
  // max. Top equal to R.Bottom means "nothing found yet", a value that y never reaches.
  TRect r{R.Right, R.Bottom, R.Left, R.Top};
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if (Differs(A, B, x, y)) {
        r.Left = std::min(r.Left, x), r.Right = std::max(r.Right, x + 1);
        // Rows are walked downwards, so the first hit fixes Top and the latest one fixes Bottom.
        if (r.Top == R.Bottom) r.Top = y;
        r.Bottom = y + 1;
      }
  return r.Top == R.Bottom ? TRect{} : r;
}
// R must be the tight bounds of at least one difference. Its edge rows and columns then hold
// differences, so a cut at an inner line leaves something in both halves.
void RefSplit(TBitmap* A, TBitmap* B, const TRect& R, TRectList& Out) {
  // Only inner rows are tried: with Top 1 and Bottom 9 these are rows 2 to 7.
  for (int y = R.Top + 1; y <= R.Bottom - 2; ++y) {
    bool clean = true;
    for (int x = R.Left; x < R.Right && clean; ++x) clean = !Differs(A, B, x, y);
    if (clean) {
      // Each half is shrunk to its own bounds first, which restores the precondition for the
      // recursive call. Row y itself goes to neither half.
      RefSplit(A, B, RefBounds(A, B, TRect{R.Left, R.Top, R.Right, y}), Out);
      RefSplit(A, B, RefBounds(A, B, TRect{R.Left, y + 1, R.Right, R.Bottom}), Out);
      // Leaves after the first cut; the calls above have handled both halves, starting again with
      // rows.
      return;
    }
  }
  // Reached only when no inner row is free, which gives rows priority over columns.
  for (int x = R.Left + 1; x <= R.Right - 2; ++x) {
    bool clean = true;
    for (int y = R.Top; y < R.Bottom && clean; ++y) clean = !Differs(A, B, x, y);
    if (clean) {
      RefSplit(A, B, RefBounds(A, B, TRect{R.Left, R.Top, x, R.Bottom}), Out);
      RefSplit(A, B, RefBounds(A, B, TRect{x + 1, R.Top, R.Right, R.Bottom}), Out);
      return;
    }
  }
  // No free line is left, so R is final. The recursion visits top before bottom and left before
  // right, and that fixes the order the test compares.
  Out.push_back(R);
}

TEST(CompareBmpMul, MatchesTheRecursiveFormOnRandomDifferences) {
  // A fixed start value, so that a failing round can be repeated.
  uint32_t seed = 12345;
  // Advances the seed with unsigned arithmetic, which wraps at 32 bits, and returns 15 of its
  // upper bits: 0 to 32767.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 40; ++round) {
    auto a = Make(23, 17), b = Make(23, 17);
    const int n = 1 + static_cast<int>(next() % 25);
    for (int i = 0; i < n; ++i) b->Canvas()->SetPixels(next() % 23, next() % 17, vcl::clRed);
    // The area starts at 0 to 4 in both directions, so some changed pixels can lie outside it and
    // must be ignored.
    const TRect area{static_cast<int32_t>(next() % 5), static_cast<int32_t>(next() % 5), 23, 17};
    TRectList want;
    const TRect first = RefBounds(a.get(), b.get(), area);
    // Without a difference in the area RefBounds gives the zero rectangle. RefSplit would add that
    // to the list, where an empty list is expected.
    if (first != TRect{}) RefSplit(a.get(), b.get(), first, want);
    EXPECT_EQ(CompareBmpMul(a.get(), b.get(), area, pf24bit), want) << round;
    EXPECT_EQ(CompareBmp(a.get(), b.get(), area, pf24bit), first) << round;
  }
}

TEST(CompareBmp, AreaOutsideEitherBitmapIsARangeError) {
  // The second bitmap is two rows shorter, so the first area below fits a but not b.
  auto a = Make(10, 10), b = Make(10, 8);
  for (const TRect& area : {TRect{0, 0, 10, 10}, TRect{-1, 0, 5, 5}, TRect{0, 0, 11, 5}}) {
    EXPECT_THROW(CompareBmp(a.get(), b.get(), area, pf24bit), rtl::ERangeError);
    EXPECT_THROW(CompareBmpMul(a.get(), b.get(), area, pf24bit), rtl::ERangeError);
  }
  // Looks only at the message; the loop above has already required the exception for this same
  // area.
  try {
    CompareBmp(a.get(), b.get(), kAll, pf24bit);
  } catch (const rtl::ERangeError& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
  // An empty area is not checked and finds nothing.
  EXPECT_EQ(CompareBmp(a.get(), b.get(), TRect{50, 50, 50, 60}, pf24bit), TRect{});
  // Right 2 lies before Left 5: a reversed rectangle counts as empty too.
  EXPECT_TRUE(CompareBmpMul(a.get(), b.get(), TRect{5, 5, 2, 2}, pf24bit).empty());
}

TEST(CompareBmp, EveryFormatComparesWholePixels) {
  // Pixel 9 of a 1-bit row is in the second byte; in 32 bits only the fourth byte differs.
  for (const auto f : {pf1bit, vcl::pf4bit, pf8bit, vcl::pf15bit, vcl::pf16bit, pf24bit,
                       vcl::pf32bit, vcl::pfDevice}) {
    auto a = Make(12, 3, f), b = Make(12, 3, f);
    // Black shows up as a difference only because the pixels of a new bitmap are not black.
    b->Canvas()->SetPixels(9, 1, vcl::clBlack);
    EXPECT_EQ(CompareBmp(a.get(), b.get(), TRect{0, 0, 12, 3}, f), (TRect{9, 1, 10, 2}))
        << vcl::PixelFormatName(f);
  }
  auto a = Make(4, 1, vcl::pf32bit), b = Make(4, 1, vcl::pf32bit);
  b->ScanLine(0)[2 * 4 + 3] = 0x80;  // alpha of pixel 2
  EXPECT_EQ(CompareBmp(a.get(), b.get(), TRect{0, 0, 4, 1}, vcl::pf32bit), (TRect{2, 0, 3, 1}));
  EXPECT_THROW(CompareBmp(a.get(), b.get(), TRect{0, 0, 4, 1}, vcl::pfCustom),
               rtl::EInvalidGraphicOperation);
}

// The comparison changes the caller's own bitmaps: both are pf8bit afterwards. Code that still
// needs the old format has to keep a copy.
TEST(CompareBmp, ConvertsBothBitmapsInPlace) {
  auto a = Make(4, 4), b = Make(4, 4);
  b->Canvas()->SetPixels(1, 1, vcl::clBlue);
  EXPECT_EQ(CompareBmp(a.get(), b.get(), TRect{0, 0, 4, 4}, pf8bit), (TRect{1, 1, 2, 2}));
  EXPECT_EQ(a->PixelFormat(), pf8bit);
  EXPECT_EQ(b->PixelFormat(), pf8bit);
}

TEST(RowComparison, SameColorAndFirstDiffColor) {
  const std::vector<uint8_t> r1 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<uint8_t> r2 = r1;
  // In 24 bits pixel 1 takes bytes 3 to 5, so a change of byte 4 belongs to it alone.
  r2[4] = 0;  // pixel 1 in 24 bits, pixel 4 in 8 bits
  EXPECT_TRUE(SameColor(r1, r2, 0, 0, pf24bit));
  EXPECT_FALSE(SameColor(r1, r2, 1, 1, pf24bit));
  EXPECT_TRUE(SameColor(r1, r2, 2, 2, pf24bit));
  EXPECT_FALSE(SameColor(r1, r2, 4, 4, pf8bit));
  EXPECT_EQ(FirstDiffColor(r1, r2, 0, 2, pf24bit), 1);
  // To is inclusive, so bytes 0 to 3 are compared and byte 4 is just not reached; -1 means no
  // difference.
  EXPECT_EQ(FirstDiffColor(r1, r2, 0, 3, pf8bit), -1);
  EXPECT_EQ(FirstDiffColor(r1, r2, 4, 4, pf8bit), 4);  // From = To: one pixel
  r2[7] = 0;
  // From greater than To walks down: byte 8 is equal and byte 7 is the first difference. The
  // upward walk on the next line meets byte 4 first.
  EXPECT_EQ(FirstDiffColor(r1, r2, 8, 0, pf8bit), 7);  // downwards: the highest
  EXPECT_EQ(FirstDiffColor(r1, r2, 0, 8, pf8bit), 4);
  // Pixel 3 would need bytes 9 to 11 of a row of nine bytes.
  EXPECT_THROW(SameColor(r1, r2, 3, 0, pf24bit), rtl::ERangeError);
  EXPECT_THROW(FirstDiffColor(r1, r2, 0, 9, pf8bit), rtl::ERangeError);
  EXPECT_THROW(FirstDiffColor(r1, r2, -1, 2, pf8bit), rtl::ERangeError);
  // Both rows are checked: 16-bit pixel 2 takes bytes 4 and 5, which the first row has and the
  // shortened second one lacks.
  EXPECT_THROW(SameColor(r1, std::span<const uint8_t>(r2).first(4), 2, 2, pf16bit),
               rtl::ERangeError);
}

}  // namespace
}  // namespace zuv::kelfunction
