/*
 * Fits one size into or over another and forces rectangles to a width-to-height ratio. The sizing
 * functions compare the two per-axis ratios: the smaller one fits the content inside the box, the
 * larger one covers it. The RestrictScale overloads form a chain: points are matched to a corner
 * or an edge, a corner is turned into one of its two edges, and the edge overload does the
 * arithmetic. Coordinates are 32-bit and their sums and differences go through the wrapping
 * helpers.
 */
#include "zuvedazaro/geometry/fitting.h"

#include <algorithm>

#include "zuvedazaro/geometry/arith.h"

namespace zuv::kelfunction {

using geometry_detail::Divide;
using geometry_detail::Round32;
using geometry_detail::WrapAdd;
using geometry_detail::WrapSub;

namespace {
struct Ratios {
  double rX, rY;
};

Ratios RatiosOf(TSize Box, TSize Size) {
  return Ratios{static_cast<double>(Divide(Box.cx, Size.cx)),
                static_cast<double>(Divide(Box.cy, Size.cy))};
}

int32_t ScaledBy(int32_t V, double Rate) { return Round32(static_cast<Extended>(V) * Rate); }
}  // namespace

double FillSizeRate(TSize Box, TSize Size, bool NoEnlarge) {
  const Ratios r = RatiosOf(Box, Size);
  const double rate = std::min(r.rX, r.rY);
  return NoEnlarge && rate > 1 ? 1 : rate;
}

double FillSizeRate(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                    bool NoEnlarge) {
  return FillSizeRate(TSize{BoxWidth, BoxHeight}, TSize{Width, Height}, NoEnlarge);
}

TSize GetFillSize(TSize Box, TSize Size, bool NoEnlarge) {
  const Ratios r = RatiosOf(Box, Size);
  // The axis with the smaller ratio limits the fit. It takes the box's value directly, so rounding
  // touches just the other axis. Box 100x100 and Size 200x50 give ratios 0.5 and 2, hence 100x25.
  if (r.rX > r.rY) {
    if (NoEnlarge && r.rY > 1) return Size;
    return TSize{ScaledBy(Size.cx, r.rY), Box.cy};
  }
  if (NoEnlarge && r.rX > 1) return Size;
  return TSize{Box.cx, ScaledBy(Size.cy, r.rX)};
}

TSize GetFillSize(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                  bool NoEnlarge) {
  return GetFillSize(TSize{BoxWidth, BoxHeight}, TSize{Width, Height}, NoEnlarge);
}

TSize GetFillSizeMod2(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                      bool NoEnlarge) {
  const TSize s = GetFillSize(BoxWidth, BoxHeight, Width, Height, NoEnlarge);
  // Integer division drops the odd unit, so 25 becomes 24 and a dimension of 1 becomes 0.
  return TSize{s.cx / 2 * 2, s.cy / 2 * 2};
}

double FillSizeRate2(TSize Box, TSize Size) {
  const Ratios r = RatiosOf(Box, Size);
  return std::max(r.rX, r.rY);
}

double FillSizeRate2(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height) {
  return FillSizeRate2(TSize{BoxWidth, BoxHeight}, TSize{Width, Height});
}

TSize GetFillSize2(TSize Box, TSize Size, TRect& Crop) {
  const Ratios r = RatiosOf(Box, Size);
  if (r.rX > r.rY) {
    const TSize s{Box.cx, ScaledBy(Size.cy, r.rX)};
    // Half the overhang is cut from the top; when it is odd, the spare row falls at the bottom
    // because the division truncates.
    const int32_t d = WrapSub(s.cy, Box.cy) / 2;
    Crop = TRect{0, d, Box.cx, WrapAdd(d, Box.cy)};
    return s;
  }
  // Box 100x100 and Size 200x50 scale by 2 to 400x100; d is 150 and Crop spans 150 to 250
  // horizontally.
  const TSize s{ScaledBy(Size.cx, r.rY), Box.cy};
  const int32_t d = WrapSub(s.cx, Box.cx) / 2;
  Crop = TRect{d, 0, WrapAdd(d, Box.cx), Box.cy};
  return s;
}

TSize GetFillSize2(int32_t BoxWidth, int32_t BoxHeight, int32_t Width, int32_t Height,
                   TRect& Crop) {
  return GetFillSize2(TSize{BoxWidth, BoxHeight}, TSize{Width, Height}, Crop);
}

void RestrictScale(TRect& R, TLinePosition Edge, double Scale) {
  // Both extents are taken before any edge moves. Left and right edges derive the width from the
  // height, top and bottom the height from the width, so a Scale of 0 raises just in the latter
  // two.
  const int32_t w = WrapSub(R.Right, R.Left), h = WrapSub(R.Bottom, R.Top);
  switch (Edge) {
    case lpLeft:
      R.Right = WrapAdd(R.Left, ScaledBy(h, Scale));
      break;
    case lpTop:
      R.Bottom = WrapAdd(R.Top, Round32(Divide(w, Scale)));
      break;
    case lpRight:
      R.Left = WrapSub(R.Right, ScaledBy(h, Scale));
      break;
    case lpBottom:
      R.Top = WrapSub(R.Bottom, Round32(Divide(w, Scale)));
      break;
  }
}

void RestrictScale(TRect& R, TPointPosition Corner, double Scale, bool Grow) {
  const bool left = Corner == ppTopLeft || Corner == ppBottomLeft;
  const bool top = Corner == ppTopLeft || Corner == ppTopRight;
  // The collapse has to come before the quotient below, which divides by the height.
  if (!IsValidRect(R)) {
    if (left) {
      R.Right = R.Left;
    } else {
      R.Left = R.Right;
    }
    if (top) {
      R.Bottom = R.Top;
    } else {
      R.Top = R.Bottom;
    }
    return;
  }
  // The ratio is stored as a double, so a rectangle already at Scale compares equal.
  const double q = static_cast<double>(Divide(WrapSub(R.Right, R.Left), WrapSub(R.Bottom, R.Top)));
  // Picks which dimension to recompute. A 100x100 rectangle with Scale 2 has q = 1: with Grow the
  // width becomes 200, without it the height becomes 50. An equal ratio takes the height branch.
  const bool widthFromHeight = Grow ? q < Scale : q > Scale;
  if (widthFromHeight) {
    RestrictScale(R, left ? lpLeft : lpRight, Scale);
  } else {
    RestrictScale(R, top ? lpTop : lpBottom, Scale);
  }
}

void RestrictScale(TRect& R, const TPoint& Corner, double Scale, bool Grow) {
  // The corners are copied, so the comparison does not depend on R once it is changed.
  const struct {
    TPoint P;
    TPointPosition Pos;
  } corners[] = {{TPoint{R.Left, R.Top}, ppTopLeft},
                 {TPoint{R.Right, R.Bottom}, ppBottomRight},
                 {TPoint{R.Right, R.Top}, ppTopRight},
                 {TPoint{R.Left, R.Bottom}, ppBottomLeft}};
  for (const auto& c : corners) {
    if (c.P == Corner) {
      RestrictScale(R, c.Pos, Scale, Grow);
      return;
    }
  }
}

void RestrictScale(TRect& R, const TPoint& P1, const TPoint& P2, double Scale) {
  const TPoint tl{R.Left, R.Top}, tr{R.Right, R.Top}, bl{R.Left, R.Bottom}, br{R.Right, R.Bottom};
  const struct {
    TPoint A, B;
    TLinePosition Edge;
  } edges[] = {{tl, tr, lpTop}, {tl, bl, lpLeft}, {tr, br, lpRight}, {bl, br, lpBottom}};
  // The first match wins. In a rectangle of zero height the top and bottom edges coincide, and the
  // top is taken as the fixed one; with zero width the left edge wins over the right.
  for (const auto& e : edges) {
    if ((P1 == e.A && P2 == e.B) || (P2 == e.A && P1 == e.B)) {
      RestrictScale(R, e.Edge, Scale);
      return;
    }
  }
}

}  // namespace zuv::kelfunction
