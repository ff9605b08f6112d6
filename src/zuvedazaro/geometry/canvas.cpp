/*
 * Draws dashed lines and outlines, selection handles and centred text on a canvas supplied by the
 * caller. DotRectangle builds its outline from four DotLine calls, and DrawCropRect only fixes the
 * colours and lengths for it. DotLine paints a solid line first and lays the second colour over
 * it, skipping dashes that cannot reach the surface. The text functions differ only in the flags
 * and rectangle they pass to one DrawTextA wrapper.
 */
#include "zuvedazaro/geometry/canvas.h"

#include <algorithm>

#include "zuvedazaro/geometry/rects.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/text.h"

namespace zuv::kelfunction {
namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero: -7 / 4 is -1 with a
// remainder, so the result becomes -2. The dash range needs this when a line starts off the
// surface.
int64_t FloorDiv(int64_t A, int64_t B) {
  const int64_t q = A / B;
  return (A % B != 0 && ((A < 0) != (B < 0))) ? q - 1 : q;
}

// R is taken by value because DrawTextA receives a writable rectangle. The length -1 makes it read
// up to the terminating NUL.
void DrawText(TCanvas* Canvas, TRect R, const rtl::AnsiString& Text, uint32_t Flags) {
  win::DrawTextA(Canvas->Handle(), Text.c_str(), -1, &R, Flags);
}

}  // namespace

void DotLine(TCanvas* Canvas, const TPoint& P1, const TPoint& P2, TColor Color1, TColor Color2,
             int32_t Len1, int32_t Len2) {
  const bool vertical = P1.X == P2.X;
  if (!vertical && P1.Y != P2.Y) return;
  const int64_t s = vertical ? P1.Y : P1.X, e = vertical ? P2.Y : P2.X;
  const int64_t period = int64_t{Len1} + Len2;
  if (period == 0) throw rtl::EDivByZero(rtl::SDivByZero);
  const int64_t length = s > e ? s - e : e - s;
  // Splits the line into n whole periods and a remainder that may hold a shortened last dash. From
  // 0 to 22 with lengths 4 and 4, n is 2, rest 6 and tail 2, which gives dashes 4-8, 12-16 and
  // 20-22.
  const int64_t n = length / period;
  const int64_t rest = length - n * period;
  const int64_t tail = Len1 < rest ? rest - Len1 : 0;
  const int64_t d = s < e ? 1 : -1;
  auto at = [&](int64_t Pos) {
    const auto p = static_cast<int32_t>(Pos);
    return vertical ? TPoint{P1.X, p} : TPoint{p, P1.Y};
  };
  auto dash = [&](int64_t From, int64_t To) {
    const TPoint a = at(From), b = at(To);
    Canvas->MoveTo(a.X, a.Y);
    Canvas->LineTo(b.X, b.Y);
  };
  Canvas->Pen()->SetColor(Color1);
  // Windows' GDI takes coordinates within +-2^27 only (and Wine 8.0 draws nothing of a line
  // from INT32_MAX to INT32_MIN + 1), so an end farther out is brought in along the line: no
  // surface reaches that far, so what is drawn stays the same.
  constexpr int64_t kReach = (int64_t{1} << 27) - 1;
  const TPoint b1 = at(std::clamp(s, -kReach, kReach)), b2 = at(std::clamp(e, -kReach, kReach));
  Canvas->MoveTo(b1.X, b1.Y);
  Canvas->LineTo(b2.X, b2.Y);
  Canvas->Pen()->SetColor(Color2);
  // Dashes that cannot reach the surface draw nothing, so only those near it are drawn.
  int64_t i_from = 0, i_to = n;
  const auto surface = win::DcSurface(Canvas->Handle());
  // The range is narrowed only for a known surface and non-negative lengths, since the bounds
  // below assume that dashes advance steadily from s to e. Otherwise the full range 0 to n stays.
  if (surface && period > 0 && Len1 >= 0 && Len2 >= 0) {
    const int64_t m = std::max(1, Canvas->Pen()->Width());  // a wide pen reaches further
    const int64_t extent = vertical ? surface->Height() : surface->Width();
    const int64_t across = vertical ? P1.X : P1.Y;
    if (across < -m || across >= (vertical ? surface->Width() : surface->Height()) + m) {
      i_to = 0;
    } else if (d > 0) {
      // Solves for the first and last dash touching the surface, with spare dashes on both sides
      // against rounding. For s = -1000, lengths 4 and 4, m = 1 and extent 100, a long line draws
      // only dashes 123 to 138.
      i_from = std::max<int64_t>(0, FloorDiv(-s - Len1 - m, period) - 1);
      i_to = std::min<int64_t>(n, FloorDiv(extent + m - s, period) + 2);
    } else {
      // Positions fall as i grows here, so the far edge of the surface gives the first dash and
      // the near edge the last.
      i_from = std::max<int64_t>(0, FloorDiv(s - extent - m, period) - 1);
      i_to = std::min<int64_t>(n, FloorDiv(s - Len1 + m, period) + 2);
    }
  }
  for (int64_t i = i_from; i < i_to; ++i)
    dash(s + d * (period * i + Len1), s + d * period * (i + 1));
  if (tail != 0) dash(s + d * (period * n + Len1), e);
}

