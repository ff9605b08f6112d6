// Foundation of GeoUtils: the double-precision point and rectangle records, the absolute
// tolerance (1e-12) and the vertical-slope sentinel (1.7e308) that every geometry operation
// shares, conversions to and from the integer and GDI+ records, point arithmetic, containment
// tests, the signed triangle area and the normalisation of angles in degrees.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/gdiplus/types.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::GeoUtils {

using rtl::Extended;

// A point or a vector.
struct TGEPointF {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TGEPointF&, const TGEPointF&) = default;
};

// (X, Y) is the corner with the smallest coordinates when Width and Height are positive;
// nothing but the two-point constructor normalises a rectangle.
struct TGERectF {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  friend bool operator==(const TGERectF&, const TGERectF&) = default;
};

enum TGEAxis : uint8_t { geAxisX, geAxisY };

// Two values are the same when they differ by at most this much (absolute, never relative).
inline constexpr Extended GeoTolerance = 1e-12L;
// Slope stored for a vertical line; only this exact double counts as infinite.
inline constexpr double VerticalSlope = 1.7e308;

// Tolerance predicates (differences formed in extended precision).
bool SameDouble(double A, double B);
bool IsZeroS(double V);
bool IsInfinity(double V);
bool SamePointF(const TGEPointF& P1, const TGEPointF& P2);

// Range tests; the bounds A and B may come in either order. InMiddle is strict, InMiddle2
// inclusive, InMiddle3 strict against the range widened by Tol on both sides. The point forms
// require the test to pass on both coordinates.
bool InMiddle(double V, double A, double B);
bool InMiddle2(double V, double A, double B);
bool InMiddle3(double V, double A, double B, double Tol);
bool InMiddle(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B);
bool InMiddle2(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B);
bool InMiddle3(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B, double Tol);

// Smallest / largest element. An empty array raises EListError.
double MinDoubleValue(const std::vector<double>& Values);
double MaxDoubleValue(const std::vector<double>& Values);

TGEPointF MakeGEPointF(double X, double Y);
TGEPointF MakeGEPointF(const gdiplus::TGPPointF& P);
TGEPointF MakeGEPointF(const rtl::TPoint& P);
// Each coordinate rounded to the nearest single.
gdiplus::TGPPointF MakeGPPointF(const TGEPointF& P);
TGERectF MakeGERectF(double X, double Y, double Width, double Height);
// The normalised rectangle spanned by two corners.
TGERectF MakeGERectF(const TGEPointF& P1, const TGEPointF& P2);
// The square centred on P with half side D.
TGERectF MakeGERectF(const TGEPointF& P, double D);
// Width and height are 32-bit (wrapping) differences, converted afterwards.
TGERectF MakeGERectF(const rtl::TRect& R);
TGERectF MakeGERectF(const gdiplus::TGPRectF& R);
gdiplus::TGPRectF MakeGPRectF(const TGERectF& R);
// Integer rectangles by Round (halves to even, low 32 bits kept); NaN or infinite values
// raise EInvalidOp. The far edges are X + Width and Y + Height, summed before rounding.
rtl::TRect Rect(const TGERectF& R);
rtl::TRect Rect(double Left, double Top, double Right, double Bottom);
rtl::TRect Rect(const TGEPointF& P, double D);

// In-place adjustments; the GDI+ forms store each result as a single.
void OffsetRectF(TGERectF& R, double DX, double DY);
void OffsetRectF(gdiplus::TGPRectF& R, double DX, double DY);
// Grows by DX on the left and on the right, DY at the top and at the bottom.
void InflateRectF(TGERectF& R, double DX, double DY);
void InflateRectF(gdiplus::TGPRectF& R, double DX, double DY);
// Scales about the origin of the coordinate system, not about the rectangle.
void ScaleRectF(TGERectF& R, double SX, double SY);

TGEPointF PointPlus(const TGEPointF& A, const TGEPointF& B);
TGEPointF PointSubtract(const TGEPointF& A, const TGEPointF& B);
TGEPointF CenterPoint(const TGEPointF& A, const TGEPointF& B);
double Distance(const TGEPointF& A, const TGEPointF& B);
// Signed triangle area: positive when P1 -> P2 -> P3 turns towards growing angles.
double Area(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3);

bool GPPointInRect(const TGEPointF& P, const rtl::TRect& R, bool Inclusive);
bool GPPointInRect(const TGEPointF& P, const TGERectF& R, bool Inclusive);
// Strictly inside R grown by Tol on every side.
bool PtInRect(const TGEPointF& P, const TGERectF& R, double Tol);
bool PtInRect(const gdiplus::TGPPointF& P, const gdiplus::TGPRectF& R, double Tol);
// On the border of R within Tol: inside R grown by Tol but not inside R shrunk by Tol.
bool PtAtRect(const TGEPointF& P, const TGERectF& R, double Tol);
// Touching edges count as inside.
bool IsRectIn(const TGERectF& Inner, const TGERectF& Outer);
// Corners in the order (X, Y), (X, Y + H), (X + W, Y), (X + W, Y + H).
void RectPoint(const TGERectF& R, TGEPointF& P1, TGEPointF& P2, TGEPointF& P3, TGEPointF& P4);
// Exact sort comparison (-1, 0, 1): by the chosen axis first, the other axis second.
int32_t ComparePt(const TGEPointF& P1, const TGEPointF& P2, TGEAxis Axis);

// An angle in degrees brought into [0, 360) by adding or subtracting whole turns.
// NaN and infinities raise EInvalidOp.
Extended FormatAngle(Extended A);

}  // namespace zuv::GeoUtils
