/*
 * Holds the process's framebuffer and cursor position under one lock. The framebuffer is created
 * on first request, sized by the system metrics, and handed out as a shared pointer; SetCursorPos
 * uses its size as the limit for the cursor.
 */
#include "zuvedazaro/platform/win/gdi/screen_posix.h"

#include <algorithm>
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
  static ScreenState* const s = new ScreenState();
  return *s;
}

std::shared_ptr<Dib> WhiteSurface(int32_t W, int32_t H) {
  auto dib = std::make_shared<Dib>(W, H, 32);
  std::memset(dib->Bits(), 0xFF, dib->BitsSize());
  for (size_t i = 3; i < dib->BitsSize(); i += 4) dib->Bits()[i] = 0;
  return dib;
}

}  // namespace

std::shared_ptr<Dib> ScreenSurface() {
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.surface)
    s.surface = WhiteSurface(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return s.surface;
}

BOOL GetCursorPos(rtl::TPoint* Point) {
  if (!Point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  *Point = s.cursor;
  return TRUE;
}

BOOL SetCursorPos(int32_t X, int32_t Y) {
  // Fetched before the lock below, because ScreenSurface takes the same non-recursive mutex.
  const auto surface = ScreenSurface();
  ScreenState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // std::clamp needs its upper bound to be no less than the lower; the max keeps a zero-width
  // surface from giving -1.
  s.cursor.X = std::clamp(X, 0, std::max(surface->Width() - 1, 0));
  s.cursor.Y = std::clamp(Y, 0, std::max(surface->Height() - 1, 0));
  return TRUE;
}

}  // namespace zuv::win
