/*
 * Checks how a Variant gets its kind, converts to other kinds, compares and holds arrays. The kind
 * follows the C++ type it is built from, and the As functions convert on reading or throw
 * EVariantTypeCastError. An empty Variant reads as zero, false or "", while Null gives "" as text
 * but throws when read as a number. Date and wide text conversions depend on format settings and a
 * code page outside the Variant, so those tests change that shared state with care.
 */
#include "zuvedazaro/platform/rtl/variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "support/locale.h"

namespace zuv::rtl {
namespace {

TEST(VariantTest, KindsOfConstructedValues) {
  struct Case {
    Variant V;
    TVarType Type;
  };
  // There is no kind for long double, so 1.5L is stored as varDouble. Dates and currency are built
  // by named functions, because a plain double argument already means varDouble.
  const Case cases[] = {
      {Variant(), varEmpty},
      {Variant::Null(), varNull},
      {Variant(true), varBoolean},
      {Variant(int8_t{-3}), varShortInt},
      {Variant(uint8_t{3}), varByte},
      {Variant(int16_t{3}), varSmallint},
      {Variant(uint16_t{3}), varWord},
      {Variant(3), varInteger},
      {Variant(3u), varLongWord},
      {Variant(int64_t{3}), varInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant(1.5L), varDouble},
      {Variant("x"), varString},
      {Variant(AnsiString("x")), varString},
      {Variant(u"x"), varOleStr},
      {Variant::FromDate(2.0), varDate},
      {Variant::FromCurrency(1.25), varCurrency},
  };
  for (const Case& c : cases) EXPECT_EQ(c.V.VarType(), c.Type) << VarTypeName(c.Type);
}

TEST(VariantTest, KindTests) {
  // Booleans count as ordinal, and neither Empty nor Null belongs to any of the three groups.
  const struct {
    Variant V;
    bool Ordinal, Float, Str;
  } cases[] = {
      {Variant(int32_t{1}), true, false, false},      {Variant(true), true, false, false},
      {Variant(int64_t{1} << 40), true, false, false}, {Variant(uint8_t{7}), true, false, false},
      {Variant(1.5), false, true, false},             {Variant(1.5f), false, true, false},
      {Variant(AnsiString("x")), false, false, true}, {Variant(WideString(u"x")), false, false, true},
      {Variant(), false, false, false},               {Variant::Null(), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.V.VarType());
    EXPECT_EQ(VarIsOrdinal(c.V), c.Ordinal);
    EXPECT_EQ(VarIsFloat(c.V), c.Float);
    EXPECT_EQ(VarIsStr(c.V), c.Str);
  }
}

TEST(VariantTest, IntegerConversion) {
  EXPECT_EQ(Variant().AsInteger(), 0);
  // True is -1 as a number, not 1 as in C++; the equality cases further down depend on it too.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(false).AsInteger(), 0);
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(" -7").AsInteger(), -7);
  EXPECT_EQ(Variant("$1F").AsInteger(), 31);
  EXPECT_EQ(Variant("2.5").AsInteger(), 2);  // read as a float, halves to even
  // Halves go to the even neighbour: 3.5 becomes 4, and -2.5 becomes -2.
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
  EXPECT_EQ(Variant::FromCurrency(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
  EXPECT_EQ(Variant(u"42").AsInteger(), 42);
}

// Dates read and write through the format settings, as DateTimeToStr and StrToDateTime do.
TEST(VariantTest, DatesFollowTheFormatSettings) {
  test::ScopedLocale keep(0, 0);
  // A reference to the settings that the conversions read, so each assignment below takes effect
  // at once.
  TFormatSettings& fs = FormatSettings();
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.DateSeparator = '-';
  fs.LongTimeFormat = "hh:nn:ss";
  fs.TimeSeparator = ':';
  // The whole part counts days and the fraction is the time of day, so .5 is noon. With no
  // fraction the time is left out of the text.
  EXPECT_EQ(Variant::FromDate(45000.5).AsString(), "2023-03-15 12:00:00");
  EXPECT_EQ(Variant::FromDate(45000.0).AsString(), "2023-03-15");
  EXPECT_DOUBLE_EQ(Variant("2023-03-15 12:00:00").AsDate(), 45000.5);
  EXPECT_DOUBLE_EQ(Variant(u"2023-03-15").AsDate(), 45000.0);
  // Text that is not a date in the current format but is a number is taken as the day count
  // itself.
  EXPECT_DOUBLE_EQ(Variant("45000.25").AsDate(), 45000.25);
  EXPECT_THROW(Variant("not a date").AsDate(), EVariantTypeCastError);

  fs.ShortDateFormat = "d/m/yyyy";
  fs.DateSeparator = '.';
  // The '/' in the format stands for DateSeparator, so "d/m/yyyy" prints with dots here.
  EXPECT_EQ(Variant::FromDate(45000.0).AsString(), "15.3.2023");
  EXPECT_DOUBLE_EQ(Variant("15.3.2023").AsDate(), 45000.0);
}

TEST(VariantTest, FailedConversionsRaiseTypeCastError) {
  EXPECT_THROW(Variant("abc").AsInteger(), EVariantTypeCastError);
  // Empty text is not a number and throws, unlike an empty Variant, which reads as 0.
  EXPECT_THROW(Variant("").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsDouble(), EVariantTypeCastError);
  // The value must fit the target: 2 to the power 40 is too large for 32 bits, just as 300 is for
  // a byte below.
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantTypeCastError);
  EXPECT_THROW(Variant("maybe").AsBoolean(), EVariantTypeCastError);
  EXPECT_THROW(VarArrayOf({1, 2}).AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantTypeCastError);
  try {
    Variant("abc").AsInteger();
    // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Integer)");
  }
}

TEST(VariantTest, FloatBooleanAndTextConversions) {
  EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
  EXPECT_DOUBLE_EQ(Variant(7).AsDouble(), 7.0);
  EXPECT_DOUBLE_EQ(Variant(true).AsDouble(), -1.0);
  EXPECT_DOUBLE_EQ(Variant::FromCurrency(1.2345).AsDouble(), 1.2345);
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("false").AsBoolean());
  // Text may be a truth word in any case or a number, where any value but zero is true.
  EXPECT_TRUE(Variant("2").AsBoolean());
  EXPECT_FALSE(Variant().AsBoolean());
  // Tested against zero directly: rounded to an integer first, 0.5 would become 0 and read as
  // false.
  EXPECT_TRUE(Variant(0.5).AsBoolean());

  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant::Null().AsString(), "");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(-12).AsString(), "-12");
  // The text is the short decimal form, not the digits of the nearest binary fraction.
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  EXPECT_EQ(Variant(2.5f).AsString(), "2.5");
  EXPECT_EQ(Variant::FromCurrency(3.5).AsString(), "3.5");
  EXPECT_EQ(Variant(u"abc").AsString(), "abc");
  EXPECT_EQ(Variant("abc").AsWideString(), u"abc");
}

