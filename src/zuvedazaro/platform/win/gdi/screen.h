// The mouse cursor position on the screen. On Linux the screen is the in-memory GDI's
// framebuffer (screen_posix.h); on Windows the position is the system's.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::win {

BOOL GetCursorPos(rtl::TPoint* Point);
// Moves the cursor, kept inside the screen.
BOOL SetCursorPos(int32_t X, int32_t Y);

}  // namespace zuv::win