void DotRectangle(TCanvas* Canvas, const TRect& R, TColor Color1, TColor Color2, int32_t Len1,
                  int32_t Len2) {
  const int32_t right = R.Right - 1, bottom = R.Bottom - 1;
  DotLine(Canvas, TPoint{R.Left, R.Top}, TPoint{R.Right, R.Top}, Color1, Color2, Len1, Len2);
  DotLine(Canvas, TPoint{R.Left, R.Top}, TPoint{R.Left, R.Bottom}, Color1, Color2, Len1, Len2);
  // These two edges run backwards from the bottom-right corner, so their dash pattern starts
  // there. GDI lines omit their end pixel, but the top and left lines already cover the corners
  // where these two end.
  DotLine(Canvas, TPoint{right, bottom}, TPoint{right, R.Top}, Color1, Color2, Len1, Len2);
  DotLine(Canvas, TPoint{right, bottom}, TPoint{R.Left, bottom}, Color1, Color2, Len1, Len2);
}

void DrawCropRect(TCanvas* Canvas, const TRect& R) {
  DotRectangle(Canvas, R, 0x000000, 0xFFFFFF, 4, 4);
}

void DrawDragRect(TCanvas* Canvas, const TRect& R, int32_t HandleSize, bool WithMiddle) {
  auto handle = [&](int32_t X, int32_t Y) {
    Canvas->Rectangle(Point2Rect(TPoint{X, Y}, HandleSize));
  };
  if (WithMiddle) {
    // The half extent is truncated: Left 10 and Right 21 put the middle at 15.
    const int32_t mx = R.Left + (R.Right - R.Left) / 2, my = R.Top + (R.Bottom - R.Top) / 2;
    handle(mx, R.Top);
    handle(mx, R.Bottom);
    handle(R.Left, my);
    handle(R.Right, my);
  }
  handle(R.Right, R.Top);
  handle(R.Left, R.Bottom);
  handle(R.Left, R.Top);
  handle(R.Right, R.Bottom);
}

void TextCenter(TCanvas* Canvas, const TRect& R, const rtl::AnsiString& Text) {
  // DT_VCENTER takes effect only together with DT_SINGLELINE.
  DrawText(Canvas, R, Text, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOCLIP);
}

void TextCenter(TCanvas* Canvas, const TPoint& P, const rtl::AnsiString& Text) {
  // The rectangle is empty, so the text is visible only because the other overload passes
  // DT_NOCLIP.
  TextCenter(Canvas, TRect{P.X, P.Y, P.X, P.Y}, Text);
}

void TextCenter2(TCanvas* Canvas, const TRect& R, const rtl::AnsiString& Text) {
  DrawText(Canvas, R, Text, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
}

void RoundRect(TCanvas* Canvas, const TRect& R, int32_t CornerWidth, int32_t CornerHeight) {
  Canvas->RoundRect(R.Left, R.Top, R.Right, R.Bottom, CornerWidth, CornerHeight);
}

}  // namespace zuv::kelfunction
