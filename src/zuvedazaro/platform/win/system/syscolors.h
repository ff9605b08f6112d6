// System display colours (GetSysColor), and resolving a platform colour: a negative TColor
// names a system colour by its low byte. On Windows the colours are the user's scheme as the
// system reports it; on Linux they are the default scheme of the current desktop versions.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::win {

inline constexpr int32_t COLOR_SCROLLBAR = 0;
inline constexpr int32_t COLOR_BACKGROUND = 1;
inline constexpr int32_t COLOR_ACTIVECAPTION = 2;
inline constexpr int32_t COLOR_WINDOW = 5;
inline constexpr int32_t COLOR_WINDOWTEXT = 8;
inline constexpr int32_t COLOR_HIGHLIGHT = 13;
inline constexpr int32_t COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int32_t COLOR_BTNFACE = 15;
inline constexpr int32_t COLOR_BTNSHADOW = 16;
inline constexpr int32_t COLOR_GRAYTEXT = 17;
inline constexpr int32_t COLOR_BTNTEXT = 18;
inline constexpr int32_t COLOR_INFOBK = 24;
inline constexpr int32_t COLOR_MENUBAR = 30;

// The colour of display element Index as 0x00BBGGRR; 0 for an index outside 0..30.
uint32_t GetSysColor(int32_t Index) noexcept;

// Color itself when it is not negative, else GetSysColor of its low byte.
rtl::TColor ColorToRGB(rtl::TColor Color) noexcept;

}  // namespace zuv::win
