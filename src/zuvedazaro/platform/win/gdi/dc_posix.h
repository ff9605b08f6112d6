// What the context, drawing and text files of the GDI share: the context object and the
// painting of single pixels through the raster mode, the clip region and the bounds.
#pragma once

#include <memory>
#include <vector>

#include "zuvedazaro/platform/win/gdi/dc.h"

namespace zuv::win::detail {

class DcObject : public HandleObject {
 public:
  bool screen = false;
  HBITMAP bitmap = 0;
  std::shared_ptr<Dib> surface;  // the selected bitmap's pixels (memory contexts)
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int32_t bk_mode = OPAQUE;
  int32_t rop2 = R2_COPYPEN;
  rtl::TPoint pos;
  bool has_clip = false;
  std::vector<rtl::TRect> clip;
  bool has_bounds = false;
  rtl::TRect bounds;

  std::shared_ptr<Dib> Surface() const;
  // Whether (X, Y) may be painted: on the surface and inside the clip region.
  bool Paintable(const Dib& S, int32_t X, int32_t Y) const noexcept;
  void AddBounds(const rtl::TRect& R) noexcept;
};

std::shared_ptr<DcObject> LookupDc(HDC Dc);
// Combines Value (already in the surface's pixel domain) into (X, Y) by Rop2, when paintable.
void PaintValue(DcObject& Dc, Dib& S, int32_t X, int32_t Y, uint32_t Value, int32_t Rop2);
// Fills Left..Right-1 x Top..Bottom-1 (clipped) with Color by Rop2.
void FillArea(DcObject& Dc, Dib& S, rtl::TRect R, COLORREF Color, int32_t Rop2);
// How far row Y of a rectangle from Top to Bottom (exclusive) is inset on each side by corner
// ellipses of radii Rx and Ry (the rule of RoundRect and CreateRoundRectRgn).
int64_t RoundInset(int64_t Top, int64_t Bottom, double Rx, double Ry, int64_t Y);
// The mask of a pixel value's meaningful bits.
uint32_t ValueMask(const Dib& S) noexcept;

}  // namespace zuv::win::detail
