// Fitting of unit kelfunction: scaling a content size into a box (letterbox) or over it
// (crop), and forcing a rectangle to a width-to-height ratio while one edge or corner stays.
// Ratios are doubles formed from extended-precision quotients; a content width or height of 0
// (or a Scale of 0 where it divides) raises EZeroDivide, or EInvalidOp when the dividend is 0
// too. Results beyond 32 bits wrap.
#pragma once

#include <cstdint>

#include "zuvedazaro/geometry/rects.h"

namespace zuv::kelfunction {

// min(Box/Size) per axis, the scale that makes Size fit in Box; NoEnlarge caps it at 1.
double FillSizeRate(TSize Box, TSize Size, bool NoEnlarge);
double FillSizeRate(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                    bool NoEnlarge);
// Size scaled to fit Box, aspect kept; with NoEnlarge a size that would grow stays unchanged.
TSize GetFillSize(TSize Box, TSize Size, bool NoEnlarge);
TSize GetFillSize(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                  bool NoEnlarge);
// GetFillSize with each dimension truncated to an even number.
TSize GetFillSizeMod2(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                      bool NoEnlarge);
// max(Box/Size) per axis, the scale that makes Size cover Box.
double FillSizeRate2(TSize Box, TSize Size);
double FillSizeRate2(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height);
// Size scaled to cover Box, aspect kept; Crop is the box-sized window centred in the scaled
// content, in its coordinates.
TSize GetFillSize2(TSize Box, TSize Size, TRect& Crop);
TSize GetFillSize2(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height, TRect& Crop);

// Scale = width / height. The named edge stays; the opposite edge moves.
void RestrictScale(TRect& R, TLinePosition Edge, double Scale);
// The named corner stays. With Grow the result encloses R, without it lies inside R; an R
// without area collapses onto the corner.
void RestrictScale(TRect& R, TPointPosition Corner, double Scale, bool Grow);
// The corner given as a point, matched exactly; a point that is no corner leaves R unchanged.
void RestrictScale(TRect& R, const TPoint& Corner, double Scale, bool Grow);
// The fixed edge given by its end points in either order; points naming no edge leave R as is.
void RestrictScale(TRect& R, const TPoint& P1, const TPoint& P2, double Scale);

}  // namespace zuv::kelfunction
