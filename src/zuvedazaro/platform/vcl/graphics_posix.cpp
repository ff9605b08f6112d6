// TBitmap's host part on Linux: the stand-in's StretchBlt maps 1-bit sources itself.
#include "zuvedazaro/platform/vcl/graphics_internal.h"

namespace zuv::vcl::graphics_internal {

std::shared_ptr<win::Dib> MonoForDrawing(const win::Dib&, win::COLORREF, win::COLORREF) {
  return nullptr;
}

}  // namespace zuv::vcl::graphics_internal
