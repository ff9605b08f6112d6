// The GDI+ stand-in's drawing on Windows: scaling and lines through the system's GDI+, drawing
// into a 32-bit ARGB bitmap laid over the view's own pixels (no copy).
#include <algorithm>
#include <cmath>

#include "zuvedazaro/platform/gdiplus/graphics_internal.h"
// Last: the system's headers (see gdiplus_win32.h).
#include "zuvedazaro/platform/gdiplus/gdiplus_win32.h"

namespace zuv::gdiplus::graphics_internal {

namespace {

using namespace system;

// A system bitmap over the pixels of B in the view, and a graphics drawing into it with the
// stand-in's conventions: pixel centres at +0.5, composition OVER, world coordinates moved so
// that target pixel (X0, Y0) of the view's owner is the bitmap's origin.
struct BoxCanvas {
  Image bitmap;
  Graphics graphics;

  Status Open(const View& V, const Box& B) {
    if (!Started()) return GdiplusNotInitialized;
    Gdiplus::GpBitmap* b = nullptr;
    Gdiplus::GpStatus s = gp::GdipCreateBitmapFromScan0(
        B.x1 - B.x0, B.y1 - B.y0, static_cast<INT>(V.stride), PixelFormat32bppARGB,
        V.At(B.x0, B.y0), &b);
    if (s != Gdiplus::Ok) return StatusOf(s);
    bitmap.p = b;
    s = gp::GdipGetImageGraphicsContext(bitmap.p, &graphics.p);
    if (s == Gdiplus::Ok) {
      s = gp::GdipSetCompositingMode(graphics.p, Gdiplus::CompositingModeSourceOver);
    }
    if (s == Gdiplus::Ok) s = gp::GdipSetPixelOffsetMode(graphics.p, Gdiplus::PixelOffsetModeHalf);
    if (s == Gdiplus::Ok) {
      s = gp::GdipTranslateWorldTransform(graphics.p, static_cast<Gdiplus::REAL>(-B.x0),
                                          static_cast<Gdiplus::REAL>(-B.y0),
                                          Gdiplus::MatrixOrderPrepend);
    }
    return StatusOf(s);
  }
  // Ends the drawing: the pixels are in the view once the graphics is gone.
  Status Close(const View& V, const Box& B) {
    const Gdiplus::GpStatus s = gp::GdipFlush(graphics.p, Gdiplus::FlushIntentionSync);
    gp::GdipDeleteGraphics(graphics.p);
    graphics.p = nullptr;
    gp::GdipDisposeImage(bitmap.p);
    bitmap.p = nullptr;
    if (V.opaque) {
      for (int32_t y = B.y0; y < B.y1; ++y)
        for (int32_t x = B.x0; x < B.x1; ++x) V.At(x, y)[3] = 255;
    }
    return StatusOf(s);
  }
};

}  // namespace

Status ScaleView(const View& V, const TRaster& Src, const Box& B, double X, double Y, double W,
                 double H) {
  BoxCanvas canvas;
  Status st = canvas.Open(V, B);
  if (st != Ok) return st;
  Image source;
  Gdiplus::GpStatus s = BitmapOver(Src, source);
  if (s != Gdiplus::Ok) return StatusOf(s);
  // Enlarging bilinear, reducing with the covered pixels averaged; the edges padded (a mirrored
  // tiling repeats the border pixels outside the image). Wine's GDI+ (8.0) does not average
  // when it reduces: each target pixel takes one source pixel.
  Attributes attributes;
  s = gp::GdipCreateImageAttributes(&attributes.p);
  if (s == Gdiplus::Ok) {
    s = gp::GdipSetImageAttributesWrapMode(attributes.p, Gdiplus::WrapModeTileFlipXY, 0, 0);
  }
  if (s == Gdiplus::Ok) {
    s = gp::GdipSetInterpolationMode(canvas.graphics.p,
                                     Gdiplus::InterpolationModeHighQualityBilinear);
  }
  if (s == Gdiplus::Ok) {
    s = gp::GdipSetClipRect(canvas.graphics.p, static_cast<Gdiplus::REAL>(std::min(X, X + W)),
                            static_cast<Gdiplus::REAL>(std::min(Y, Y + H)),
                            static_cast<Gdiplus::REAL>(std::fabs(W)),
                            static_cast<Gdiplus::REAL>(std::fabs(H)), Gdiplus::CombineModeReplace);
  }
  if (s == Gdiplus::Ok) {
    s = gp::GdipDrawImageRectRect(
        canvas.graphics.p, source.p, static_cast<Gdiplus::REAL>(X), static_cast<Gdiplus::REAL>(Y),
        static_cast<Gdiplus::REAL>(W), static_cast<Gdiplus::REAL>(H), 0, 0,
        static_cast<Gdiplus::REAL>(Src.Width), static_cast<Gdiplus::REAL>(Src.Height),
        Gdiplus::UnitPixel, attributes.p, nullptr, nullptr);
  }
  st = canvas.Close(V, B);
  return s != Gdiplus::Ok ? StatusOf(s) : st;
}

Status StrokeBox(const View& V, const Box& B, const TGPPen& Pen_, double W, const TGPPointF& P1,
                 const TGPPointF& P2) {
  BoxCanvas canvas;
  Status st = canvas.Open(V, B);
  if (st != Ok) return st;
  Pen pen;
  Gdiplus::GpStatus s = gp::GdipCreatePen1(Pen_.GetColor(), static_cast<Gdiplus::REAL>(W),
                                           Gdiplus::UnitPixel, &pen.p);
  if (s == Gdiplus::Ok) {
    s = gp::GdipSetSmoothingMode(canvas.graphics.p, Gdiplus::SmoothingModeAntiAlias);
  }
  if (s == Gdiplus::Ok) {
    s = gp::GdipSetPenLineCap197819(pen.p, Gdiplus::LineCapFlat, Gdiplus::LineCapFlat,
                                    Gdiplus::DashCapFlat);
  }
  // Wine's GDI+ (8.0) draws this line aliased, whatever the smoothing and pixel-offset modes,
  // with pixel centres at whole coordinates.
  if (s == Gdiplus::Ok) s = gp::GdipDrawLine(canvas.graphics.p, pen.p, P1.X, P1.Y, P2.X, P2.Y);
  st = canvas.Close(V, B);
  return s != Gdiplus::Ok ? StatusOf(s) : st;
}

}  // namespace zuv::gdiplus::graphics_internal
