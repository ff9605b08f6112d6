/*
 * Draws images, lines and solid fills, and measures text, for a target that is either an image or
 * a device context. Each draw goes through OnTarget, which hands a View of the target's pixels to
 * a lambda; ComposeView and StrokeView cut the work to that view and pass scaling and strokes to
 * ScaleView and StrokeBox. An image is drawn in place, while a context's bitmap is copied, drawn
 * on and written back when the draw succeeds. A constructor without a usable target sets failed_
 * for good, and the public drawing and measuring calls return it before doing anything else.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/gdiplus/graphics_internal.h"
#include "zuvedazaro/platform/gdiplus/state.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/text.h"

namespace zuv::gdiplus {

namespace {

using namespace graphics_internal;

// Negative W or H pass the checks and reach ScaleView as a mirrored draw. An empty source or a
// zero size is Ok with nothing drawn, and is tested before the coordinates are.
Status ComposeView(const View& V, const TRaster& Src, double X, double Y, double W, double H) {
  if (Src.Width <= 0 || Src.Height <= 0 || W == 0 || H == 0) return Ok;
  if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(W) || !std::isfinite(H))
    return InvalidParameter;
  const Box b = BoxOf(X, Y, W, H, V.x0 + V.w, V.y0 + V.h);
  // BoxOf limits the box to 0 and the far edges only, so a view that does not start at 0 needs
  // this second cut. With V.x0 = 10 and V.w = 20, a draw at X = 5, W = 10 gives 5..15 and then
  // 10..15.
  Box box{std::max(b.x0, V.x0), std::max(b.y0, V.y0), b.x1, b.y1};
  if (box.Empty()) return Ok;
  // An unscaled draw at whole-pixel coordinates is a straight copy (with OVER).
  if (W == Src.Width && H == Src.Height && X == std::floor(X) && Y == std::floor(Y)) {
    // The box lies inside the drawn rectangle, so the source index stays in range: a source 10
    // wide at X = -3 has box 0..7 and reads columns 3..9.
    const auto ix = static_cast<int64_t>(X), iy = static_cast<int64_t>(Y);
    for (int32_t y = box.y0; y < box.y1; ++y) {
      const uint8_t* s = Src.Row(static_cast<int32_t>(y - iy));
      uint8_t* d = V.At(box.x0, y);
      for (int32_t x = box.x0; x < box.x1; ++x, d += 4)
        Over(d, s + 4 * static_cast<size_t>(x - ix), V.opaque);
    }
    return Ok;
  }
  return ScaleView(V, Src, box, X, Y, W, H);
}

Status StrokeView(const View& V, const TGPPen& Pen, const TGPPointF& P1, const TGPPointF& P2) {
  // A pen thinner than one pixel is drawn one pixel wide. std::max returns its first argument when
  // the second is NaN, so only an infinite width can fail the test below.
  const double w = std::max(1.0f, Pen.GetWidth());
  if (!std::isfinite(P1.X) || !std::isfinite(P1.Y) || !std::isfinite(P2.X) ||
      !std::isfinite(P2.Y) || !std::isfinite(w))
    return InvalidParameter;
  // Half the pen plus two spare pixels for the antialiased rim. A line from (10, 10) to (20, 10)
  // of width 1 has m = 2.5 and the box 7..23 by 7..13.
  const double m = w / 2 + 2;
  const double l = std::min(P1.X, P2.X) - m, t = std::min(P1.Y, P2.Y) - m;
  const Box b = BoxOf(l, t, std::fabs(P1.X - P2.X) + 2 * m, std::fabs(P1.Y - P2.Y) + 2 * m,
                      V.x0 + V.w, V.y0 + V.h);
  Box box{std::max(b.x0, V.x0), std::max(b.y0, V.y0), b.x1, b.y1};
  if (box.Empty()) return Ok;
  return StrokeBox(V, box, Pen, w, P1, P2);
}

// The pixels of a device context's bitmap inside Box, as an opaque view of a copy; Write
// puts the colours back (the bitmap's alpha bytes are kept).
struct DcWindow {
  // Shared ownership keeps the bitmap alive from Read to Write.
  std::shared_ptr<win::Dib> dib;
  TRaster copy;
  Box box;
  // Points into copy's pixels, so a copied DcWindow would still draw into the first one's raster.
  View view;

  // B must be non-empty and lie inside the bitmap, which OnTarget ensures.
  Status Read(const Box& B) {
    box = B;
    const Status s = AllocateRaster(B.x1 - B.x0, B.y1 - B.y0, &copy);
    if (s != Ok) return s;
    for (int32_t y = B.y0; y < B.y1; ++y) {
      uint8_t* d = copy.Row(y - B.y0);
      const uint8_t* r = dib->Row(y);
      for (int32_t x = B.x0; x < B.x1; ++x, d += 4) {
        if (dib->Bpp() == 32) {
          std::memcpy(d, r + 4 * static_cast<size_t>(x), 3);
        } else if (dib->Bpp() == 24) {
          std::memcpy(d, r + 3 * static_cast<size_t>(x), 3);
        } else {
          // The other depths go through the colour value, which has red in its low byte, while the
          // raster stores blue first: 0xFF8000 becomes the bytes FF, 80, 00.
          const rtl::TColor c = dib->Pixel(x, y);
          d[0] = static_cast<uint8_t>(c >> 16);
          d[1] = static_cast<uint8_t>(c >> 8);
          d[2] = static_cast<uint8_t>(c);
        }
        d[3] = 255;
      }
    }
    // The view starts at B's corner, so the draw goes on using the context's own coordinates.
    view = View{copy.Pixels.data(), static_cast<size_t>(copy.Width) * 4, B.x0, B.y0,
                copy.Width, copy.Height, true};
    return Ok;
  }
  // Writes back every pixel of the box, drawn on or not, with the byte order of Read reversed.
  void Write() {
    for (int32_t y = box.y0; y < box.y1; ++y) {
      const uint8_t* s = copy.Row(y - box.y0);
      uint8_t* r = dib->Row(y);
      for (int32_t x = box.x0; x < box.x1; ++x, s += 4) {
        if (dib->Bpp() == 32)
          std::memcpy(r + 4 * static_cast<size_t>(x), s, 3);
        else if (dib->Bpp() == 24)
          std::memcpy(r + 3 * static_cast<size_t>(x), s, 3);
        else
          dib->SetPixel(x, y, s[2] | s[1] << 8 | s[0] << 16);
      }
    }
  }
};

View ImageView(TRaster& R, bool Opaque) {
  return View{R.Pixels.data(), static_cast<size_t>(R.Width) * 4, 0, 0, R.Width, R.Height, Opaque};
}

// Runs Draw on the target: an image's pixels directly, a context's bitmap through a copy of
// the box that Extent gives.
template <class Fn>
Status OnTarget(TGPImage* Image, win::HDC Dc, const Box& Extent, Fn Draw) {
  if (Image) {
    TRaster* r = Image->Pixels();
    // Pixels() has just stored its failure as the image's last status; fetching it here also
    // resets that status to Ok.
    if (!r) return Image->GetLastStatus();
    const int32_t f = Image->GetPixelFormat();
    return Draw(ImageView(*r, !FormatHasAlpha(f)));
  }
  DcWindow w;
  w.dib = win::DcSurface(Dc);
  if (!w.dib) return InvalidParameter;
  // Only this part is copied: an extent of 7..23 on a bitmap 16 wide reads columns 7..15.
  Box b{std::max(0, Extent.x0), std::max(0, Extent.y0), std::min(w.dib->Width(), Extent.x1),
        std::min(w.dib->Height(), Extent.y1)};
  if (b.Empty()) return Ok;
  const Status s = w.Read(b);
  if (s != Ok) return s;
  const Status d = Draw(w.view);
  // A failed draw is dropped with the copy, so the bitmap stays as it was.
  if (d == Ok) w.Write();
  return d;
}

Box Everything() { return Box{0, 0, INT32_MAX, INT32_MAX}; }

// Rounds outwards and accepts negative sizes: X = 10.5, W = -4 gives 6..11. The target's size is
// not known here, so the bounds are clamped to the int32_t range, because converting a double
// beyond it is undefined.
Box ExtentOf(double X, double Y, double W, double H) {
  const double l = std::floor(std::min(X, X + W)), r = std::ceil(std::max(X, X + W));
  const double t = std::floor(std::min(Y, Y + H)), b = std::ceil(std::max(Y, Y + H));
  if (!(std::isfinite(l) && std::isfinite(r) && std::isfinite(t) && std::isfinite(b))) return {};
  auto clampi = [](double v) {
    return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
  };
  return Box{clampi(l), clampi(t), clampi(r), clampi(b)};
}

}  // namespace

// The image is neither copied nor freed by the graphics, so it must outlive it. Asking for its
// pixels decodes it now, which brings a broken image to light here.
TGPGraphics::TGPGraphics(TGPImage* Image) {
  if (!Image || !Image->Pixels()) {
    failed_ = InvalidParameter;
  } else {
    image_ = Image;
  }
  last_ = failed_;
}

TGPGraphics::TGPGraphics(win::HDC Dc) {
  if (!win::DcSurface(Dc)) {
    failed_ = InvalidParameter;
  } else {
    // Only the handle is kept; OnTarget looks the bitmap up again for each draw.
    dc_ = Dc;
  }
  last_ = failed_;
}

TGPGraphics::~TGPGraphics() = default;

Status TGPGraphics::SetStatus(Status S) { return last_ = S; }

// Reading the status resets it to Ok, but failed_ stays, so the next call on a failed graphics
// reports the failure again.
Status TGPGraphics::GetLastStatus() {
  const Status s = last_;
  last_ = Ok;
  return s;
}

// The common end of the DrawImage overloads, which have already checked failed_. The extent and
// the draw get the same numbers, so a context's copy covers what ComposeView changes.
Status TGPGraphics::Compose(const TRaster& Source, double X, double Y, double Width,
                            double Height) {
  return SetStatus(OnTarget(image_, dc_, ExtentOf(X, Y, Width, Height), [&](const View& v) {
    return ComposeView(v, Source, X, Y, Width, Height);
  }));
}

Status TGPGraphics::DrawImage(TGPImage* Image, float X, float Y, float Width, float Height) {
  if (failed_ != Ok) return SetStatus(failed_);
  if (!Image) return SetStatus(InvalidParameter);
  TRaster* src = Image->Pixels();
  if (!src) return SetStatus(Image->GetLastStatus());
  // An image drawn onto itself needs a copy of the source, or pixels already written would be read
  // again as source.
  if (src == (image_ ? image_->Pixels() : nullptr)) {
    const TRaster copy = *src;
    return Compose(copy, X, Y, Width, Height);
  }
  return Compose(*src, X, Y, Width, Height);
}

Status TGPGraphics::DrawImage(TGPImage* Image, int32_t X, int32_t Y, int32_t Width,
                              int32_t Height) {
  return DrawImage(Image, static_cast<float>(X), static_cast<float>(Y),
                   static_cast<float>(Width), static_cast<float>(Height));
}

// Cuts the source rectangle out into a raster of its own, recolours that and composes it. The crop
// is already a copy, so drawing an image onto itself needs no special case here.
Status TGPGraphics::DrawImage(TGPImage* Image, const TGPRect& Dest, int32_t SrcX, int32_t SrcY,
                              int32_t SrcWidth, int32_t SrcHeight, int32_t SrcUnit,
                              const TGPImageAttributes* Attributes, void* Callback, void*) {
  if (failed_ != Ok) return SetStatus(failed_);
  if (!Image || SrcUnit != UnitPixel || Callback || SrcWidth <= 0 || SrcHeight <= 0)
    return SetStatus(InvalidParameter);
  TRaster* src = Image->Pixels();
  if (!src) return SetStatus(Image->GetLastStatus());
  TRaster crop;
  const Status a = AllocateRaster(SrcWidth, SrcHeight, &crop);
  if (a != Ok) return SetStatus(a);
  // The sums are done in 64 bits so that SrcX + SrcWidth cannot overflow. With SrcX = -2, SrcWidth
  // = 10 and a source 5 wide, columns 0..4 go to crop columns 2..6.
  const int64_t x0 = std::max<int64_t>(SrcX, 0), x1 = std::min<int64_t>(int64_t{SrcX} + SrcWidth, src->Width);
  const int64_t y0 = std::max<int64_t>(SrcY, 0), y1 = std::min<int64_t>(int64_t{SrcY} + SrcHeight, src->Height);
  // Without the x0 < x1 test, a rectangle wholly beside the image would turn a negative width into
  // a huge size_t.
  for (int64_t y = y0; y < y1 && x0 < x1; ++y)
    std::memcpy(crop.Row(static_cast<int32_t>(y - SrcY)) + 4 * (x0 - SrcX),
                src->Row(static_cast<int32_t>(y)) + 4 * x0, static_cast<size_t>(x1 - x0) * 4);
  if (Attributes && Attributes->ColorMatrix()) {
    const TColorMatrix& m = *Attributes->ColorMatrix();
    const size_t n = crop.Pixels.size();
    uint8_t* p = crop.Pixels.data();
    // The row (R, G, B, A, 1) is multiplied by the matrix: rows are inputs, columns outputs, and
    // the fifth row adds a constant. An identity matrix with m[3][3] = 0.5 turns alpha 200 into
    // 100.
    for (size_t i = 0; i < n; i += 4) {
      const float in[5] = {p[i + 2] / 255.0f, p[i + 1] / 255.0f, p[i] / 255.0f,
                           p[i + 3] / 255.0f, 1.0f};
      float out[4];
      for (int j = 0; j < 4; ++j) {
        float v = 0;
        for (int k = 0; k < 5; ++k) v += in[k] * m[k][j];
        // The clamp keeps the rounded result within 0..255, so the cast to a byte cannot wrap.
        out[j] = std::clamp(v, 0.0f, 1.0f);
      }
      p[i + 2] = static_cast<uint8_t>(std::lround(out[0] * 255));
      p[i + 1] = static_cast<uint8_t>(std::lround(out[1] * 255));
      p[i] = static_cast<uint8_t>(std::lround(out[2] * 255));
      p[i + 3] = static_cast<uint8_t>(std::lround(out[3] * 255));
    }
  }
  return Compose(crop, Dest.X, Dest.Y, Dest.Width, Dest.Height);
}

Status TGPGraphics::DrawLine(const TGPPen* Pen, const TGPPointF& P1, const TGPPointF& P2) {
  if (failed_ != Ok) return SetStatus(failed_);
  if (!Pen) return SetStatus(InvalidParameter);
  // The same margin as in StrokeView. A smaller one here would cut the line's rim off on a device
  // context, where only the extent is copied.
  const double m = std::max(1.0f, Pen->GetWidth()) / 2 + 2;
  const Box extent = ExtentOf(std::min(P1.X, P2.X) - m, std::min(P1.Y, P2.Y) - m,
                              std::fabs(P1.X - P2.X) + 2 * m, std::fabs(P1.Y - P2.Y) + 2 * m);
  return SetStatus(OnTarget(image_, dc_, extent,
                            [&](const View& v) { return StrokeView(v, *Pen, P1, P2); }));
}

Status TGPGraphics::Clear(uint32_t Color) {
  if (failed_ != Ok) return SetStatus(failed_);
  return SetStatus(OnTarget(image_, dc_, Everything(), [&](const View& v) {
    // The colour replaces the old pixels instead of being blended. 0x80FF0000 is stored as 00, 00,
    // FF, 80, or with FF last on an opaque target.
    const uint8_t px[4] = {static_cast<uint8_t>(Color), static_cast<uint8_t>(Color >> 8),
                           static_cast<uint8_t>(Color >> 16),
                           v.opaque ? uint8_t{255} : static_cast<uint8_t>(Color >> 24)};
    for (int32_t y = v.y0; y < v.y0 + v.h; ++y)
      for (int32_t x = v.x0; x < v.x0 + v.w; ++x) std::memcpy(v.At(x, y), px, 4);
    return Ok;
  }));
}

Status TGPGraphics::MeasureString(const rtl::WideString& Text, int32_t Length,
                                  const TGPFont* Font, const TGPPointF& Origin, TGPRectF* Box) {
  if (failed_ != Ok) return SetStatus(failed_);
  if (!Font || !Box || Font->PixelSize() <= 0) return SetStatus(InvalidParameter);
  std::u16string_view text(Text);
  // A Length of 0 or more takes at most that many UTF-16 units, zeros included; a negative one
  // stops at the first zero.
  if (Length >= 0) {
    text = text.substr(0, static_cast<size_t>(Length));
  } else {
    const size_t z = text.find(u'\0');
    if (z != std::u16string_view::npos) text = text.substr(0, z);
  }
  *Box = TGPRectF{Origin.X, Origin.Y, 0, 0};
  if (text.empty()) return SetStatus(Ok);
  const auto face = Font->Face();
  win::LOGFONTA lf;
  // By the Windows convention a negative height means the character height, not the cell height. A
  // pixel size of 13.4 gives -13.
  lf.lfHeight = -std::max(1, static_cast<int32_t>(std::lround(Font->PixelSize())));
  lf.lfWeight = (Font->GetStyle() & FontStyleBold) ? win::FW_BOLD : win::FW_NORMAL;
  lf.lfItalic = (Font->GetStyle() & FontStyleItalic) ? 1 : 0;
  std::strncpy(lf.lfFaceName, face->name.c_str(), sizeof lf.lfFaceName - 1);
  int32_t widest = 0, lines = 0, line_height = 0;
  size_t start = 0;
  // A final line feed starts one more, empty line, which counts towards the height: "a\n" has two
  // lines.
  for (;;) {
    const size_t end = text.find(u'\n', start);
    std::u16string_view line = text.substr(start, end == std::u16string_view::npos
                                                      ? std::u16string_view::npos
                                                      : end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
    win::TTextMeasure m;
    // A failure leaves Box at Origin with zero size.
    if (!win::MeasureTextW(lf, line, &m)) return SetStatus(FontFamilyNotFound);
    widest = std::max(widest, m.Width);
    line_height = m.Ascent + m.Descent;
    ++lines;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  // A third of the pixel size is added as side room: a widest line of 50 at pixel size 12 gives
  // 54.
  Box->Width = static_cast<float>(widest + Font->PixelSize() / 3.0);
  Box->Height = static_cast<float>(lines) * static_cast<float>(line_height);
  return SetStatus(Ok);
}

}  // namespace zuv::gdiplus
