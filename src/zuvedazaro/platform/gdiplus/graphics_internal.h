// What the GDI+ stand-in's drawing shares between its host parts: a view on the pixels drawn
// into, the boxes it touches, and the two host operations on a view (graphics_posix.cpp draws
// with cairo, graphics_win32.cpp with the system's GDI+). Not installed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/gdiplus/gdiplus.h"

namespace zuv::gdiplus::graphics_internal {

// A window on the pixels being drawn: Base is target pixel (X0, Y0); W x H pixels.
struct View {
  uint8_t* base = nullptr;
  size_t stride = 0;
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  bool opaque = false;
  uint8_t* At(int32_t X, int32_t Y) const noexcept {
    return base + static_cast<size_t>(Y - y0) * stride + 4 * static_cast<size_t>(X - x0);
  }
};

struct Box {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const noexcept { return x1 <= x0 || y1 <= y0; }
};

// The target pixels that (X, Y, W, H) touches, inside a W0 x H0 target.
inline Box BoxOf(double X, double Y, double W, double H, int32_t TW, int32_t TH) {
  const double l = std::min(X, X + W), r = std::max(X, X + W);
  const double t = std::min(Y, Y + H), b = std::max(Y, Y + H);
  Box box;
  if (!(r > 0 && b > 0 && l < TW && t < TH)) return box;  // also NaN
  box.x0 = static_cast<int32_t>(std::max(0.0, std::floor(l)));
  box.y0 = static_cast<int32_t>(std::max(0.0, std::floor(t)));
  box.x1 = static_cast<int32_t>(std::min<double>(TW, std::ceil(r)));
  box.y1 = static_cast<int32_t>(std::min<double>(TH, std::ceil(b)));
  return box;
}

// Straight-alpha OVER of one pixel.
inline void Over(uint8_t* D, const uint8_t* S, bool Opaque) noexcept {
  const uint32_t sa = S[3];
  if (sa == 255 || (!Opaque && D[3] == 0)) {
    std::memcpy(D, S, 3);
    D[3] = Opaque ? 255 : S[3];
    return;
  }
  if (sa == 0) return;
  const uint32_t da = Opaque ? 255 : D[3];
  const uint32_t dw = da * (255 - sa);  // destination weight, in 1/65025
  const uint32_t out = sa * 255 + dw;   // out alpha, in 1/65025
  for (int c = 0; c < 3; ++c)
    D[c] = static_cast<uint8_t>((S[c] * sa * 255 + D[c] * dw + out / 2) / out);
  D[3] = Opaque ? 255 : static_cast<uint8_t>((out + 127) / 255);
}

// The host's drawing. ScaleView composes the whole of Src (not empty) scaled into the finite
// (X, Y, W, H) OVER the view, changing only the pixels of B (inside the view), as
// TGPGraphics::DrawImage describes. StrokeBox strokes the line P1-P2 (finite) with Pen, W
// pixels wide (at least 1), antialiased with flat ends, changing only the pixels of B.
Status ScaleView(const View& V, const TRaster& Src, const Box& B, double X, double Y,
                 double W, double H);
Status StrokeBox(const View& V, const Box& B, const TGPPen& Pen, double W, const TGPPointF& P1,
                 const TGPPointF& P2);

}  // namespace zuv::gdiplus::graphics_internal
