// The GDI+ stand-in's drawing on Linux: scaling and lines through cairo.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zuvedazaro/platform/gdiplus/graphics_internal.h"

namespace zuv::gdiplus::graphics_internal {

namespace {

// Rounds to nearest: 200 at alpha 128 becomes 100.
inline uint8_t Premul(uint32_t C, uint32_t A) noexcept {
  return static_cast<uint8_t>((C * A + 127) / 255);
}
// A must not be 0; StoreBox handles that case apart. The limit of 255 catches a colour above its
// alpha, such as 101 at alpha 100, which would give 258. Rounding makes the way back inexact: 100
// at alpha 128 returns as 199, not 200.
inline uint8_t Unpremul(uint32_t C, uint32_t A) noexcept {
  return static_cast<uint8_t>(std::min<uint32_t>(255, (C * 255 + A / 2) / A));
}

// A cairo surface over premultiplied pixels that we own.
struct CairoImage {
  // Cairo draws straight into this buffer, so it must not be resized while surface exists. It
  // stays empty when ScaleView lays the surface over the source's own pixels.
  std::vector<uint8_t> bytes;
  cairo_surface_t* surface = nullptr;
  CairoImage() = default;
  CairoImage(const CairoImage&) = delete;
  CairoImage& operator=(const CairoImage&) = delete;
  // The body runs before the members are destroyed, so the surface goes before its bytes do.
  ~CairoImage() {
    if (surface) cairo_surface_destroy(surface);
  }
  bool Make(int32_t W, int32_t H) {
    // The cast comes first so that the product is computed as size_t and cannot overflow int32_t.
    bytes.assign(static_cast<size_t>(W) * H * 4, 0);
    surface = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32, W, H, W * 4);
    // Cairo reports a failed creation through the surface's status, not with a null pointer.
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  }
};

struct CairoContext {
  cairo_t* cr;
  explicit CairoContext(cairo_surface_t* S) : cr(cairo_create(S)) {}
  CairoContext(const CairoContext&) = delete;
  CairoContext& operator=(const CairoContext&) = delete;
  ~CairoContext() { cairo_destroy(cr); }
};

// Copies a box of the view into a premultiplied cairo image and back.
bool LoadBox(const View& V, const Box& B, CairoImage* C) {
  // B must lie inside the view, as At does no range check.
  const int32_t w = B.x1 - B.x0, h = B.y1 - B.y0;
  if (!C->Make(w, h)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = V.At(B.x0, B.y0 + y);
    uint8_t* d = C->bytes.data() + static_cast<size_t>(y) * w * 4;
    // An opaque view's alpha bytes are not read but taken as 255, so its colours need no
    // multiplying.
    if (V.opaque) {
      for (int32_t x = 0; x < w; ++x) {
        std::memcpy(d + 4 * x, s + 4 * x, 3);
        d[4 * x + 3] = 255;
      }
    } else {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t a = s[4 * x + 3];
        for (int c = 0; c < 3; ++c) d[4 * x + c] = Premul(s[4 * x + c], a);
        d[4 * x + 3] = static_cast<uint8_t>(a);
      }
    }
  }
  // The bytes were changed without cairo's knowledge, so it must be told before it draws on them.
  cairo_surface_mark_dirty(C->surface);
  return true;
}

void StoreBox(const View& V, const Box& B, CairoImage* C) {
  // Drawing that cairo still holds back must reach the bytes before they are read.
  cairo_surface_flush(C->surface);
  const int32_t w = B.x1 - B.x0, h = B.y1 - B.y0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = C->bytes.data() + static_cast<size_t>(y) * w * 4;
    uint8_t* d = V.At(B.x0, B.y0 + y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = s[4 * x + 3];
      if (V.opaque) {
        std::memcpy(d + 4 * x, s + 4 * x, 3);
        // Fully transparent pixels have no colour to recover, and dividing by their alpha would be
        // a division by zero.
        d[4 * x + 3] = 255;
      } else if (a == 0) {
        std::memset(d + 4 * x, 0, 4);
      } else {
        for (int c = 0; c < 3; ++c) d[4 * x + c] = Unpremul(s[4 * x + c], a);
        d[4 * x + 3] = static_cast<uint8_t>(a);
      }
    }
  }
}

}  // namespace

