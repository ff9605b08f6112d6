// Unit GDIPUtils, pixel filters: grey, invert, two levels, brightness and contrast, three
// reliefs (grey, solid, over a tiled texture) and the grey histogram with its average, on
// 32-bit B, G, R, A pixels. Each filter has a kernel on a pixel data record (rows Stride
// bytes apart, walked by Stride) and front-ends for a GDI+ bitmap (locked whole in 32bppARGB,
// unlocked on every path; a failed lock runs nothing) and for a platform bitmap (converted to
// pf32bit and walked bottom-up from ScanLine[Height - 1]). Alpha is never changed.
//
// The reliefs read an unpadded copy of the image with clamped coordinates, which gives the
// values of the bordered copy (its border only repeats the edge pixels) with memory of the
// image's size; sample positions are 64-bit with 16 fraction bits. An image without pixels is
// left alone. Depth 0 is taken as 1; a Depth over MaxReliefDepth raises ERangeError; an Angle
// that is not finite raises EInvalidOp.
#pragma once

#include <array>
#include <cstdint>

#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::GDIPUtils {

using TBitmapData = gdiplus::TBitmapData;
using TGraySums = std::array<uint32_t, 256>;

inline constexpr uint32_t MaxReliefDepth = 65535;

// The grey level (117 B + 601 G + 306 R + 512) >> 10.
inline uint32_t GrayLevel(uint32_t B, uint32_t G, uint32_t R) noexcept {
  return (117 * B + 601 * G + 306 * R + 512) >> 10;
}

// Kernels.
void GrayKernel(const TBitmapData& Data);
void InvertKernel(const TBitmapData& Data);
void TwoValuesKernel(const TBitmapData& Data, uint32_t Threshold);
// The brightness and contrast rules with the wrapping 32-bit arithmetic of the formulas.
void BrightnessContrastKernel(const TBitmapData& Data, int32_t Bright, int32_t Contrast,
                              int32_t Threshold);
void SumGrayKernel(const TBitmapData& Data, TGraySums& Sums);
void GraySculptureKernel(const TBitmapData& Data, float Angle, uint32_t Depth, uint32_t Amount);
// Texture null: every base pixel is Color (0xAARRGGBB, alpha unused). A texture without
// pixels counts as none with Color 0xFF808080.
void SolidSculptureKernel(const TBitmapData& Data, float Angle, uint32_t Depth, uint32_t Color,
                          const TBitmapData* Texture);

// The record of a platform bitmap after converting it to pf32bit: Scan0 = ScanLine[H - 1],
// Stride = 4 W (nothing for an empty bitmap). Raises EInvalidGraphicOperation when the rows
// are not one block.
TBitmapData GetImageData(vcl::TBitmap* Bitmap);

void GdipGray(gdiplus::TGPBitmap* Bitmap);
void BitmapGray(vcl::TBitmap* Bitmap);
void GdipInvert(gdiplus::TGPBitmap* Bitmap);
void BitmapInvert(vcl::TBitmap* Bitmap);
void GdipTwoValues(gdiplus::TGPBitmap* Bitmap, uint32_t Threshold);
void BitmapTwoValues(vcl::TBitmap* Bitmap, uint32_t Threshold);
void GdipBrightnessAndContrast(gdiplus::TGPBitmap* Bitmap, int32_t Bright, int32_t Contrast,
                               int32_t Threshold);
void GdipGraySculpture(gdiplus::TGPBitmap* Bitmap, float Angle, uint32_t Depth, uint32_t Amount);
void BitmapGraySculpture(vcl::TBitmap* Bitmap, float Angle, uint32_t Depth, uint32_t Amount);
void GdipSolidSculpture(gdiplus::TGPBitmap* Bitmap, float Angle, uint32_t Depth, uint32_t Color);
void BitmapSolidSculpture(vcl::TBitmap* Bitmap, float Angle, uint32_t Depth, uint32_t Color);
// Texture null: the solid relief with 0xFF808080. The same bitmap as target and texture
// cannot be locked twice, so nothing runs.
void GdipTextureSculpture(gdiplus::TGPBitmap* Bitmap, float Angle, uint32_t Depth,
                          gdiplus::TGPBitmap* Texture);
void BitmapTextureSculpture(vcl::TBitmap* Bitmap, float Angle, uint32_t Depth,
                            vcl::TBitmap* Texture);
void GdipSumGray(gdiplus::TGPBitmap* Bitmap, TGraySums& Sums);
// The rounded mean (halves to even) with 64-bit sums; EInvalidOp for an all-zero histogram.
int32_t GdipAverageGray(const TGraySums& Sums);
int32_t GdipAverageGray(gdiplus::TGPBitmap* Bitmap);

}  // namespace zuv::GDIPUtils
