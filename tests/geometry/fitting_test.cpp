/*
 * Checks the arithmetic that fits content into a box and the RestrictScale family that forces a
 * rectangle to a given ratio of width to height. The box comes first in the arguments and the
 * content second. Fitting takes the smaller of the two side rates and covering the larger, and the
 * size functions then round to whole pixels. RestrictScale changes its rectangle in place, keeping
 * fixed the edge or corner it is given.
 */
#include "zuvedazaro/geometry/fitting.h"

#include <gtest/gtest.h>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

TEST(FitRates, ScaleToFitAndToCover) {
  // The side rates are 100 / 200 = 0.5 and 50 / 200 = 0.25, and the smaller one keeps all the
  // content inside. The last flag caps the rate at 1, so small content is not enlarged.
  EXPECT_EQ(FillSizeRate(100, 50, 200, 200, false), 0.25);
  EXPECT_EQ(FillSizeRate(400, 400, 100, 50, true), 1);
  EXPECT_EQ(FillSizeRate(400, 400, 100, 50, false), 4);
  EXPECT_EQ(FillSizeRate(TSize{100, 50}, TSize{200, 200}, true), 0.25);
  // The larger rate, 0.5, fills the box and lets the content overhang on the other side.
  EXPECT_EQ(FillSizeRate2(100, 50, 200, 200), 0.5);
  EXPECT_EQ(FillSizeRate2(TSize{400, 400}, TSize{100, 50}), 8);
  // A third is rounded to double.
  EXPECT_EQ(FillSizeRate(1, 1, 3, 3, false), 1.0 / 3);
}

TEST(FitSizes, LetterboxKeepsTheAspect) {
  struct Case {
    TSize box, size;
    bool noEnlarge;
    TSize want;
  } cases[] = {
      {{100, 50}, {200, 200}, false, {50, 50}},   {{400, 400}, {100, 50}, true, {100, 50}},
      {{400, 400}, {100, 50}, false, {400, 200}}, {{400, 400}, {50, 100}, false, {200, 400}},
      {{400, 400}, {50, 100}, true, {50, 100}},   {{100, 100}, {300, 200}, true, {100, 67}},
      {{100, 100}, {100, 100}, true, {100, 100}}, {{10, 10}, {4, 3}, false, {10, 8}}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetFillSize(c.box, c.size, c.noEnlarge), c.want) << c.size.cx << "x" << c.size.cy;
    EXPECT_EQ(GetFillSize(c.box.cx, c.box.cy, c.size.cx, c.size.cy, c.noEnlarge), c.want);
  }
  // Both sides are lowered to even numbers after fitting: 51 x 51 becomes 50 x 50, and 75 x 49,
  // held at rate 1, becomes 74 x 48.
  EXPECT_EQ(GetFillSizeMod2(100, 51, 100, 100, false), (TSize{50, 50}));
  EXPECT_EQ(GetFillSizeMod2(400, 400, 75, 49, true), (TSize{74, 48}));
}

TEST(FitSizes, CoverCentresTheCropWindow) {
  TRect crop;
  EXPECT_EQ(GetFillSize2(100, 50, 200, 200, crop), (TSize{100, 100}));
  EXPECT_EQ(crop, (TRect{0, 25, 100, 75}));
  EXPECT_EQ(GetFillSize2(TSize{50, 100}, TSize{200, 200}, crop), (TSize{100, 100}));
  EXPECT_EQ(crop, (TRect{25, 0, 75, 100}));
  // The rates are 3.33 and 5, so the content grows to 150 x 100. The crop is the box placed inside
  // that size, with (150 - 100) / 2 = 25 cut off on each side.
  EXPECT_EQ(GetFillSize2(TSize{100, 100}, TSize{30, 20}, crop), (TSize{150, 100}));
  EXPECT_EQ(crop, (TRect{25, 0, 125, 100}));
  EXPECT_EQ(GetFillSize2(TSize{100, 100}, TSize{100, 100}, crop), (TSize{100, 100}));
  EXPECT_EQ(crop, (TRect{0, 0, 100, 100}));
}

TEST(FitSizes, EmptyContentFailsWithTheFloatingPointError) {
  TRect crop{1, 2, 3, 4};
  EXPECT_THROW(GetFillSize(100, 100, 0, 10, false), rtl::EZeroDivide);
  // Both the box and the content are 0 wide, and 0 / 0 is an invalid operation instead of a
  // division by zero.
  EXPECT_THROW(GetFillSize(0, 100, 0, 10, false), rtl::EInvalidOp);
  EXPECT_THROW(FillSizeRate(100, 100, 10, 0, false), rtl::EZeroDivide);
  EXPECT_THROW(FillSizeRate2(100, 100, 10, 0), rtl::EZeroDivide);
  EXPECT_THROW(GetFillSize2(100, 100, 0, 0, crop), rtl::EZeroDivide);
  // The error comes before the crop is written, so the caller's rectangle survives.
  EXPECT_EQ(crop, (TRect{1, 2, 3, 4}));
}

