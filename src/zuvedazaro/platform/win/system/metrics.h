// System metrics (GetSystemMetrics). The scroll-bar sizes are those of the system facts
// (sysinfo.h: the system's unless the process set its own). On Windows every other metric is
// the system's. On Linux they are the Windows defaults at 96 dpi: the screen from ZUV_SCREEN
// (default 1920x1080), icons 32x32 and small icons 16x16, and metrics this layer does not know
// give 0, as Windows does for an invalid index.
#pragma once

#include <cstdint>

namespace zuv::win {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

int GetSystemMetrics(int nIndex);

}  // namespace zuv::win
