/*
 * Draws on small white bitmaps and compares single pixels, read back through Px, with colours
 * worked out by hand. Each test makes its own boards, so a pen or brush it changes does not reach
 * the next test. The crop and rounded rectangles stop one pixel short of Right and Bottom, which
 * is why their tests also read that row and column and expect them bare. The text tests reduce the
 * drawing to the box around its black pixels, since exact glyph shapes depend on the font.
 */
#include "zuvedazaro/geometry/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

using vcl::clBlack;
using vcl::clBlue;
using vcl::clLime;
using vcl::clRed;
using vcl::clWhite;
using vcl::TBitmap;

std::unique_ptr<TBitmap> Board(int32_t W = 40, int32_t H = 40) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(vcl::pf24bit);
  b->SetSize(W, H);
  return b;
}

TColor Px(TBitmap* B, int X, int Y) { return B->Canvas()->Pixels(X, Y); }

// The colours along a column (or row) from From to To inclusive.
std::vector<TColor> Column(TBitmap* B, int X, int From, int To) {
  std::vector<TColor> v;
  for (int y = From; y <= To; ++y) v.push_back(Px(B, X, y));
  return v;
}

const TColor R = clRed, L = clLime, W = clWhite;

TEST(DotLine, AlternatesColoursFromTheFirstPoint) {
  struct Case {
    int end;
    std::vector<TColor> want;  // y = 0 .. end
  } cases[] = {
      {10, {R, R, L, L, L, R, R, L, L, L, W}},
      {11, {R, R, L, L, L, R, R, L, L, L, R, W}},        // rest 1: no tail
      {13, {R, R, L, L, L, R, R, L, L, L, R, R, L, W}},  // rest 3: a tail from 12 to 13
  };
  // The period is 2 + 3 = 5 pixels and the end point itself stays unpainted. Ending at 13 leaves a
  // rest of 13 % 5 = 3, so red covers 10 and 11 and lime only 12.
  for (const Case& c : cases) {
    auto b = Board();
    DotLine(b->Canvas(), TPoint{0, 0}, TPoint{0, c.end}, R, L, 2, 3);
    EXPECT_EQ(Column(b.get(), 0, 0, c.end), c.want) << c.end;
    // The pen is left in the second colour, even for end 11, where the last painted pixel is red.
    EXPECT_EQ(b->Canvas()->Pen()->Color(), L);
  }
}

TEST(DotLine, RunsLeftwardAndSkipsSlantedPairs) {
  auto b = Board();
  DotLine(b->Canvas(), TPoint{10, 5}, TPoint{0, 5}, R, L, 2, 3);
  std::vector<TColor> row;
  for (int x = 0; x <= 10; ++x) row.push_back(Px(b.get(), x, 5));
  // Dashes count from x = 10, so the row reads backwards: red at 10 and 9, lime at 8 to 6, and the
  // end point 0 is bare.
  EXPECT_EQ(row, (std::vector<TColor>{W, L, L, L, R, R, L, L, L, R, R}));
  auto c = Board();
  c->Canvas()->Pen()->SetColor(clBlue);
  // The points share neither X nor Y, so nothing is drawn and the pen keeps its blue.
  DotLine(c->Canvas(), TPoint{0, 0}, TPoint{5, 5}, R, L, 2, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Px(c.get(), i, i), W);
  EXPECT_EQ(c->Canvas()->Pen()->Color(), clBlue);
}

TEST(DotLine, ZeroPeriodIsADivisionErrorBeforeDrawing) {
  auto b = Board();
  b->Canvas()->Pen()->SetColor(clBlue);
  EXPECT_THROW(DotLine(b->Canvas(), TPoint{0, 0}, TPoint{0, 10}, R, L, 0, 0), rtl::EDivByZero);
  // Only the sum matters: 3 + -3 is a zero period just like 0 + 0.
  EXPECT_THROW(DotLine(b->Canvas(), TPoint{0, 0}, TPoint{0, 10}, R, L, 3, -3), rtl::EDivByZero);
  EXPECT_THROW(DotRectangle(b->Canvas(), TRect{0, 0, 5, 5}, R, L, 0, 0), rtl::EDivByZero);
  EXPECT_EQ(b->Canvas()->Pen()->Color(), clBlue);
  for (int y = 0; y < 11; ++y) EXPECT_EQ(Px(b.get(), 0, y), W);
}