TEST(RestrictScaleTest, ByEdge) {
  struct Case {
    TLinePosition edge;
    TRect want;
  } cases[] = {{lpTop, {0, 0, 100, 50}},
               {lpBottom, {0, 50, 100, 100}},
               {lpLeft, {0, 0, 200, 100}},
               {lpRight, {-100, 0, 100, 100}}};
  for (const auto& c : cases) {
    TRect r{0, 0, 100, 100};
    RestrictScale(r, c.edge, 2);
    EXPECT_EQ(r, c.want) << int(c.edge);
  }
  TRect r{0, 0, 100, 100};
  EXPECT_THROW(RestrictScale(r, lpTop, 0), rtl::EZeroDivide);
  EXPECT_EQ(r, (TRect{0, 0, 100, 100}));
  RestrictScale(r, lpLeft, 0);  // multiplies, never divides
  EXPECT_EQ(r, (TRect{0, 0, 0, 100}));
}

TEST(RestrictScaleTest, ByCornerGrowingOrShrinking) {
  struct Case {
    TRect r;
    TPointPosition corner;
    double scale;
    bool grow;
    TRect want;
  } cases[] = {
      {{0, 0, 100, 100}, ppBottomRight, 2, true, {-100, 0, 100, 100}},
      {{0, 0, 100, 100}, ppBottomRight, 2, false, {0, 50, 100, 100}},
      {{0, 0, 100, 100}, ppTopLeft, 2, true, {0, 0, 200, 100}},
      {{0, 0, 100, 100}, ppTopLeft, 2, false, {0, 0, 100, 50}},
      {{0, 0, 100, 100}, ppTopRight, 0.5, true, {0, 0, 100, 200}},
      {{0, 0, 100, 100}, ppBottomLeft, 0.5, false, {0, 0, 50, 100}},
      // Already at the ratio: height from width, unchanged.
      {{0, 0, 100, 300}, ppTopLeft, 100.0 / 300, false, {0, 0, 100, 300}},
      {{0, 0, 100, 300}, ppTopLeft, 100.0 / 300, true, {0, 0, 100, 300}},
      // Without area the rectangle collapses onto the corner.
      {{10, 10, 5, 20}, ppTopRight, 1, true, {5, 10, 5, 10}},
      {{10, 10, 5, 20}, ppTopLeft, 1, true, {10, 10, 10, 10}},
      {{10, 10, 5, 20}, ppBottomLeft, 1, false, {10, 20, 10, 20}},
      {{10, 10, 20, 10}, ppBottomRight, 1, false, {20, 10, 20, 10}},
  };
  for (const auto& c : cases) {
    TRect r = c.r;
    RestrictScale(r, c.corner, c.scale, c.grow);
    EXPECT_EQ(r, c.want) << int(c.corner) << " grow " << c.grow << " scale " << c.scale;
  }
}

TEST(RestrictScaleTest, ByPointsNamingACornerOrAnEdge) {
  TRect r{0, 0, 100, 100};
  RestrictScale(r, TPoint{100, 0}, 2, true);  // top right: the right edge stays
  EXPECT_EQ(r, (TRect{-100, 0, 100, 100}));
  r = {0, 0, 100, 100};
  RestrictScale(r, TPoint{0, 100}, 2, false);  // bottom left
  EXPECT_EQ(r, (TRect{0, 50, 100, 100}));
  r = {0, 0, 100, 100};
  // A point that is no corner leaves the rectangle as it is, without an error.
  RestrictScale(r, TPoint{50, 50}, 2, true);
  EXPECT_EQ(r, (TRect{0, 0, 100, 100}));
  struct Case {
    TPoint p1, p2;
    TRect want;
  } cases[] = {{{100, 100}, {0, 100}, {0, 50, 100, 100}},   {{0, 0}, {100, 0}, {0, 0, 100, 50}},
               {{100, 0}, {0, 0}, {0, 0, 100, 50}},         {{0, 100}, {0, 0}, {0, 0, 200, 100}},
               {{100, 0}, {100, 100}, {-100, 0, 100, 100}}, {{0, 0}, {100, 100}, {0, 0, 100, 100}}};
  for (const auto& c : cases) {
    r = {0, 0, 100, 100};
    RestrictScale(r, c.p1, c.p2, 2);
    EXPECT_EQ(r, c.want) << c.p1.X << "," << c.p1.Y << " " << c.p2.X << "," << c.p2.Y;
  }
}

}  // namespace
}  // namespace zuv::kelfunction
