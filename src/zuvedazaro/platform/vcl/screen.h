// The screen object of a program: the cursor the application shows over its windows. There
// is one per program, made on first use (in a console program too). Nothing is drawn here;
// the cursor is the value the application set, so callers and tests can see it.
#pragma once

#include <atomic>
#include <cstdint>

#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/vcl/global.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::vcl {

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;

class TScreen : public rtl::TObject {
  ZUV_CLASS(TScreen, rtl::TObject)

 public:
  TScreen() = default;

  TCursor Cursor() const noexcept { return cursor_.load(); }
  void SetCursor(TCursor Value) noexcept { cursor_.store(Value); }
  // The size of the primary screen (the size of the framebuffer that screen contexts draw on).
  int32_t Width() const { return win::GetSystemMetrics(win::SM_CXSCREEN); }
  int32_t Height() const { return win::GetSystemMetrics(win::SM_CYSCREEN); }

 private:
  std::atomic<TCursor> cursor_{crDefault};
};

// The program's screen object: `Screen->SetCursor(crHourGlass)`.
inline constexpr TGlobal<TScreen> Screen{};

}  // namespace zuv::vcl
