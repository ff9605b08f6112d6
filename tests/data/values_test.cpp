/*
 * Exercises small value helpers one by one, with no shared fixture: array membership and bounds,
 * Variant assignment, fallbacks, clamping and progress arithmetic. Each test feeds literal inputs
 * and compares the result or the exception type. Helpers that write through their first argument,
 * such as Valuate and RestrictValue, are also checked for leaving it untouched when they throw.
 */
#include "zuvedazaro/data/values.h"

#include <gtest/gtest.h>

#include <string>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

using rtl::Variant;

TEST(IsInArrayTest, EachElementKind) {
  EXPECT_TRUE(IsInArray(3, {1, 2, 3}));
  // Empty braces carry no element type, so the vector type is spelled out.
  EXPECT_FALSE(IsInArray(4, std::vector<int32_t>{}));
  EXPECT_FALSE(IsInArray("a", {"A"}));
  EXPECT_TRUE(IsInArray(rtl::AnsiString("b"), {"a", "b"}));
  EXPECT_TRUE(IsInArray(rtl::Extended{0.5}, {0.25L, 0.5L}));
  // The two values differ by about 1e-10 and must not match, so the comparison has no tolerance
  // that wide.
  EXPECT_FALSE(IsInArray(rtl::Extended{0.1}, {0.1000000001L}));
  EXPECT_TRUE(IsInArray(Variant("12"), {Variant(1), Variant(12)}));
  EXPECT_TRUE(IsInArray(Variant::Null(), {Variant(0), Variant::Null()}));
  // Null matches only Null here, not an unassigned Variant, zero or an empty string.
  EXPECT_FALSE(IsInArray(Variant::Null(), {Variant(), Variant(0), Variant("")}));
  EXPECT_FALSE(IsInArray(Variant(1), std::vector<Variant>{}));
}

TEST(ArrayVarHighTest, EmptyArraysAndOthers) {
  EXPECT_EQ(ArrayVarHigh(Variant()), -1);
  EXPECT_EQ(ArrayVarHigh(rtl::VarArrayCreate({0, 9}, rtl::varVariant)), 9);
  // The bounds come in low/high pairs, so this array is 5..7 by 0..1 and the result is the first
  // dimension's upper bound.
  EXPECT_EQ(ArrayVarHigh(rtl::VarArrayCreate({5, 7, 0, 1}, rtl::varByte)), 7);
  EXPECT_THROW(ArrayVarHigh(Variant(3)), rtl::EVariantError);
  EXPECT_THROW(ArrayVarHigh(Variant::Null()), rtl::EVariantError);
}

TEST(ValuateTest, AssignsUnlessTheValueIsAMarker) {
  int32_t i = 7;
  Valuate(i, Variant::Null(), Variant::Null());
  EXPECT_EQ(i, 7);
  Valuate(i, Variant(5), Variant::Null());
  EXPECT_EQ(i, 5);
  Valuate(i, Variant("12"), Variant::Null());
  EXPECT_EQ(i, 12);
  // With a list, matching any one marker is enough to skip the assignment, so i stays 12.
  Valuate(i, Variant(-1), {Variant::Null(), Variant(-1)});
  EXPECT_EQ(i, 12);
  Valuate(i, Variant(3), {Variant::Null(), Variant(-1)});
  EXPECT_EQ(i, 3);
  Valuate(i, Variant(4), std::vector<Variant>{});
  EXPECT_EQ(i, 4);

  rtl::Extended x = 1;
  Valuate(x, Variant("2.5"), Variant(""));
  EXPECT_EQ(x, 2.5L);
  Valuate(x, Variant(""), Variant(""));
  EXPECT_EQ(x, 2.5L);

  rtl::AnsiString s = "old";
  Valuate(s, Variant(42), Variant::Null());
  EXPECT_EQ(s, "42");
  Valuate(s, Variant("x"), {Variant("x"), Variant("y")});
  EXPECT_EQ(s, "42");
  Valuate(s, Variant::Null(), Variant(0));  // null is not 0: converts to ""
  EXPECT_EQ(s, "");
}

// The conversion has to succeed before the destination is written.
TEST(ValuateTest, FailedConversionLeavesDest) {
  int32_t i = 7;
  EXPECT_THROW(Valuate(i, Variant("abc"), Variant::Null()), rtl::EVariantTypeCastError);
  EXPECT_EQ(i, 7);
  rtl::Extended x = 1.5;
  EXPECT_THROW(Valuate(x, Variant("abc"), {Variant::Null()}), rtl::EVariantTypeCastError);
  EXPECT_EQ(x, 1.5L);
}

