// The screen of the process: a 32-bit framebuffer, white at first, of the size the system
// metrics give (ZUV_SCREEN, "WIDTHxHEIGHT", default 1920x1080), that screen contexts draw on
// and read from, and the mouse cursor position on it.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::win {

// The framebuffer (made on first use: GetSystemMetrics(SM_CXSCREEN) x (SM_CYSCREEN)).
std::shared_ptr<Dib> ScreenSurface();

BOOL GetCursorPos(rtl::TPoint* Point);
// Moves the cursor, kept inside the screen.
BOOL SetCursorPos(int32_t X, int32_t Y);

}  // namespace zuv::win