TEST(VariantTest, WideTextGoesThroughTheAnsiCodePage) {
  const uint32_t saved = locale::GetACP();
  // Code page 1252 maps U+00E9 to the single byte 0xE9, which fixes the expected bytes. The
  // earlier page is put back at the end so that later tests do not run under this one.
  ASSERT_TRUE(locale::SetACP(1252));
  EXPECT_EQ(Variant(u"\u00e9").AsString(), "\xe9");
  EXPECT_EQ(Variant("\xe9").AsWideString(), u"\u00e9");
  locale::SetACP(saved);
}

TEST(VariantTest, EqualityConvertsBetweenKinds) {
  struct Case {
    Variant A, B;
    bool Equal;
  };
  // Null equals only Null, whereas Empty equals the zero value of the other kind. Text against a
  // number compares as numbers, so "12.0" equals 12; text against text is exact, so "a" differs
  // from "A". True equals -1 and not 1.
  const Case cases[] = {
      {Variant::Null(), Variant::Null(), true},
      {Variant::Null(), Variant(), false},
      {Variant::Null(), Variant(0), false},
      {Variant::Null(), Variant(""), false},
      {Variant(), Variant(), true},
      {Variant(), Variant(0), true},
      {Variant(), Variant(""), true},
      {Variant(), Variant(false), true},
      {Variant(5), Variant(int64_t{5}), true},
      {Variant(5), Variant(uint8_t{5}), true},
      {Variant(5), Variant(5.0), true},
      {Variant(5), Variant(5.5), false},
      {Variant("12"), Variant(12), true},
      {Variant(12), Variant("12.0"), true},
      {Variant("a"), Variant("A"), false},
      {Variant("a"), Variant(u"a"), true},
      {Variant(true), Variant(-1), true},
      {Variant(true), Variant(1), false},
      {Variant(true), Variant("True"), true},
      {Variant::FromCurrency(1.5), Variant(1.5), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.A == c.B, c.Equal) << c.A.AsString() << " vs " << c.B.AsString();
    // Both orders are checked, because the conversion must not depend on which side a kind stands.
    EXPECT_EQ(c.B == c.A, c.Equal) << c.B.AsString() << " vs " << c.A.AsString();
  }
  // Text that is no number makes the comparison throw instead of giving false. The cast to void
  // only discards the unused result.
  EXPECT_THROW((void)(Variant("abc") == Variant(1)), EVariantTypeCastError);
  EXPECT_THROW((void)(VarArrayOf({1}) == Variant(1)), EVariantError);
}

