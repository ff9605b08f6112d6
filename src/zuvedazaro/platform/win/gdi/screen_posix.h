// The screen of the process on Linux: a 32-bit framebuffer, white at first, of the size the
// system metrics give (ZUV_SCREEN, "WIDTHxHEIGHT", default 1920x1080), that screen contexts
// draw on and read from. The cursor position (screen.h) stays inside it.
#pragma once

#include <memory>

#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/screen.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::win {

// The framebuffer (made on first use: GetSystemMetrics(SM_CXSCREEN) x (SM_CYSCREEN)).
std::shared_ptr<Dib> ScreenSurface();

}  // namespace zuv::win
