// Tour section of the planar geometry: a circle and an arc through three points, crossings of
// lines and segments, and the sizes of a thumbnail fitted into and over a box.
#include <cstdio>
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/GeoUtils.h"
#include "zuvedazaro/kelfunction.h"

namespace {

namespace geo = zuv::GeoUtils;
namespace kf = zuv::kelfunction;

std::string Num(double V) {
  char buf[32];
  // Six significant digits without trailing zeros: 2.0 prints as "2" and the root of 5 as
  // "2.23607". This also hides the rounding noise in the last digits of a double.
  std::snprintf(buf, sizeof buf, "%.6g", V);
  return buf;
}

std::string Pt(const geo::TGEPointF& P) {
  std::string text = "(";
  text += Num(P.X);
  text += ", ";
  text += Num(P.Y);
  text += ')';
  return text;
}

std::string Size(const zuv::rtl::TSize& S) {
  return std::to_string(S.cx) + "x" + std::to_string(S.cy);
}

bool GeometryTour(zuv::cli::TourContext& Ctx) {
  auto& out = Ctx.Out;
  // The triangle has its right angle at a, so the side from b to c is a diameter: the centre is
  // its midpoint (2, 1) and the radius is half of the root of 20, about 2.23607.
  const geo::TGEPointF a{0, 0}, b{4, 0}, c{0, 2};
  const geo::TCircleEqu circle = geo::OutJoinCircle(a, b, c);
  out << "circle through " << Pt(a) << " " << Pt(b) << " " << Pt(c) << ": centre "
      << Pt(circle.Center) << ", radius " << Num(circle.Radius) << "\n";
  // The order of the points chooses the arc. From b to c is half a turn, and c to a adds about
  // 53.13 degrees, so the sweep covers about 233.13 degrees instead of the short way round.
  const geo::TCircleArc arc = geo::MakeCircleArc(b, c, a);
  out << "arc from " << Pt(b) << " via " << Pt(c) << " to " << Pt(a) << ": start "
      << Num(static_cast<double>(arc.StartAngle)) << " deg, sweep "
      << Num(static_cast<double>(arc.Sweep)) << " deg, segment area " << Num(geo::ArcArea(arc))
      << "\n";

  const geo::TLineEqu rising = geo::MakeLine(geo::TGEPointF{0, 1}, geo::TGEPointF{1, 3});
  const geo::TLineEqu vertical = geo::MakeLine(geo::TGEPointF{3, -5}, geo::TGEPointF{3, 5});
  // A vertical line has no finite slope, so its B holds the x it stands at and is printed as such.
  // The rising line has slope 2 and intercept 1, which puts the crossing at (3, 2 * 3 + 1) = (3,
  // 7).
  out << "line y = " << Num(rising.K) << "x + " << Num(rising.B)
      << " crosses x = " << Num(vertical.B) << " at " << Pt(geo::CrossPt(rising, vertical))
      << ", at " << Num(static_cast<double>(geo::CrossLineAngle(rising, vertical))) << " deg\n";
  geo::TGEPointF pt;
  const bool met = geo::CrossPt({0, 0}, {4, 4}, {0, 4}, {4, 0}, pt);
  out << "segments (0, 0)-(4, 4) and (0, 4)-(4, 0) " << (met ? "meet" : "miss") << " at " << Pt(pt)
      << "\n";
  // The lines y = x and y = 2 - x cross at (1, 1), the end of the first segment but outside the
  // second, which starts at x = 2. The output below counts on pt being filled although the result
  // is false.
  const bool apart = geo::CrossPt({0, 0}, {1, 1}, {2, 0}, {3, -1}, pt);
  out << "segments (0, 0)-(1, 1) and (2, 0)-(3, -1) " << (apart ? "meet" : "miss")
      << "; their lines cross at " << Pt(pt) << "\n";

  const zuv::rtl::TSize photo{4000, 3000};
  // The smaller of the two scales decides: 160 / 4000 = 0.04 against 160 / 3000 = 0.053, so the
  // photo becomes 160 by 120.
  out << "photo " << Size(photo)
      << " fitted into 160x160: " << Size(kf::GetFillSize(zuv::rtl::TSize{160, 160}, photo, true))
      << " (scale " << Num(kf::FillSizeRate(zuv::rtl::TSize{160, 160}, photo, true)) << ")\n";
  zuv::rtl::TRect crop;
  // Covering takes the larger scale, 160 / 3000: the height becomes 160 and the width about 213,
  // so some of the width has to be cropped. The call fills crop, which is why it comes before the
  // print.
  const zuv::rtl::TSize cover = kf::GetFillSize2(zuv::rtl::TSize{160, 160}, photo, crop);
  out << "photo covering 160x160: " << Size(cover) << ", crop (" << crop.Left << ", " << crop.Top
      << ", " << crop.Right << ", " << crop.Bottom << ")\n";
  // The box comes first, then the icon. Filling the box would take a scale of 5 and give 160x120;
  // without enlarging, the icon keeps its 32x24.
  out << "icon 32x24 into 160x160 without enlarging: "
      << Size(kf::GetFillSize(160, 160, 32, 24, true)) << "\n";
  // The figures are printed and not compared with expected ones, so this section has no way to
  // fail.
  return true;
}

}  // namespace

ZUV_TOUR_SECTION(70, "Planar geometry", GeometryTour);