TEST(DotLine, FarApartPointsUseSixtyFourBitsAndStayQuick) {
  // The full 32-bit range: length 2^32 - 1 overflows 32-bit arithmetic.
  auto b = Board(8, 8);
  DotLine(b->Canvas(), TPoint{3, INT32_MIN}, TPoint{3, INT32_MAX}, R, L, 2, 3);
  for (int y = 0; y < 8; ++y) {
    // Widening y first keeps the subtraction from overflowing. At y = 0 the offset is 2^31 % 5 =
    // 3, which is lime, and y = 2 begins a new period in red. Stepping through some 859 million
    // periods to reach eight visible pixels would make this test crawl.
    const int64_t offset = (int64_t{y} - INT32_MIN) % 5;
    EXPECT_EQ(Px(b.get(), 3, y), offset < 2 ? R : L) << y;
  }
  auto c = Board(8, 8);
  DotLine(c->Canvas(), TPoint{INT32_MAX, 2}, TPoint{INT32_MIN + 1, 2}, R, L, 1, 1);
  for (int x = 0; x < 8; ++x) {
    const int64_t offset = (int64_t{INT32_MAX} - x) % 2;
    EXPECT_EQ(Px(c.get(), x, 2), offset < 1 ? R : L) << x;
  }
}

TEST(DrawCropRect, RightAndBottomEdgesLieInside) {
  auto b = Board(12, 12);
  DrawCropRect(b->Canvas(), TRect{0, 0, 10, 10});
  std::vector<TColor> top;
  for (int x = 0; x <= 10; ++x) top.push_back(Px(b.get(), x, 0));
  const TColor K = clBlack;
  // White dashes look like the bare board, so the pattern rests on the black runs: 0 to 3, then 8
  // and 9.
  EXPECT_EQ(top, (std::vector<TColor>{K, K, K, K, W, W, W, W, K, K, W}));
  // The right edge at x = 9, drawn upward from y = 9: 9..6 black, 5..2 white, 1 black.
  EXPECT_EQ(Column(b.get(), 9, 1, 9), (std::vector<TColor>{K, W, W, W, W, K, K, K, K}));
  EXPECT_EQ(Px(b.get(), 5, 9), W);  // bottom edge leftward from x = 9: 9..6 black, 5..2 white
  EXPECT_EQ(Px(b.get(), 6, 9), K);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(Px(b.get(), 10, i), W);
    EXPECT_EQ(Px(b.get(), i, 10), W);
  }
}

TEST(DrawDragRect, HandlesInTheirOrderAndPlaces) {
  auto b = Board();
  b->Canvas()->Pen()->SetColor(clRed);
  b->Canvas()->Brush()->SetColor(clLime);
  DrawDragRect(b->Canvas(), TRect{10, 10, 20, 30}, 2, true);
  // First handle (13, 8, 17, 12) at the top middle, last (18, 28, 22, 32) at the bottom right.
  EXPECT_EQ(Px(b.get(), 13, 8), R);
  EXPECT_EQ(Px(b.get(), 16, 11), R);
  // The pen outlines a handle and the brush fills it. The size 2 is half of the 4 pixel side, so
  // the outline of (13, 8, 17, 12) ends at (16, 11).
  EXPECT_EQ(Px(b.get(), 14, 9), L);
  EXPECT_EQ(Px(b.get(), 21, 31), R);
  EXPECT_EQ(Px(b.get(), 22, 32), W);
  EXPECT_EQ(Px(b.get(), 8, 19), R);  // left middle (8, 18, 12, 22)
  auto c = Board();
  DrawDragRect(c->Canvas(), TRect{10, 10, 20, 30}, 2, false);
  EXPECT_EQ(Px(c.get(), 15, 8), W);  // no middle handles
  EXPECT_EQ(Px(c.get(), 18, 8), clBlack);
  EXPECT_EQ(Px(c.get(), 8, 28), clBlack);
}

