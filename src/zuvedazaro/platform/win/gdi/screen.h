// The screen of the process: a 32-bit framebuffer (size from ZUV_SCREEN, "WIDTHxHEIGHT",
// default 1920x1080) that screen contexts draw on and read from, the mouse cursor position,
// and the system metrics that follow from them.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXICON = 11;
inline constexpr int32_t SM_CYICON = 12;
inline constexpr int32_t SM_CXCURSOR = 13;
inline constexpr int32_t SM_CYCURSOR = 14;
inline constexpr int32_t SM_CXSMICON = 49;
inline constexpr int32_t SM_CYSMICON = 50;
inline constexpr int32_t SM_CXVIRTUALSCREEN = 78;
inline constexpr int32_t SM_CYVIRTUALSCREEN = 79;
inline constexpr int32_t SM_CMONITORS = 80;

// The framebuffer (made on first use, white).
std::shared_ptr<Dib> ScreenSurface();
// Replaces the framebuffer by a white one of Width x Height (for applications and tests);
// false when the size is not positive or passes the pixel limit.
bool SetScreenSize(int32_t Width, int32_t Height);
// Parses "WIDTHxHEIGHT"; false (Size unchanged) for anything else.
bool ParseScreenSize(const char* Text, rtl::TSize& Size);

BOOL GetCursorPos(rtl::TPoint* Point);
// Moves the cursor, kept inside the screen.
BOOL SetCursorPos(int32_t X, int32_t Y);

int32_t GetSystemMetrics(int32_t Index);

}  // namespace zuv::win