// Draws on a premultiplied copy of the box and stores it at the end, so an early return leaves the
// view unchanged.
Status ScaleView(const View& V, const TRaster& Src, const Box& box, double X, double Y,
                 double W, double H) {
  try {
    CairoImage dst, src;
    if (!LoadBox(V, box, &dst)) return OutOfMemory;
    const size_t n = Src.Pixels.size();
    const uint8_t* s = Src.Pixels.data();
    bool opaque = true;
    // Stops at the first alpha byte that is not 255.
    for (size_t i = 3; i < n && opaque; i += 4) opaque = s[i] == 255;
    if (opaque) {
      // Opaque pixels are their own premultiplied form: cairo reads them where they are.
      src.surface = cairo_image_surface_create_for_data(const_cast<uint8_t*>(s), CAIRO_FORMAT_ARGB32,
                                                        Src.Width, Src.Height, Src.Width * 4);
      if (cairo_surface_status(src.surface) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
    } else {
      if (!src.Make(Src.Width, Src.Height)) return OutOfMemory;
      uint8_t* d = src.bytes.data();
      for (size_t i = 0; i < n; i += 4) {
        const uint32_t a = s[i + 3];
        if (a == 255) {
          std::memcpy(d + i, s + i, 4);
        } else {
          d[i] = Premul(s[i], a);
          d[i + 1] = Premul(s[i + 1], a);
          d[i + 2] = Premul(s[i + 2], a);
          d[i + 3] = static_cast<uint8_t>(a);
        }
      }
      cairo_surface_mark_dirty(src.surface);
    }
    {
      CairoContext c(dst.surface);
      // Moves target coordinates so that the box's corner is the surface's origin. The clip is set
      // in these coordinates, before the mapping from source pixels is added.
      cairo_translate(c.cr, -box.x0, -box.y0);
      cairo_rectangle(c.cr, X, Y, W, H);
      // The padded source goes on without end, so without the clip the paint would fill the whole
      // box.
      cairo_clip(c.cr);
      cairo_translate(c.cr, X, Y);
      // From here on, one unit is one source pixel. A source 10 wide drawn at X = 20, W = 30 into
      // a box starting at 20 puts its column 5 at 15. A negative W mirrors: X = 10, W = -10 maps
      // source 0 to 10 and source 10 to 0.
      cairo_scale(c.cr, W / Src.Width, H / Src.Height);
      cairo_set_source_surface(c.cr, src.surface, 0, 0);
      // Setting the source surface made a new pattern, so filter and extend can be set only after
      // it. Padding keeps the image's edges from fading into transparency.
      cairo_pattern_t* p = cairo_get_source(c.cr);
      cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      cairo_paint(c.cr);
      if (cairo_status(c.cr) != CAIRO_STATUS_SUCCESS) return GenericError;
    }
    StoreBox(V, box, &dst);
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

Status StrokeBox(const View& V, const Box& box, const TGPPen& Pen, double w,
                 const TGPPointF& P1, const TGPPointF& P2) {
  try {
    CairoImage dst;
    if (!LoadBox(V, box, &dst)) return OutOfMemory;
    {
      CairoContext c(dst.surface);
      const uint32_t col = Pen.GetColor();
      // Pen colours are 0xAARRGGBB with straight alpha, which is what cairo expects here.
      cairo_set_source_rgba(c.cr, ((col >> 16) & 0xFF) / 255.0, ((col >> 8) & 0xFF) / 255.0,
                            (col & 0xFF) / 255.0, (col >> 24) / 255.0);
      cairo_set_line_width(c.cr, w);
      // With flat ends, a line whose two points are equal draws nothing.
      cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_BUTT);
      // Whole coordinates lie between pixels: a line of width 1 at y = 10 half covers rows 9 and
      // 10, while y = 10.5 fills row 10.
      cairo_move_to(c.cr, P1.X - box.x0, P1.Y - box.y0);
      cairo_line_to(c.cr, P2.X - box.x0, P2.Y - box.y0);
      cairo_stroke(c.cr);
    }
    StoreBox(V, box, &dst);
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace zuv::gdiplus::graphics_internal