// The bounding box of the black pixels.
TRect Ink(TBitmap* B) {
  // Starts inverted, so a board without black pixels returns Left above Right, which the ASSERT_LT
  // checks in the text tests catch.
  TRect r{B->Width(), B->Height(), 0, 0};
  for (int y = 0; y < B->Height(); ++y)
    for (int x = 0; x < B->Width(); ++x)
      if (Px(B, x, y) == clBlack) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

TEST(TextCenter, CentresTheLineCell) {
  auto b = Board(100, 40);
  TCanvas* c = b->Canvas();
  const rtl::TSize ext = c->TextExtent("Centre");
  TextCenter(c, TRect{10, 5, 90, 35}, "Centre");
  const TRect ink = Ink(b.get());
  // The spare space is halved on both axes: a 40 x 16 extent, for example, would start at x = 10 +
  // 20 = 30 and y = 5 + 7 = 12. Ink can be narrower than its cell, hence bounds instead of
  // equality.
  const int32_t x = 10 + (80 - ext.cx) / 2, y = 5 + (30 - ext.cy) / 2;
  ASSERT_LT(ink.Left, ink.Right);
  EXPECT_GE(ink.Left, x);
  EXPECT_LE(ink.Right, x + ext.cx);
  EXPECT_GE(ink.Top, y);
  EXPECT_LE(ink.Bottom, y + ext.cy);
  // The cell is painted in the brush colour (opaque), the rest not.
  EXPECT_EQ(Px(b.get(), x - 1, y), W);
}

TEST(TextCenter, OnAPointIsUnclippedAndTextCenter2Clips) {
  auto b = Board(100, 40);
  TCanvas* c = b->Canvas();
  c->Brush()->SetStyle(vcl::bsClear);
  const rtl::TSize ext = c->TextExtent("Wide text");
  TextCenter(c, TPoint{50, 20}, "Wide text");
  const TRect ink = Ink(b.get());
  EXPECT_LT(ink.Left, 50);
  EXPECT_GT(ink.Right, 50);
  // The extra pixel allows for halving an odd width: 51 pixels starting at 50 - 25 end at 76, one
  // past 50 + 25.
  EXPECT_GE(ink.Left, 50 - ext.cx / 2 - 1);
  EXPECT_LE(ink.Right, 50 + ext.cx / 2 + 1);
  auto d = Board(100, 40);
  d->Canvas()->Brush()->SetStyle(vcl::bsClear);
  TextCenter2(d->Canvas(), TRect{40, 10, 60, 30}, "Wide text that does not fit");
  const TRect clipped = Ink(d.get());
  ASSERT_LT(clipped.Left, clipped.Right);
  EXPECT_GE(clipped.Left, 40);
  EXPECT_LE(clipped.Right, 60);
  EXPECT_GE(clipped.Top, 10);
  EXPECT_LE(clipped.Bottom, 30);
}

TEST(RoundRect, StraightEdgesFillAndAnUnpaintedCorner) {
  auto b = Board(30, 30);
  b->Canvas()->Pen()->SetColor(clRed);
  b->Canvas()->Brush()->SetColor(clLime);
  RoundRect(b->Canvas(), TRect{2, 3, 22, 25}, 8, 6);
  // The corner pixel lies outside the rounding, while the probes at x = 12 and y = 14 hit the
  // straight parts. The last painted column and row are 21 and 24.
  EXPECT_EQ(Px(b.get(), 2, 3), W);
  EXPECT_EQ(Px(b.get(), 12, 3), R);
  EXPECT_EQ(Px(b.get(), 12, 24), R);
  EXPECT_EQ(Px(b.get(), 2, 14), R);
  EXPECT_EQ(Px(b.get(), 21, 14), R);
  EXPECT_EQ(Px(b.get(), 12, 14), L);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(Px(b.get(), 22, i), W);
    EXPECT_EQ(Px(b.get(), i, 25), W);
  }
}

}  // namespace
}  // namespace zuv::kelfunction
