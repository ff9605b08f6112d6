/*
 * Checks the base on which the other geometry tests rest: tolerant comparison, range tests,
 * conversions between floating-point, integer and GDI+ records, rectangle adjustment and
 * containment, point ordering, and angle reduction. Many values sit exactly on a limit or just
 * past it, because strict and inclusive variants differ only there. Empty lists raise EListError,
 * and values with no valid numeric result raise EInvalidOp.
 */
#include "zuvedazaro/geometry/primitives.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "geometry/geo_expect.h"
#include "zuvedazaro/geometry/triangles.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::GeoUtils {
namespace {

TEST(GeoTolerance, SamenessIsAbsoluteAtOneTrillionth) {
  // The tolerance does not scale with the operands: 1e20 and 1e20 + 1e6 differ though they are
  // relatively very close, while 1e-30 and 1e-13 are the same. A difference of exactly 1e-12 still
  // counts as same.
  struct Case {
    double a, b;
    bool same;
  } cases[] = {{1.0, 1.0 + 1e-13, true},     {0, 2e-12, false},          {1e20, 1e20 + 1e6, false},
               {1e-30, 1e-30 + 1e-13, true}, {-5, -5 - 1e-12 / 2, true}, {0, 1e-12, true}};
  for (const auto& c : cases) EXPECT_EQ(SameDouble(c.a, c.b), c.same) << c.a << " " << c.b;
  EXPECT_TRUE(IsZeroS(-1e-12));
  EXPECT_FALSE(IsZeroS(1.1e-12));
  EXPECT_TRUE(SamePointF({1, 2}, {1 + 1e-13, 2 - 1e-13}));
  EXPECT_FALSE(SamePointF({1, 2}, {1, 2 + 1e-11}));
}

TEST(GeoTolerance, OnlyTheExactSentinelIsInfinite) {
  // Pins the sentinel bit for bit, since it is recognised by exact equality and the usual 1e-12
  // tolerance plays no part.
  EXPECT_EQ(std::bit_cast<uint64_t>(VerticalSlope), 0x7FEE42D130773B76u);
  EXPECT_TRUE(IsInfinity(1.7e308));
  EXPECT_FALSE(IsInfinity(-1.7e308));
  EXPECT_FALSE(IsInfinity(1.0e308));
  EXPECT_FALSE(IsInfinity(std::numeric_limits<double>::infinity()));
  // Even the next representable double above the sentinel is an ordinary number.
  EXPECT_FALSE(IsInfinity(std::nextafter(1.7e308, std::numeric_limits<double>::infinity())));
}

TEST(GeoRanges, StrictInclusiveAndWidenedTestsTakeBoundsInEitherOrder) {
  // InMiddle excludes both bounds and InMiddle2 includes them. InMiddle3 widens the range by Tol
  // on both sides and then tests strictly.
  EXPECT_FALSE(InMiddle(1, 1, 2));
  EXPECT_TRUE(InMiddle(1.5, 2, 1));
  EXPECT_TRUE(InMiddle2(1, 1, 2));
  EXPECT_TRUE(InMiddle2(2, 2, 1));
  EXPECT_FALSE(InMiddle2(2.0001, 1, 2));
  EXPECT_TRUE(InMiddle3(0.9, 1, 2, 0.2));
  EXPECT_TRUE(InMiddle3(2.1, 2, 1, 0.2));
  // 2.2 is the widened bound 2 + 0.2 itself, so it stays outside, while 2.1 is within.
  EXPECT_FALSE(InMiddle3(2.2, 2, 1, 0.2));
  EXPECT_FALSE(InMiddle3(1, 1, 2, 0));  // Tol 0 is the strict test
  // A point never lies strictly between two points sharing a coordinate.
  EXPECT_FALSE(InMiddle(TGEPointF{1, 5}, TGEPointF{0, 5}, TGEPointF{2, 5}));
  EXPECT_TRUE(InMiddle2(TGEPointF{1, 5}, TGEPointF{0, 5}, TGEPointF{2, 5}));
  // Widening opens the flat y range from 5 to 5 into 5 - 1e-5 to 5 + 1e-5, so the strict test can
  // succeed.
  EXPECT_TRUE(InMiddle3(TGEPointF{1, 5}, TGEPointF{0, 5}, TGEPointF{2, 5}, 1e-5));
  EXPECT_FALSE(InMiddle3(TGEPointF{3, 5}, TGEPointF{0, 5}, TGEPointF{2, 5}, 1e-5));
}

TEST(GeoRanges, ExtremesOfAListAndTheEmptyList) {
  EXPECT_EQ(MinDoubleValue({3, -1, 7, -1.5}), -1.5);
  EXPECT_EQ(MaxDoubleValue({3, -1, 7, -1.5}), 7);
  EXPECT_EQ(MaxDoubleValue({4}), 4);
  EXPECT_THROW(MinDoubleValue({}), rtl::EListError);
  EXPECT_THROW(MaxDoubleValue({}), rtl::EListError);
}

TEST(GeoConversions, RecordsConvertBothWays) {
  // Opposite corners may come in any order: the smaller x and y become the origin, and the sizes
  // are 3 - 1 = 2 and 4 - 1 = 3.
  EXPECT_EQ(MakeGERectF(TGEPointF{3, 1}, TGEPointF{1, 4}), (TGERectF{1, 1, 2, 3}));
  // The number is half the side: 5 - 2 = 3 for the origin and 2 * 2 = 4 for the size.
  EXPECT_EQ(MakeGERectF(TGEPointF{5, 5}, 2), (TGERectF{3, 3, 4, 4}));
  EXPECT_EQ(MakeGERectF(rtl::TRect{1, 2, 11, 7}), (TGERectF{1, 2, 10, 5}));
  // The width is a wrapping 32-bit difference, converted afterwards.
  EXPECT_EQ(MakeGERectF(rtl::TRect{-2147483647 - 1, 0, 2147483647, 0}).Width, -1);
  EXPECT_EQ(MakeGERectF(gdiplus::TGPRectF{0.5f, 1.5f, 2, 3}), (TGERectF{0.5, 1.5, 2, 3}));
  EXPECT_EQ(MakeGPRectF(TGERectF{0.1, 2, 3, 4}), (gdiplus::TGPRectF{0.1f, 2, 3, 4}));
  EXPECT_EQ(MakeGPPointF(TGEPointF{0.1, -7}), (gdiplus::TGPPointF{0.1f, -7}));
  EXPECT_EQ(MakeGEPointF(gdiplus::TGPPointF{0.25f, 3}), (TGEPointF{0.25, 3}));
  EXPECT_EQ(MakeGEPointF(rtl::TPoint{-4, 9}), (TGEPointF{-4, 9}));
}

TEST(GeoConversions, RectRoundsHalvesToEven) {
  // 0.5 goes to 0 and 1.5 to 2; the far edges are 0.5 + 2 = 2.5 -> 2 and 1.5 + 2 = 3.5 -> 4.
  EXPECT_EQ(Rect(MakeGERectF(0.5, 1.5, 2, 2)), (rtl::TRect{0, 2, 2, 4}));
  EXPECT_EQ(Rect(2.5, 3.5, -2.5, -3.5), (rtl::TRect{2, 4, -2, -4}));
  // The far edge is X + Width summed before rounding: 0.4 + 0.2 = 0.6 -> 1.
  EXPECT_EQ(Rect(MakeGERectF(0.4, 0, 0.2, 0)).Right, 1);
  // The edges 3.5 and 6.5 round to 4 and 6, so the integer rectangle is 2 wide although the exact
  // one is 3.
  EXPECT_EQ(Rect(TGEPointF{5, 5}, 1.5), (rtl::TRect{4, 4, 6, 6}));
  // Values beyond 32 bits keep their low 32 bits.
  EXPECT_EQ(Rect(4294967296.0 + 7, 0, 0, 0).Left, 7);
  EXPECT_THROW(Rect(std::nan(""), 0, 0, 0), rtl::EInvalidOp);
}

TEST(GeoRectAdjust, OffsetInflateAndScaleInPlace) {
  TGERectF r{1, 2, 3, 4};
  OffsetRectF(r, 1, -2);
  EXPECT_EQ(r, (TGERectF{2, 0, 3, 4}));
  // Inflating moves each edge, so the size changes by twice the amount: the width is 3 + 2 = 5 and
  // the height 4 - 2 = 2.
  InflateRectF(r, 1, -1);
  EXPECT_EQ(r, (TGERectF{1, 1, 5, 2}));
  // Scaling multiplies the position as well as the size, so the rectangle moves relative to the
  // origin.
  ScaleRectF(r, 2, 0.5);
  EXPECT_EQ(r, (TGERectF{2, 0.5, 10, 1}));
  gdiplus::TGPRectF g{0, 0, 1, 1};
  OffsetRectF(g, 0.1, 0.2);
  EXPECT_EQ(g, (gdiplus::TGPRectF{0.1f, 0.2f, 1, 1}));
  InflateRectF(g, 0.5, 0.5);
  EXPECT_EQ(g.Width, 2.0f);
  // The subtraction is done in extended precision and rounded to float once; a float-only
  // expectation could differ in the last bit.
  EXPECT_EQ(g.X, static_cast<float>(0.1f - 0.5L));
}

TEST(GeoPoints, ArithmeticDistanceAndSignedArea) {
  EXPECT_EQ(PointPlus({1, 2}, {3, 4}), (TGEPointF{4, 6}));
  EXPECT_EQ(PointSubtract({1, 2}, {3, 5}), (TGEPointF{-2, -3}));
  EXPECT_EQ(CenterPoint({0, 0}, {3, -4}), (TGEPointF{1.5, -2}));
  EXPECT_EQ(Distance(TGEPointF{0, 0}, TGEPointF{3, -4}), 5);
  EXPECT_EQ(Area(TGEPointF{0, 0}, TGEPointF{1, 0}, TGEPointF{0, 1}), 0.5);
  // Swapping two corners flips the sign, which the polygon area relies on when it adds up its
  // triangles.
  EXPECT_EQ(Area(TGEPointF{0, 0}, TGEPointF{0, 1}, TGEPointF{1, 0}), -0.5);
  EXPECT_EQ(Area(TGEPointF{0, 0}, TGEPointF{1, 1}, TGEPointF{2, 2}), 0);
}

TEST(GeoContainment, BordersAndTolerances) {
  const TGERectF r{0, 0, 10, 10};
  EXPECT_TRUE(GPPointInRect({10, 10}, rtl::TRect{0, 0, 10, 10}, true));
  EXPECT_FALSE(GPPointInRect({10, 10}, rtl::TRect{0, 0, 10, 10}, false));
  EXPECT_TRUE(GPPointInRect({10, 0}, r, true));
  EXPECT_FALSE(GPPointInRect({10, 5}, r, false));
  EXPECT_TRUE(GPPointInRect({9.5, 5}, r, false));
  // The rectangle grows by the tolerance and the test is then strict. With 0 the corner is
  // outside; with 0.5 the corner is inside, but x = -0.5 lies on the widened edge and is outside.
  EXPECT_FALSE(PtInRect(TGEPointF{0, 0}, r, 0));
  EXPECT_TRUE(PtInRect(TGEPointF{0, 0}, r, 0.5));
  EXPECT_FALSE(PtInRect(TGEPointF{-0.5, 5}, r, 0.5));
  EXPECT_FALSE(PtInRect(gdiplus::TGPPointF{0, 0}, gdiplus::TGPRectF{0, 0, 10, 10}, 0));
  EXPECT_TRUE(PtInRect(gdiplus::TGPPointF{0, 0}, gdiplus::TGPRectF{0, 0, 10, 10}, 0.5));
  // PtAtRect accepts a band on both sides of the border: x = 10.4 is within 0.5 of the edge, while
  // (5, 5) is too deep inside and x = 11 too far out.
  EXPECT_TRUE(PtAtRect({0, 5}, r, 0.5));
  EXPECT_TRUE(PtAtRect({10.4, 5}, r, 0.5));
  EXPECT_FALSE(PtAtRect({5, 5}, r, 0.5));
  EXPECT_FALSE(PtAtRect({11, 5}, r, 0.5));
  EXPECT_TRUE(IsRectIn(TGERectF{0, 0, 10, 10}, r));  // touching edges count as inside
  EXPECT_TRUE(IsRectIn(TGERectF{2, 2, 3, 3}, r));
  EXPECT_FALSE(IsRectIn(TGERectF{2, 2, 9, 3}, r));
  EXPECT_FALSE(IsRectIn(TGERectF{-0.1, 2, 1, 1}, r));
}

TEST(GeoContainment, CornersComeInTheirFixedOrder) {
  TGEPointF p1, p2, p3, p4;
  // The two left corners come before the two right ones, smaller y first in each pair. The far
  // edges are 1 + 3 = 4 and 2 + 4 = 6.
  RectPoint(TGERectF{1, 2, 3, 4}, p1, p2, p3, p4);
  EXPECT_EQ(p1, (TGEPointF{1, 2}));
  EXPECT_EQ(p2, (TGEPointF{1, 6}));
  EXPECT_EQ(p3, (TGEPointF{4, 2}));
  EXPECT_EQ(p4, (TGEPointF{4, 6}));
}

TEST(GeoCompare, OrdersByTheAxisThenTheOtherCoordinate) {
  // The other coordinate decides only when the chosen one is equal. The comparison is exact: 1 +
  // 1e-13 orders after 1, although SamePointF would treat the points as the same.
  struct Case {
    TGEPointF a, b;
    TGEAxis axis;
    int32_t want;
  } cases[] = {{{1, 2}, {1, 3}, geAxisX, -1}, {{1, 2}, {1, 3}, geAxisY, -1},
               {{2, 0}, {1, 9}, geAxisX, 1},  {{2, 0}, {1, 9}, geAxisY, -1},
               {{1, 1}, {1, 1}, geAxisX, 0},  {{1, 1}, {1, 1}, geAxisY, 0},
               {{1, 4}, {1, 3}, geAxisX, 1},  {{1, 1 + 1e-13}, {1, 1}, geAxisY, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ComparePt(c.a, c.b, c.axis), c.want) << c.a.X << "," << c.a.Y << " axis " << c.axis;
  }
}

TEST(GeoAngles, FormatAngleBringsDegreesIntoOneTurn) {
  // Results lie from 0 up to but not including 360. Since 1e12 leaves 280 after whole turns, 1e12
  // + 30 gives 310, and its negative gives 360 - 310 = 50. Adding 360 to -1e-30 would round to 360
  // itself, so that case must come out as 0.
  struct Case {
    Extended in, want;
  } cases[] = {{-90, 270},        {360, 0},    {720, 0},  {725, 5},     {-360, 0},
               {359.5, 359.5},    {0, 0},      {-720, 0}, {-1e-30L, 0}, {1e12L + 30, 310},
               {-1e12L - 30, 50}, {1e25L, 280}};
  for (const auto& c : cases) {
    const Extended got = FormatAngle(c.in);
    EXPECT_EQ(got, c.want) << static_cast<double>(c.in);
    // Equality does not tell -0 from 0, so the sign is checked separately; -360 and -720 could
    // otherwise yield a negative zero.
    EXPECT_FALSE(std::signbit(got)) << static_cast<double>(c.in);
  }
}

TEST(GeoAngles, FormatAngleRejectsNonFiniteValuesInsteadOfLooping) {
  EXPECT_THROW(FormatAngle(std::numeric_limits<Extended>::infinity()), rtl::EInvalidOp);
  EXPECT_THROW(FormatAngle(-std::numeric_limits<Extended>::infinity()), rtl::EInvalidOp);
  EXPECT_THROW(FormatAngle(std::numeric_limits<Extended>::quiet_NaN()), rtl::EInvalidOp);
}

TEST(RightTriangle, HypotenuseAndLegInSinglePrecision) {
  EXPECT_EQ(kelfunction::RightAngleBevel(3, 4), 5.0f);
  // The first argument is the hypotenuse: sqrt(25 - 16) = 3. Equal arguments give 0, and a leg
  // longer than the hypotenuse would need the root of 16 - 25 = -9.
  EXPECT_EQ(kelfunction::RightAngleSide(5, 4), 3.0f);
  EXPECT_EQ(kelfunction::RightAngleSide(5, 5), 0.0f);
  EXPECT_EQ(kelfunction::RightAngleBevel(1, 1), static_cast<float>(std::sqrt(2.0L)));
  EXPECT_THROW(kelfunction::RightAngleSide(4, 5), rtl::EInvalidOp);
}

}  // namespace
}  // namespace zuv::GeoUtils
