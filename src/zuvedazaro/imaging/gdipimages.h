// Unit GDIPUtils, images: saving GDI+ images as BMP, JPEG or PNG to files and streams, the
// platform's bitmaps to JPEG and PNG files and through GDI+ to another pixel format, image
// sizes, drawing files onto bitmaps and device contexts, resizing, cover-and-crop and
// crop-and-stretch into new 32bppARGB bitmaps, centred drawing, a line across an area, an
// alpha attribute, text measurement and shortening, and point and rectangle conversions.
//
// The wrapper's statuses are not reported (GPDrawImageToBmp and GPDrawThumbnail answer
// whether drawing succeeded), but nothing is ever half written: a save that fails leaves no
// file and the old one unchanged. Every temporary is released on every path. Byte-string file
// names are in the ANSI code page.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::GDIPUtils {

using gdiplus::TGPBitmap;
using gdiplus::TGPFont;
using gdiplus::TGPGraphics;
using gdiplus::TGPImage;
using gdiplus::TGPImageAttributes;
using gdiplus::TGPPen;
using gdiplus::TGPPointF;
using gdiplus::TGPRect;
using gdiplus::TGPRectF;
using rtl::AnsiString;
using rtl::Extended;
using rtl::TPoint;
using rtl::TRect;
using rtl::TSize;
using rtl::TStream;
using rtl::WideString;

enum TGPImageType : uint8_t { itBitmap, itJpeg, itPng };

struct TGPSizeF {
  float Width = 0;
  float Height = 0;
};

// "image/bmp", "image/png", and "image/jpeg" for itJpeg and any other value.
AnsiString ImageFormat(TGPImageType ImgType);
// Saves Image in the chosen format (Quality only for JPEG) to the file, or into Stream at its
// position.
void SaveGPImage(TGPImage* Image, const AnsiString& FileName, TGPImageType ImgType,
                 uint32_t Quality);
void SaveGPImageStream(TGPImage* Image, TStream* Stream, TGPImageType ImgType, uint32_t Quality);
// Image drawn into a bitmap of PixelFormat (indexed formats through the platform's fixed
// palettes by the nearest colour; the opaque formats start black) and written as BMP.
void SaveImageAsBitmap(TGPImage* Image, TStream* Stream, int32_t PixelFormat);
// The image at Source's position (any decoded format) written into Dest as BMP.
void SaveImageStreamAsBitmap(TStream* Source, TStream* Dest, int32_t PixelFormat);

// A new bitmap holding Bitmap converted to a GDI+ pixel format through a BMP round trip.
// Raises EInvalidGraphic when the format is not one GDI+ can make (nothing was written).
std::unique_ptr<vcl::TBitmap> ChangeBitmapPixelFormat(vcl::TBitmap* Bitmap, int32_t PixelFormat);
// Stream: a new memory stream with Bitmap as BMP, at position 0; Image: a new image read from
// it. Both are the caller's (the image holds its own copy of the bytes).
void LoadFromBmp(std::unique_ptr<TGPImage>& Image, std::unique_ptr<TStream>& Stream,
                 vcl::TBitmap* Bitmap);
void GPBmp2Jpg(vcl::TBitmap* Bitmap, const AnsiString& FileName, uint32_t Quality);
void GPBmp2Jpg(vcl::TBitmap* Bitmap, const AnsiString& FileName, int32_t Width, int32_t Height,
               uint32_t Quality);
void GPBmp2Png(vcl::TBitmap* Bitmap, const AnsiString& FileName);
// Stretched to Width x Height unless both equal the bitmap's own (compared in 64 bits, so a
// negative argument never matches).
void GPBmp2Png(vcl::TBitmap* Bitmap, const AnsiString& FileName, int32_t Width, int32_t Height);

// The image's size from its headers; (0, 0) for a missing or unreadable file.
TSize GPImageSize(const AnsiString& FileName);
bool GPDrawImageToBmp(const AnsiString& FileName, vcl::TBitmap* Bitmap, const TGPRectF& Rect);
bool GPDrawThumbnail(const AnsiString& FileName, win::HDC Dc, float X, float Y,
                     int32_t ThumbWidth, int32_t ThumbHeight);

// Image stretched to exactly Width x Height and saved.
void GPResizeImage(TGPImage* Image, int32_t Width, int32_t Height, const AnsiString& FileName,
                   TGPImageType ImgType, uint32_t Quality);
// A BoxWidth x BoxHeight bitmap covered by Image (taken as Width x Height), aspect kept,
// centred and cut at the edges. Bad sizes give an inert bitmap with the wrapper's status.
std::unique_ptr<TGPBitmap> MakeFillCropImage(TGPImage* Image, int32_t Width, int32_t Height,
                                             int32_t BoxWidth, int32_t BoxHeight);
std::unique_ptr<TGPBitmap> MakeFillCropImage(TGPImage* Image, int32_t BoxWidth,
                                             int32_t BoxHeight);
// SrcRect of Image (pixels) stretched into a new Width x Height bitmap.
std::unique_ptr<TGPBitmap> MakeCropStretchImage(TGPImage* Image, const TGPRect& SrcRect,
                                                int32_t Width, int32_t Height);

// Image at its own size (or Width x Height), centred in Rect; not clipped to it.
void DrawImageCenter(TGPGraphics* Graphics, TGPImage* Image, const TGPRectF& Rect);
void DrawImageCenter2(TGPGraphics* Graphics, TGPImage* Image, const TGPRectF& Rect,
                      int32_t Width, int32_t Height);
// The part of the line through P at inclination Angle (radians) inside (0, 0)-(Rect.Width,
// Rect.Height). Errors of the border computation (EZeroDivide, EInvalidOp) propagate.
void DrawLine(const TGPRectF& Rect, TGPGraphics* Graphics, TGPPen* Pen, const TGPPointF& P,
              Extended Angle);
// The same on a canvas with its pen; the area is the canvas's bitmap, (0, 0)-(W, H) (the
// context's accumulated bounds are reset).
void DrawLine(vcl::TCanvas* Canvas, const TPoint& P, Extended Angle);
// A colour matrix scaling alpha by Alpha / 255.
void AlphaImageAttr(TGPImageAttributes* Attributes, uint8_t Alpha);

float GPTextWidth(const AnsiString& S, TGPGraphics* Graphics, TGPFont* Font);
TGPSizeF GPTextSize(const AnsiString& S, TGPGraphics* Graphics, TGPFont* Font);
// The height of the box of "A".
float GPFontHeigh(TGPGraphics* Graphics, TGPFont* Font);
// S when it fits in MaxWidth, else the longest prefix that fits with "..." (measured through
// the ANSI code page); "..." alone when not even one character fits.
WideString GPCompressStr(const WideString& S, TGPGraphics* Graphics, TGPFont* Font,
                         float MaxWidth);

TGPPointF MakePointF(int32_t X, int32_t Y);
TGPPointF MakePointF(const TPoint& P);
// Round halves to even; NaN, infinities and values beyond 64 bits raise EInvalidOp; the
// result wraps to 32 bits.
TPoint MakeGDPoint(const TGPPointF& P);
TGPRectF MakeRectF(const TRect& R);
TGPRectF MakeRectF2(const TRect& R);
TRect MakeGDRect(const TGPRectF& R);
TRect MakeGDRect(const TGPRect& R);
bool SameGPRectF(const TGPRectF& A, const TGPRectF& B);

}  // namespace zuv::GDIPUtils
