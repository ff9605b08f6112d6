// Canvas drawing helpers of unit kelfunction: two-colour dashed horizontal and vertical lines,
// a dashed rectangle outline and its black-and-white crop-mark form, the square handles of a
// selection rectangle, centred single-line text and a rounded rectangle. They draw with the
// canvas's current pen, brush and font, own nothing and keep no state.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::kelfunction {

using rtl::TColor;
using rtl::TPoint;
using rtl::TRect;
using vcl::TCanvas;

// A dashed line from P1 to P2 when they share an x or a y (nothing otherwise): the whole line in
// Color1, then Color2 dashes, so from P1 on Len1 pixels of Color1 and Len2 of Color2 alternate;
// the pen colour is left at Color2. Lengths and dash positions are computed in 64 bits. Len1 +
// Len2 = 0 raises EDivByZero before anything is drawn (the pen unchanged).
void DotLine(TCanvas* Canvas, const TPoint& P1, const TPoint& P2, TColor Color1, TColor Color2,
             int32_t Len1, int32_t Len2);
// The outline of R by four DotLines: top and left from (Left, Top), right and bottom from
// (Right - 1, Bottom - 1), so the right and bottom edges lie one pixel inside R.
void DotRectangle(TCanvas* Canvas, const TRect& R, TColor Color1, TColor Color2, int32_t Len1,
                  int32_t Len2);
// DotRectangle in black and white, 4 and 4.
void DrawCropRect(TCanvas* Canvas, const TRect& R);
// Canvas.Rectangle of Point2Rect(centre, HandleSize) for each handle: with WithMiddle first the
// middles of the top, bottom, left and right edges, then the corners top-right, bottom-left,
// top-left and bottom-right.
void DrawDragRect(TCanvas* Canvas, const TRect& R, int32_t HandleSize, bool WithMiddle);
// Text on one line centred in R (DrawTextA flags 0x125: not clipped), or centred on P.
void TextCenter(TCanvas* Canvas, const TRect& R, const rtl::AnsiString& Text);
void TextCenter(TCanvas* Canvas, const TPoint& P, const rtl::AnsiString& Text);
// As TextCenter, clipped to R (flags 0x25).
void TextCenter2(TCanvas* Canvas, const TRect& R, const rtl::AnsiString& Text);
// Canvas.RoundRect of R with the corner ellipse's width and height.
void RoundRect(TCanvas* Canvas, const TRect& R, int32_t CornerWidth, int32_t CornerHeight);

}  // namespace zuv::kelfunction
