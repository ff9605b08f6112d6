// TBitmap's host part on Windows: a 1-bit DIB section is drawn through its colour table, so a
// copy gets the text and background colours as its table.
#include "zuvedazaro/platform/vcl/graphics_internal.h"

namespace zuv::vcl::graphics_internal {

namespace {

win::RGBQUAD Quad(win::COLORREF C) {
  win::RGBQUAD q;
  q.rgbRed = static_cast<uint8_t>(C);
  q.rgbGreen = static_cast<uint8_t>(C >> 8);
  q.rgbBlue = static_cast<uint8_t>(C >> 16);
  return q;
}

}  // namespace

std::shared_ptr<win::Dib> MonoForDrawing(const win::Dib& Mono, win::COLORREF Text,
                                         win::COLORREF Back) {
  auto copy = std::make_shared<win::Dib>(Mono);
  copy->SetPalette({Quad(Text), Quad(Back)});
  return copy;
}

}  // namespace zuv::vcl::graphics_internal
