/*
 * Keeps one process-wide screen, a white 32-bit framebuffer, and the cursor position on it.
 * ScreenSurface makes the framebuffer on first use, and the cursor calls and GetSystemMetrics go
 * through it, so its size is the one source for metrics and cursor limits. SetScreenSize swaps in
 * a new framebuffer. One lock guards the surface and cursor, and since it is not recursive,
 * ScreenSurface must be called before taking it.
 */
#include "zuvedazaro/platform/win/gdi/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zuv::win {
namespace {

struct ScreenState {
  std::mutex lock;
  std::shared_ptr<Dib> surface;
  rtl::TPoint cursor;
};

ScreenState& State() {
  // Never deleted, so the lock and surface still work for code that runs during static
  // destruction.
  static ScreenState* const s = new ScreenState();
  return *s;
}

std::shared_ptr<Dib> WhiteSurface(int32_t W, int32_t H) {
  auto dib = std::make_shared<Dib>(W, H, 32);
  std::memset(dib->Bits(), 0xFF, dib->BitsSize());
  // Clears the fourth byte of each pixel (offsets 3, 7, 11, ...), leaving FF FF FF 00.
  for (size_t i = 3; i < dib->BitsSize(); i += 4) dib->Bits()[i] = 0;
  return dib;
}

}  // namespace

// "1280x720" gives 1280 by 720; "1280x", "1280x720p" and "0x720" are refused. Size is written only
// on success, which lets callers preset a default.
bool ParseScreenSize(const char* Text, rtl::TSize& Size) {
  if (!Text) return false;
  char* end = nullptr;
  const long w = std::strtol(Text, &end, 10);
  if (end == Text || (*end != 'x' && *end != 'X')) return false;
  const char* h_text = end + 1;
  const long h = std::strtol(h_text, &end, 10);
  if (end == h_text || *end != 0 || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  Size = rtl::TSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}

std::shared_ptr<Dib> ScreenSurface() {
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.surface) {
    rtl::TSize size{1920, 1080};
    ParseScreenSize(std::getenv("ZUV_SCREEN"), size);
    try {
      s.surface = WhiteSurface(size.cx, size.cy);
    } catch (...) {
      s.surface = WhiteSurface(1920, 1080);
    }
  }
  return s.surface;
}

bool SetScreenSize(int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0) return false;
  std::shared_ptr<Dib> fresh;
  try {
    // Built before the lock is taken and the old surface touched, so a failed allocation changes
    // nothing.
    fresh = WhiteSurface(Width, Height);
  } catch (...) {
    return false;
  }
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.surface = std::move(fresh);
  // A cursor at X 1919 moves to 1279 when the width shrinks to 1280.
  s.cursor.X = std::min(s.cursor.X, Width - 1);
  s.cursor.Y = std::min(s.cursor.Y, Height - 1);
  return true;
}

BOOL GetCursorPos(rtl::TPoint* Point) {
  if (!Point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScreenSurface();
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  *Point = s.cursor;
  return TRUE;
}

BOOL SetCursorPos(int32_t X, int32_t Y) {
  const auto surface = ScreenSurface();
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.cursor.X = std::clamp(X, 0, surface->Width() - 1);
  s.cursor.Y = std::clamp(Y, 0, surface->Height() - 1);
  return TRUE;
}

int32_t GetSystemMetrics(int32_t Index) {
  switch (Index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return ScreenSurface()->Width();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return ScreenSurface()->Height();
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

}  // namespace zuv::win
