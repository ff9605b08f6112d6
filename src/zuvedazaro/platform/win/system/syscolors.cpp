#include "zuvedazaro/platform/win/system/syscolors.h"

namespace zuv::win {

rtl::TColor ColorToRGB(rtl::TColor Color) noexcept {
  if (Color >= 0) return Color;
  return static_cast<rtl::TColor>(GetSysColor(Color & 0xFF));
}

}  // namespace zuv::win
