// The shared types of kelfunction: rectangle lists and byte grids of the bitmap functions,
// the rectangle and direction enumerations of the fitting functions, the image file types, and
// the callbacks of the sorts and of progress reports. Enumerations are stored as one unsigned
// byte holding the ordinal (first name 0); each has a name table (TEnumInfo) so that callers
// can turn ordinals into names and back, as the exported type information allows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::TRect;

using TRectList = std::vector<TRect>;
using TDynamicByteArray = std::vector<uint8_t>;
// Outer index the row, inner index the column; one byte per pixel in the 1-bit bitmap helpers.
using TDynamicByteArray2 = std::vector<TDynamicByteArray>;

enum TLinePosition : uint8_t { lpLeft, lpTop, lpRight, lpBottom };
enum TPointPosition : uint8_t { ppTopLeft, ppTopRight, ppBottomLeft, ppBottomRight };
enum TFileType : uint8_t { ftUnknow, ftBmp, ftJpg, ftIco, ftCur, ftPNG, ftGIF };
enum TApproxType : uint8_t { atRound, atFloor, atCeil };
enum TDirection : uint8_t {
  dcNone,
  dcRight,
  dcLeft,
  dcDown,
  dcUp,
  dcBottomRight,
  dcTopLeft,
  dcBottomLeft,
  dcTopRight
};

// Compares the items at indexes A and B: < 0, 0, > 0.
using TCompareObj = std::function<int32_t(int32_t A, int32_t B)>;
// Swaps the items at indexes A and B.
using TExchangeObj = std::function<void(int32_t A, int32_t B)>;
// Progress in percent; offered to callers, no library operation calls it.
using TConvertProgress = std::function<void(uint8_t Percent)>;

// Name table of an enumeration: TypeName and Names[ordinal].
template <typename T>
struct TEnumInfo;

template <>
struct TEnumInfo<TLinePosition> {
  static constexpr std::string_view TypeName = "TLinePosition";
  static constexpr std::array<std::string_view, 4> Names = {"lpLeft", "lpTop", "lpRight",
                                                            "lpBottom"};
};
template <>
struct TEnumInfo<TPointPosition> {
  static constexpr std::string_view TypeName = "TPointPosition";
  static constexpr std::array<std::string_view, 4> Names = {"ppTopLeft", "ppTopRight",
                                                            "ppBottomLeft", "ppBottomRight"};
};
template <>
struct TEnumInfo<TFileType> {
  static constexpr std::string_view TypeName = "TFileType";
  static constexpr std::array<std::string_view, 7> Names = {"ftUnknow", "ftBmp", "ftJpg", "ftIco",
                                                            "ftCur",    "ftPNG", "ftGIF"};
};
template <>
struct TEnumInfo<TApproxType> {
  static constexpr std::string_view TypeName = "TApproxType";
  static constexpr std::array<std::string_view, 3> Names = {"atRound", "atFloor", "atCeil"};
};
template <>
struct TEnumInfo<TDirection> {
  static constexpr std::string_view TypeName = "TDirection";
  static constexpr std::array<std::string_view, 9> Names = {
      "dcNone",        "dcRight",   "dcLeft",       "dcDown",    "dcUp",
      "dcBottomRight", "dcTopLeft", "dcBottomLeft", "dcTopRight"};
};

// The name of an ordinal; empty when the ordinal lies outside the enumeration.
template <typename T>
std::string_view GetEnumName(int32_t Ordinal) noexcept {
  const auto& names = TEnumInfo<T>::Names;
  if (Ordinal < 0 || Ordinal >= static_cast<int32_t>(names.size())) return {};
  return names[static_cast<size_t>(Ordinal)];
}

// The ordinal of a name, compared ASCII case-insensitively; -1 when no name matches.
template <typename T>
int32_t GetEnumValue(std::string_view Name) noexcept {
  const auto& names = TEnumInfo<T>::Names;
  for (size_t i = 0; i < names.size(); ++i) {
    if (rtl::SameText(names[i], Name)) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace zuv::kelfunction
