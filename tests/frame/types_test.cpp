// The shared types: ordinals are the stored bytes, and the name tables turn them into names
// and back.
#include <gtest/gtest.h>

#include <type_traits>

#include "zuvedazaro/kelfunction.h"

namespace kf = zuv::kelfunction;

namespace {

static_assert(sizeof(kf::TFileType) == 1 && sizeof(kf::TDirection) == 1);
static_assert(std::is_same_v<kf::TRectList::value_type, zuv::rtl::TRect>);
static_assert(std::is_same_v<kf::TDynamicByteArray2::value_type::value_type, uint8_t>);

// Values must list every enumerator in declared order, because one counter serves as the wanted
// ordinal and, after the loop, as the first ordinal past the end. For TApproxType the loop leaves
// 3, so the name table must hold three names, and the ordinals 3 and -1 must both give an empty
// name.
template <typename T>
void ExpectRoundTrip(std::initializer_list<T> Values) {
  int32_t expected = 0;
  for (T v : Values) {
    EXPECT_EQ(static_cast<int32_t>(v), expected) << kf::TEnumInfo<T>::TypeName;
    const auto name = kf::GetEnumName<T>(v);
    EXPECT_EQ(kf::GetEnumValue<T>(name), expected) << name;
    ++expected;
  }
  EXPECT_EQ(kf::TEnumInfo<T>::Names.size(), Values.size());
  EXPECT_TRUE(kf::GetEnumName<T>(expected).empty());
  EXPECT_TRUE(kf::GetEnumName<T>(-1).empty());
}

TEST(SharedTypes, EnumerationOrdinalsFollowTheDeclaredOrder) {
  using namespace zuv::kelfunction;
  ExpectRoundTrip<TLinePosition>({lpLeft, lpTop, lpRight, lpBottom});
  ExpectRoundTrip<TPointPosition>({ppTopLeft, ppTopRight, ppBottomLeft, ppBottomRight});
  ExpectRoundTrip<TFileType>({ftUnknow, ftBmp, ftJpg, ftIco, ftCur, ftPNG, ftGIF});
  ExpectRoundTrip<TApproxType>({atRound, atFloor, atCeil});
  ExpectRoundTrip<TDirection>(
      {dcNone, dcRight, dcLeft, dcDown, dcUp, dcBottomRight, dcTopLeft, dcBottomLeft, dcTopRight});
}

TEST(SharedTypes, NamesMapToOrdinals) {
  EXPECT_EQ(kf::GetEnumName<kf::TFileType>(kf::ftPNG), "ftPNG");
  EXPECT_EQ(kf::GetEnumName<kf::TDirection>(8), "dcTopRight");
  // The lookup ignores case, so FTGIF finds ftGIF.
  EXPECT_EQ(kf::GetEnumValue<kf::TFileType>("FTGIF"), kf::ftGIF);
  // An unknown or empty name gives -1, an ordinal that GetEnumName in turn answers with an empty
  // name.
  EXPECT_EQ(kf::GetEnumValue<kf::TApproxType>("atTrunc"), -1);
  EXPECT_EQ(kf::GetEnumValue<kf::TApproxType>(""), -1);
}

TEST(SharedTypes, CallbacksTakeIndexesAndPercent) {
  int32_t swapped = 0;
  uint8_t shown = 0;
  kf::TCompareObj compare = [](int32_t A, int32_t B) { return A - B; };
  // Packing both arguments into one number also checks their order: (3, 4) gives 3 * 10 + 4 = 34,
  // while swapped arguments would give 43.
  kf::TExchangeObj exchange = [&](int32_t A, int32_t B) { swapped = A * 10 + B; };
  kf::TConvertProgress progress = [&](uint8_t Percent) { shown = Percent; };
  EXPECT_LT(compare(1, 2), 0);
  exchange(3, 4);
  progress(100);
  EXPECT_EQ(swapped, 34);
  EXPECT_EQ(shown, 100);
}

}  // namespace