TEST(ValueHelpersTest, FallbacksAndBooleans) {
  EXPECT_EQ(IsEmptyValue(rtl::AnsiString(), rtl::AnsiString("x")), "x");
  EXPECT_EQ(IsEmptyValue(rtl::AnsiString("a"), rtl::AnsiString("x")), "a");
  EXPECT_EQ(IsEmptyValue(0, 9), 9);
  EXPECT_EQ(IsEmptyValue(-1, 9), -1);
  EXPECT_EQ(IsEmptyValue(0.0, 2.5), 2.5);
  // Negative zero compares equal to zero, so it also takes the fallback.
  EXPECT_EQ(IsEmptyValue(-0.0, 2.5), 2.5);
  EXPECT_EQ(IsEmptyValue(0.1, 2.5), 0.1);
  EXPECT_EQ(BoolToInt(true), 1);
  EXPECT_EQ(BoolToInt(false), 0);
}

TEST(RestrictValueTest, ClampsWithTheUpperBoundFirst) {
  struct Case {
    int32_t Value, Max, Min, Want;
  };
  for (const Case& c : {Case{15, 10, 0, 10}, Case{-3, 10, 0, 0}, Case{5, 10, 0, 5},
                        Case{4, 4, 4, 4}, Case{INT32_MIN, 0, -1, -1}}) {
    int32_t v = c.Value;
    RestrictValue(v, c.Max, c.Min);
    EXPECT_EQ(v, c.Want) << c.Value;
  }
  int32_t v = 5;
  try {
    // Max 0 lies below Min 10; crossed bounds raise the assertion before v changes.
    RestrictValue(v, 0, 10);
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_EQ(e.Unit(), "kelfunction");
    // The line is only required to be positive, and the expected message is built from it, so
    // moving the assertion does not break the test.
    EXPECT_GT(e.Line(), 0);
    EXPECT_EQ(std::string(e.what()),
              "Assertion failure (kelfunction, line " + std::to_string(e.Line()) + ")");
  }
  EXPECT_EQ(v, 5);
}

// The result is start + (end - start) * step / count: 0 + 10 * 1 / 4 = 2.5. Steps past the count
// extrapolate, so step 6 gives 15.
TEST(StepValueTest, LinearWalk) {
  EXPECT_DOUBLE_EQ(StepValue(0, 10, 4, 1), 2.5);
  EXPECT_DOUBLE_EQ(StepValue(0, 10, 4, 4), 10);
  EXPECT_DOUBLE_EQ(StepValue(0, 10, 4, 0), 0);
  EXPECT_DOUBLE_EQ(StepValue(0, 10, 4, 6), 15);
  EXPECT_DOUBLE_EQ(StepValue(10, 0, 4, 1), 7.5);
  EXPECT_THROW(StepValue(0, 10, 0, 1), rtl::EZeroDivide);
  // Equal ends make this 0/0, an invalid operation, whereas 10/0 above is a division by zero.
  EXPECT_THROW(StepValue(3, 3, 0, 1), rtl::EInvalidOp);
}

TEST(ApproxSameValueTest, StrictRelativeDifference) {
  EXPECT_TRUE(ApproxSameValue(100, 104, 0.05));
  EXPECT_FALSE(ApproxSameValue(100, 110, 0.05));
  EXPECT_FALSE(ApproxSameValue(0, 0, 0.5));
  // The difference must be strictly below the tolerance, so 0 < 0 fails even for equal values.
  EXPECT_FALSE(ApproxSameValue(7, 7, 0));
  EXPECT_TRUE(ApproxSameValue(7, 7, 0.1));
  // No overflow at the ends of the range.
  EXPECT_TRUE(ApproxSameValue(INT32_MAX, INT32_MAX - 1, 0.01));
  // The true difference is 4294967295; wrapped to 32 bits it would be 1 and look like a match.
  EXPECT_FALSE(ApproxSameValue(INT32_MIN, INT32_MAX, 0.5));
}

// The value is (done * 100 + current) / count: (100 + 50) / 4 = 37.5, which rounds to the even 38.
TEST(TotalProgressTest, RoundsHalvesToEven) {
  EXPECT_EQ(TotalProgress(50, 1, 4), 38);
  EXPECT_EQ(TotalProgress(0, 0, 4), 0);
  EXPECT_EQ(TotalProgress(100, 3, 4), 100);
  EXPECT_EQ(TotalProgress(50, 0, 1), 50);
  EXPECT_EQ(TotalProgress(10, 0, 4), 2);  // 2.5 goes to 2
  EXPECT_THROW(TotalProgress(10, 0, 0), rtl::EZeroDivide);
}

}  // namespace
}  // namespace zuv::kelfunction
