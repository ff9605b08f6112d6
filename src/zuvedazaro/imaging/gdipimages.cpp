/*
 * Turns platform bitmaps into GDI+ images and back, saves images through an encoder, and draws or
 * measures with objects the caller passes in. The bridge between the two bitmap worlds is an
 * in-memory BMP: BitmapAsBmp writes it, ImageOf decodes it, and ChangeBitmapPixelFormat goes there
 * and back. Saves end in SaveGPImage or SaveGPImageStream, which build an Encoder for the type and
 * pass its class id and parameters on. Resizing and cropping first draw into a new 32bppARGB
 * bitmap. No state is kept between calls.
 */
#include "zuvedazaro/imaging/gdipimages.h"

#include <cmath>
#include <cstdlib>

#include "zuvedazaro/geometry/fitting.h"
#include "zuvedazaro/geometry/polygons.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/math.h"
#include "zuvedazaro/platform/win/gdi/dc.h"

namespace zuv::GDIPUtils {

namespace {

using gdiplus::Ok;

// Both conversions use the process's ANSI code page, so a character outside it does not survive
// Ansi followed by Wide.
WideString Wide(const AnsiString& S) { return locale::MultiByteToWide(locale::GetACP(), S); }
AnsiString Ansi(const WideString& S) { return locale::WideToMultiByte(locale::GetACP(), S); }

// Keeps the low 32 bits instead of saturating: 2147483648 becomes -2147483648.
int32_t Wrap32(int64_t V) { return static_cast<int32_t>(static_cast<uint32_t>(V)); }

// The encoder and parameter list of a type: a JPEG quality only for JPEG.
struct Encoder {
  gdiplus::TCLSID clsid{};
  gdiplus::TEncoderParameters params;
  uint32_t quality = 0;
  bool with_params = false;
  // The test mirrors the default branch of ImageFormat: a type that is neither itBitmap nor itPng
  // is encoded as JPEG and so gets the quality parameter.
  Encoder(TGPImageType Type, uint32_t Quality) : quality(Quality) {
    gdiplus::GetEncoderClsid(ImageFormat(Type).c_str(), &clsid);
    if (Type != itBitmap && Type != itPng) {
      params.Count = 1;
      // The parameter holds the address of the quality member, not its value, so the Encoder must
      // stay alive until Save has returned.
      params.Parameter[0] = gdiplus::TEncoderParameter{
          gdiplus::EncoderQuality, 1, gdiplus::EncoderParameterValueTypeLong, &quality};
      with_params = true;
    }
  }
  // A copy's parameter would still point at the quality of the object it was copied from, hence no
  // copying.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  // Null tells Save that there are no parameters, which is the case for BMP and PNG.
  const gdiplus::TEncoderParameters* Params() const { return with_params ? &params : nullptr; }
};

std::unique_ptr<rtl::TMemoryStream> BitmapAsBmp(vcl::TBitmap* Bitmap) {
  auto m = std::make_unique<rtl::TMemoryStream>();
  Bitmap->SaveToStream(m.get());
  // Saving leaves the position at the end; without the rewind a decoder would find no bytes.
  m->SetPosition(0);
  return m;
}

std::unique_ptr<TGPImage> ImageOf(rtl::TStream* Stream) {
  // With soReference the adapter only borrows the stream, which stays the caller's after the
  // adapter goes out of scope.
  rtl::TStreamAdapter a(Stream, rtl::soReference);
  return std::make_unique<TGPImage>(&a);
}

}  // namespace

AnsiString ImageFormat(TGPImageType ImgType) {
  switch (ImgType) {
    case itBitmap:
      return "image/bmp";
    case itPng:
      return "image/png";
    default:
      return "image/jpeg";
  }
}

void SaveGPImage(TGPImage* Image, const AnsiString& FileName, TGPImageType ImgType,
                 uint32_t Quality) {
  if (!Image) return;
  const Encoder e(ImgType, Quality);
  Image->Save(Wide(FileName), e.clsid, e.Params());
}

void SaveGPImageStream(TGPImage* Image, TStream* Stream, TGPImageType ImgType,
                       uint32_t Quality) {
  if (!Image || !Stream) return;
  const Encoder e(ImgType, Quality);
  // Writing starts at the stream's current position and the stream is not rewound afterwards, so a
  // caller that wants to read the result must seek first, as ChangeBitmapPixelFormat does.
  rtl::TStreamAdapter a(Stream, rtl::soReference);
  Image->Save(&a, e.clsid, e.Params());
}

void SaveImageAsBitmap(TGPImage* Image, TStream* Stream, int32_t PixelFormat) {
  if (!Image) return;
  const uint32_t w = Image->GetWidth(), h = Image->GetHeight();
  TGPBitmap bitmap(static_cast<int32_t>(w), static_cast<int32_t>(h), PixelFormat);
  {
    // The inner block ends the graphics object before the bitmap is encoded, so drawing is
    // finished and the bitmap is no longer in use by it.
    TGPGraphics g(&bitmap);
    // Passing the pixel size explicitly keeps GDI+ from scaling the picture by the ratio of image
    // and target resolution.
    g.DrawImage(Image, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  }
  SaveGPImageStream(&bitmap, Stream, itBitmap, 100);
}

void SaveImageStreamAsBitmap(TStream* Source, TStream* Dest, int32_t PixelFormat) {
  const std::unique_ptr<TGPImage> image = ImageOf(Source);
  SaveImageAsBitmap(image.get(), Dest, PixelFormat);
}

std::unique_ptr<vcl::TBitmap> ChangeBitmapPixelFormat(vcl::TBitmap* Bitmap, int32_t PixelFormat) {
  const auto a = BitmapAsBmp(Bitmap);
  rtl::TMemoryStream b;
  SaveImageStreamAsBitmap(a.get(), &b, PixelFormat);
  b.SetPosition(0);
  auto out = std::make_unique<vcl::TBitmap>();
  out->LoadFromStream(&b);
  return out;
}

void LoadFromBmp(std::unique_ptr<TGPImage>& Image, std::unique_ptr<TStream>& Stream,
                 vcl::TBitmap* Bitmap) {
  // Both results are built in locals and handed over last, so an exception on the way leaves the
  // caller's Image and Stream as they were.
  std::unique_ptr<TStream> s = BitmapAsBmp(Bitmap);
  std::unique_ptr<TGPImage> img = ImageOf(s.get());
  s->SetPosition(0);
  Stream = std::move(s);
  Image = std::move(img);
}

void GPBmp2Jpg(vcl::TBitmap* Bitmap, const AnsiString& FileName, uint32_t Quality) {
  // The stream is declared before the image, so it is destroyed after it.
  const auto m = BitmapAsBmp(Bitmap);
  const auto image = ImageOf(m.get());
  SaveGPImage(image.get(), FileName, itJpeg, Quality);
}

void GPBmp2Jpg(vcl::TBitmap* Bitmap, const AnsiString& FileName, int32_t Width, int32_t Height,
               uint32_t Quality) {
  const auto m = BitmapAsBmp(Bitmap);
  const auto image = ImageOf(m.get());
  GPResizeImage(image.get(), Width, Height, FileName, itJpeg, Quality);
}

void GPBmp2Png(vcl::TBitmap* Bitmap, const AnsiString& FileName) {
  std::unique_ptr<TGPImage> image;
  std::unique_ptr<TStream> stream;
  LoadFromBmp(image, stream, Bitmap);
  SaveGPImage(image.get(), FileName, itPng, 100);
}

void GPBmp2Png(vcl::TBitmap* Bitmap, const AnsiString& FileName, int32_t Width, int32_t Height) {
  std::unique_ptr<TGPImage> image;
  std::unique_ptr<TStream> stream;
  LoadFromBmp(image, stream, Bitmap);
  if (int64_t{Width} == int64_t{image->GetWidth()} &&
      int64_t{Height} == int64_t{image->GetHeight()})
    SaveGPImage(image.get(), FileName, itPng, 100);
  else
    GPResizeImage(image.get(), Width, Height, FileName, itPng, 100);
}

TSize GPImageSize(const AnsiString& FileName) {
  TGPImage image(Wide(FileName));
  return TSize{static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight())};
}

bool GPDrawImageToBmp(const AnsiString& FileName, vcl::TBitmap* Bitmap, const TGPRectF& Rect) {
  TGPImage image(Wide(FileName));
  // Drawing goes through the canvas's device context and so lands directly in Bitmap's pixels.
  TGPGraphics g(Bitmap->Canvas()->Handle());
  return g.DrawImage(&image, Rect.X, Rect.Y, Rect.Width, Rect.Height) == Ok;
}

bool GPDrawThumbnail(const AnsiString& FileName, win::HDC Dc, float X, float Y,
                     int32_t ThumbWidth, int32_t ThumbHeight) {
  TGPImage image(Wide(FileName));
  const std::unique_ptr<TGPImage> thumb(image.GetThumbnailImage(
      static_cast<uint32_t>(ThumbWidth), static_cast<uint32_t>(ThumbHeight)));
  TGPGraphics g(Dc);
  return g.DrawImage(thumb.get(), X, Y, static_cast<float>(thumb->GetWidth()),
                     static_cast<float>(thumb->GetHeight())) == Ok;
}

void GPResizeImage(TGPImage* Image, int32_t Width, int32_t Height, const AnsiString& FileName,
                   TGPImageType ImgType, uint32_t Quality) {
  TGPBitmap bitmap(Width, Height, gdiplus::PixelFormat32bppARGB);
  {
    TGPGraphics g(&bitmap);
    // Width and Height are applied independently, so the aspect ratio changes when their ratio
    // differs from the image's.
    g.DrawImage(Image, 0, 0, Width, Height);
  }
  SaveGPImage(&bitmap, FileName, ImgType, Quality);
}

std::unique_ptr<TGPBitmap> MakeFillCropImage(TGPImage* Image, int32_t Width, int32_t Height,
                                             int32_t BoxWidth, int32_t BoxHeight) {
  TRect crop;
  // Only the returned size is used here; crop is filled because the function asks for it. The
  // cutting itself comes from drawing past the edges of the box-sized bitmap.
  const TSize c = kelfunction::GetFillSize2(BoxWidth, BoxHeight, Width, Height, crop);
  auto bitmap = std::make_unique<TGPBitmap>(BoxWidth, BoxHeight, gdiplus::PixelFormat32bppARGB);
  TGPGraphics g(bitmap.get());
  // Half the difference centres the picture and is negative on an overhanging side. With a box 100
  // wide and c.cx = 200 the picture starts at -50 and loses 50 pixels on each side; with 151 the
  // division truncates to -25, cutting 25 on the left and 26 on the right.
  g.DrawImage(Image, Wrap32((int64_t{BoxWidth} - c.cx) / 2), Wrap32((int64_t{BoxHeight} - c.cy) / 2),
              c.cx, c.cy);
  return bitmap;
}

std::unique_ptr<TGPBitmap> MakeFillCropImage(TGPImage* Image, int32_t BoxWidth,
                                             int32_t BoxHeight) {
  return MakeFillCropImage(Image, static_cast<int32_t>(Image->GetWidth()),
                           static_cast<int32_t>(Image->GetHeight()), BoxWidth, BoxHeight);
}

std::unique_ptr<TGPBitmap> MakeCropStretchImage(TGPImage* Image, const TGPRect& SrcRect,
                                                int32_t Width, int32_t Height) {
  auto bitmap = std::make_unique<TGPBitmap>(Width, Height, gdiplus::PixelFormat32bppARGB);
  TGPGraphics g(bitmap.get());
  // The whole target is the destination, so SrcRect is stretched on each axis separately.
  // UnitPixel makes its numbers source pixels, and the three nulls stand for no attributes, no
  // abort callback and no callback data.
  g.DrawImage(Image, gdiplus::MakeRect(0, 0, Width, Height), SrcRect.X, SrcRect.Y, SrcRect.Width,
              SrcRect.Height, gdiplus::UnitPixel, nullptr, nullptr, nullptr);
  return bitmap;
}

void DrawImageCenter(TGPGraphics* Graphics, TGPImage* Image, const TGPRectF& Rect) {
  const float w = static_cast<float>(Image->GetWidth());
  const float h = static_cast<float>(Image->GetHeight());
  // An image larger than Rect gets a negative offset and sticks out equally on both sides: width
  // 140 in a Rect of width 100 at X = 10 starts at (100 - 140) / 2 + 10 = -10.
  Graphics->DrawImage(Image, (Rect.Width - w) / 2 + Rect.X, (Rect.Height - h) / 2 + Rect.Y, w, h);
}

void DrawImageCenter2(TGPGraphics* Graphics, TGPImage* Image, const TGPRectF& Rect,
                      int32_t Width, int32_t Height) {
  const auto w = static_cast<float>(Width), h = static_cast<float>(Height);
  Graphics->DrawImage(Image, (Rect.Width - w) / 2 + Rect.X, (Rect.Height - h) / 2 + Rect.Y, w, h);
}

void DrawLine(const TGPRectF& Rect, TGPGraphics* Graphics, TGPPen* Pen, const TGPPointF& P,
              Extended Angle) {
  TGPPointF p1, p2;
  // Rect.X and Rect.Y are not used: P and the resulting end points are relative to (0, 0), so an
  // area elsewhere needs a transform on Graphics.
  GeoUtils::AreaBorderPoint(Rect.Width, Rect.Height, P, Angle, p1, p2);
  Graphics->DrawLine(Pen, p1, p2);
}

void DrawLine(vcl::TCanvas* Canvas, const TPoint& P, Extended Angle) {
  const win::HDC dc = Canvas->Handle();
  rtl::TRect bounds;
  win::GetBoundsRect(dc, &bounds, win::DCB_RESET);
  // The context keeps no bounds unless asked on Windows; the area is the canvas's bitmap.
  const auto surface = win::DcSurface(dc);
  // A context without a surface gives an area of 0 x 0, which goes to the border computation as it
  // is.
  const double w = surface ? surface->Width() : 0, h = surface ? surface->Height() : 0;
  TGPPointF p1, p2;
  GeoUtils::AreaBorderPoint(w, h, MakePointF(P), Angle, p1, p2);
  Canvas->MoveTo(Wrap32(rtl::Round(p1.X)), Wrap32(rtl::Round(p1.Y)));
  Canvas->LineTo(Wrap32(rtl::Round(p2.X)), Wrap32(rtl::Round(p2.Y)));
}

void AlphaImageAttr(TGPImageAttributes* Attributes, uint8_t Alpha) {
  gdiplus::TColorMatrix m{};
  // Colours pass unchanged through the unit diagonal; only the alpha entry m[3][3] scales. Alpha
  // 51 gives 51 / 255 = 0.2, so a pixel of alpha 200 is drawn with 40.
  m[0][0] = m[1][1] = m[2][2] = m[4][4] = 1.0f;
  m[3][3] = static_cast<float>(static_cast<Extended>(Alpha) / 255);
  Attributes->SetColorMatrix(&m, gdiplus::ColorMatrixFlagsDefault,
                             gdiplus::ColorAdjustTypeBitmap);
}

TGPSizeF GPTextSize(const AnsiString& S, TGPGraphics* Graphics, TGPFont* Font) {
  TGPRectF box;
  // The length -1 means the text runs to its terminating null. The origin does not matter, since
  // only the box's size is used.
  Graphics->MeasureString(Wide(S), -1, Font, gdiplus::MakePoint(0.0f, 0.0f), &box);
  return TGPSizeF{box.Width, box.Height};
}

float GPTextWidth(const AnsiString& S, TGPGraphics* Graphics, TGPFont* Font) {
  return GPTextSize(S, Graphics, Font).Width;
}

float GPFontHeigh(TGPGraphics* Graphics, TGPFont* Font) {
  return GPTextSize("A", Graphics, Font).Height;
}

WideString GPCompressStr(const WideString& S, TGPGraphics* Graphics, TGPFont* Font,
                         float MaxWidth) {
  // Measuring goes through Ansi, but the returned text is built from S itself, so characters are
  // not altered by the code page.
  if (GPTextWidth(Ansi(S), Graphics, Font) <= MaxWidth) return S;
  WideString r;
  for (const char16_t c : S) {
    // The next character is tested together with the dots before it is accepted. If "abc..." fits
    // and "abcd..." does not, r is "abc" and "abc..." is returned. Each step measures the whole
    // candidate again, so long texts are costly.
    if (GPTextWidth(Ansi(r + c + u"..."), Graphics, Font) > MaxWidth) return r + u"...";
    r += c;
  }
  // Reached only when no prefix with dots was too wide although S alone was; r then equals S.
  return r;
}

TGPPointF MakePointF(int32_t X, int32_t Y) {
  return TGPPointF{static_cast<float>(X), static_cast<float>(Y)};
}
TGPPointF MakePointF(const TPoint& P) { return MakePointF(P.X, P.Y); }

TPoint MakeGDPoint(const TGPPointF& P) {
  return TPoint{Wrap32(rtl::Round(P.X)), Wrap32(rtl::Round(P.Y))};
}

TGPRectF MakeRectF(const TRect& R) {
  // The difference is taken in 64 bits, so extreme edges cannot overflow before the conversion to
  // float.
  return TGPRectF{static_cast<float>(R.Left), static_cast<float>(R.Top),
                  static_cast<float>(int64_t{R.Right} - R.Left),
                  static_cast<float>(int64_t{R.Bottom} - R.Top)};
}

TGPRectF MakeRectF2(const TRect& R) {
  // One less than MakeRectF, because a GDI+ outline one pixel wide also covers the far edge: Left
  // 0 and Right 10 give width 9, and the outline touches pixels 0 to 9. An empty rectangle gives
  // -1.
  return TGPRectF{static_cast<float>(R.Left), static_cast<float>(R.Top),
                  static_cast<float>(int64_t{R.Right} - R.Left - 1),
                  static_cast<float>(int64_t{R.Bottom} - R.Top - 1)};
}

TRect MakeGDRect(const TGPRectF& R) {
  const Extended x = R.X, y = R.Y;
  // Right and Bottom are rounded from the sums, not from a rounded size, so rectangles that meet
  // exactly still meet after rounding. X = 0.4 and Width = 10.2 give 0 and 11, although the width
  // alone rounds to 10.
  return TRect{Wrap32(rtl::Round(x)), Wrap32(rtl::Round(y)), Wrap32(rtl::Round(x + R.Width)),
               Wrap32(rtl::Round(y + R.Height))};
}

TRect MakeGDRect(const TGPRect& R) {
  return TRect{R.X, R.Y, Wrap32(int64_t{R.X} + R.Width), Wrap32(int64_t{R.Y} + R.Height)};
}

bool SameGPRectF(const TGPRectF& A, const TGPRectF& B) {
  auto same = [](float a, float b) {
    // The tolerance is relative to the smaller magnitude but at least 0.0001. Near 100 it is about
    // 0.01, so 100 and 100.005 are the same; 0 and 0.001 are not. A NaN is equal to nothing, and
    // two equal infinities also differ, since their difference is NaN.
    const double eps =
        std::max(std::min(std::fabs(double{a}), std::fabs(double{b})) * 1E-4, 1E-4);
    return std::fabs(double{a} - double{b}) <= eps;
  };
  return same(A.X, B.X) && same(A.Y, B.Y) && same(A.Width, B.Width) && same(A.Height, B.Height);
}

}  // namespace zuv::GDIPUtils
