// Integer rectangle toolkit of unit kelfunction for window, bitmap and thumbnail layout:
// predicates, containment and overlap with strict or inclusive edges, intersection, moving
// into bounds, scaling with a chosen rounding, the compass direction between two points and
// the angle of an integer vector. Coordinates grow downward; all integer arithmetic is 32-bit
// and wraps. The enumerations TLinePosition, TPointPosition, TApproxType and TDirection
// are the shared types of frame/types.h.
#pragma once

#include <cstdint>

#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::kelfunction {

using rtl::Extended;
using rtl::TPoint;
using rtl::TRect;
using rtl::TSize;

// Left = Right and Top = Bottom (a point).
bool IsZeroRect(const TRect& R);
// Left = Right or Top = Bottom (no area).
bool IsZeroRect2(const TRect& R);
// Left < Right and Top < Bottom.
bool IsValidRect(const TRect& R);
// Left <= Right and Top <= Bottom.
bool IsValidRect2(const TRect& R);
bool SameRect(const TRect& R1, const TRect& R2);
bool SamePoint(const TPoint& P1, const TPoint& P2);
bool SameSize(const TSize& S1, const TSize& S2);
bool PointInRect(const TPoint& P, const TRect& R, bool Inclusive);
// Both rectangles normalised first (on copies).
bool IsRectIn(const TRect& Inner, const TRect& Outer, bool Inclusive);
// Both normalised first; Inclusive lets touching edges count, otherwise a positive overlap
// is needed.
bool IsRectCross(const TRect& R1, const TRect& R2, bool Inclusive);

// The normalised rectangle spanned by two points.
TRect Point2Rect(const TPoint& P1, const TPoint& P2);
TRect Point2Rect(const TPoint& P, int32_t D);
TPoint BottomLeft(const TRect& R);
TPoint TopRight(const TRect& R);
// Half sizes truncated towards zero.
TPoint RectCenter(const TRect& R);
// |width| * |height|, wrapping.
int32_t GetRectArea(const TRect& R);

// Swaps Left/Right and Top/Bottom where they are reversed.
void ValidateRect(TRect& R);
// The overlap, or (0, 0, 0, 0) when it has no area. The inputs are not normalised.
TRect Intersection(const TRect& R1, const TRect& R2);
TRect OffsetRect2(const TRect& R, int32_t DX, int32_t DY);
// Grown by DX on the left and right and DY at the top and bottom.
TRect InflateRectEx(const TRect& R, int32_t DX, int32_t DY);
// Moves R, without resizing it, into Bounds; a rectangle wider (taller) than Bounds ends with
// its right (bottom) edge on the bound.
void AdjustRect(TRect& R, const TRect& Bounds);
// Each coordinate times Scale, converted by Approx; an Approx outside the three values gives
// (0, 0, 0, 0). NaN or infinite products raise EInvalidOp.
TRect ScaleRect(const TRect& R, double Scale, TApproxType Approx);

// The compass direction from P1 to P2 (y grows downward).
TDirection GetDirection(const TPoint& P1, const TPoint& P2);
// Direction of the vector (X, Y) in radians in [0, 2pi); the zero vector gives 3pi/2.
Extended ArcPoint(int32_t X, int32_t Y);
// Inclination of P1P2 in radians: 3pi/2 or pi/2 for equal X, else in (-pi/2, pi/2).
Extended ArcLine(const TPoint& P1, const TPoint& P2);

// Rectangular GDI regions; the caller owns the region returned and deletes it (DeleteObject).
// R1 XOR R2: regions of R1 and R2 are made, combined into a third region of R1 and deleted.
win::HRGN CreateRectXor(const TRect& R1, const TRect& R2);
// R1 OR R2, made the same way.
win::HRGN CreateRectOr(const TRect& R1, const TRect& R2);
// The frame of thickness Width inside R: R XOR (R shrunk by Width on every side). When the
// shrunk rectangle has no area (Width at least half of R's width or height) the frame is all
// of R; Width 0 gives an empty region and a negative Width the band just outside R.
win::HRGN CreateRectRing(const TRect& R, int32_t Width);

}  // namespace zuv::kelfunction
