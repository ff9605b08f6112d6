// Bitmap comparison of unit kelfunction: where two bitmaps of the same geometry differ, as the
// first differing pixel of a row, as the bounding rectangle of every difference in an area, or
// as a list of rectangles that together hold the differences.
//
// Pixel x of a row is bits [x * bpp, (x + 1) * bpp) of it, bpp by format (pf1bit 1, pf4bit 4,
// pf8bit 8, pf15bit and pf16bit 16, pf24bit 24, pf32bit and pfDevice 32), so every format is
// compared pixel for pixel; pfCustom is refused with EInvalidGraphicOperation. Rows are spans,
// so a pixel outside a row raises ERangeError instead of being read.
#pragma once

#include <cstdint>
#include <span>

#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::kelfunction {

using vcl::TBitmap;
using vcl::TPixelFormat;

// Whether pixel X1 of Row1 equals pixel X2 of Row2.
bool SameColor(std::span<const uint8_t> Row1, std::span<const uint8_t> Row2, int32_t X1, int32_t X2,
               TPixelFormat PixelFormat);
// The first x from From towards To (both included; downwards when To < From) where pixel x of
// the rows differs; -1 when none does. Both ends must lie inside both rows.
int32_t FirstDiffColor(std::span<const uint8_t> Row1, std::span<const uint8_t> Row2, int32_t From,
                       int32_t To, TPixelFormat PixelFormat);

// Both bitmaps are first converted to PixelFormat in place (the change stays). A non-empty
// Area not inside both bitmaps raises ERangeError ("Range check error") before any pixel is
// read.
//
// The smallest rectangle holding every differing pixel in Area; (0, 0, 0, 0) when none.
// Identical rows cost one memcmp each.
TRect CompareBmp(TBitmap* Bitmap1, TBitmap* Bitmap2, const TRect& Area, TPixelFormat PixelFormat);
// Rectangles that together hold every difference in Area: the bounding rectangle is cut at its
// first inner row without differences (else its first such column) and both halves are split
// the same way, upper before lower and left before right; empty when none differ. Works with an
// explicit stack and per-row and per-column counts of differing pixels, so its time is the
// area plus (width + height) per rectangle, whatever the depth of the cuts.
TRectList CompareBmpMul(TBitmap* Bitmap1, TBitmap* Bitmap2, const TRect& Area,
                        TPixelFormat PixelFormat);

}  // namespace zuv::kelfunction