TEST(VariantTest, ArraysHaveBoundsAndElements) {
  // Bounds come as pairs of lowest and highest index, both included, so this makes ten elements,
  // each empty at first.
  Variant a = VarArrayCreate({0, 9}, varVariant);
  EXPECT_TRUE(a.IsArray());
  EXPECT_EQ(a.VarType(), varArray | varVariant);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 9);
  EXPECT_TRUE(VarArrayGet(a, {3}).IsEmpty());
  VarArrayPut(a, Variant("x"), {3});
  EXPECT_EQ(VarArrayGet(a, {3}).AsString(), "x");
  EXPECT_THROW(VarArrayGet(a, {10}), EVariantError);
  // The number of indexes must match the number of dimensions. Dimensions count from 1, so 2 is
  // out of range for this array in the check below.
  EXPECT_THROW(VarArrayGet(a, {0, 0}), EVariantError);
  EXPECT_THROW(VarArrayHighBound(a, 2), EVariantError);
  EXPECT_THROW(VarArrayHighBound(Variant(1), 1), EVariantError);

  // Copies are values: changing one leaves the other.
  Variant b = a;
  VarArrayPut(b, Variant(1), {3});
  EXPECT_EQ(VarArrayGet(a, {3}).AsString(), "x");

  // Two pairs give two dimensions, 1 to 2 and -1 to 1, six elements in all.
  Variant m = VarArrayCreate({1, 2, -1, 1}, varInteger);
  EXPECT_EQ(VarArrayDimCount(m), 2);
  EXPECT_EQ(VarArrayLowBound(m, 2), -1);
  EXPECT_EQ(VarArrayGet(m, {2, 1}).VarType(), varInteger);
  // A value is converted to the element type when stored, so the text "7" reads back as an
  // integer.
  VarArrayPut(m, Variant("7"), {2, -1});
  EXPECT_EQ(VarArrayGet(m, {2, -1}).VarType(), varInteger);
  EXPECT_EQ(VarArrayGet(m, {2, -1}).AsInteger(), 7);

  // A highest index one below the lowest is the valid empty array; -2 is one step too far, and an
  // odd number of bounds is refused.
  Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
  EXPECT_THROW(VarArrayCreate({0}, varVariant), EVariantError);
  EXPECT_THROW(VarArrayCreate({0, -2}, varVariant), EVariantError);
}

TEST(VariantTest, ByteArraysLockToContiguousBytes) {
  Variant a = VarArrayCreate({0, 3}, varByte);
  EXPECT_EQ(a.VarType(), varArray | varByte);
  // The pointer reaches the elements themselves in index order, so four copied bytes fill indexes
  // 0 to 3.
  auto* p = static_cast<uint8_t*>(VarArrayLock(a));
  std::memcpy(p, "\x01\x02\x03\xff", 4);
  VarArrayUnlock(a);
  EXPECT_EQ(VarArrayGet(a, {3}).AsInteger(), 255);
  EXPECT_EQ(VarArrayGet(a, {3}).VarType(), varByte);
  VarArrayPut(a, Variant(9), {0});
  // Seen through the pointer taken earlier: storing an element writes in place and does not move
  // the bytes.
  EXPECT_EQ(p[0], 9);
  EXPECT_THROW(VarArrayPut(a, Variant(256), {0}), EVariantTypeCastError);
}

TEST(VariantTest, VarArrayOfAndMoves) {
  Variant a = VarArrayOf({1, "two", 3.0});
  // Three values get indexes from 0, so the highest is 2.
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(VarArrayGet(a, {1}).AsString(), "two");
  Variant moved = std::move(a);
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(VarArrayGet(moved, {2}).AsDouble(), 3.0);
}

}  // namespace
}  // namespace zuv::rtl
