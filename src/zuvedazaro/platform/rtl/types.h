// Basic value types shared by the platform layer and the units: the byte and wide string
// kinds, the fixed-width integer names, rectangles, points, sizes and colours.
#pragma once

#include <cstdint>
#include <string>

namespace zuv::rtl {

// Byte string in the process's ANSI code page; positions crossing the interface are 1-based.
using AnsiString = std::string;
// UTF-16 string; positions crossing the interface are 1-based code units.
using WideString = std::u16string;
// 80-bit extended precision on x86-64 with GCC.
using Extended = long double;
// Days since 1899-12-30; the fraction is the time of day (local time).
using TDateTime = double;
// 0x00BBGGRR; a negative value is a system colour.
using TColor = int32_t;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return TRect{Left, Top, Right, Bottom};
}
inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }

}  // namespace zuv::rtl
