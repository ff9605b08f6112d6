// Regions on Linux: handles of the in-memory GDI's table over the banded rectangle lists.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/platform/win/gdi/dc_posix.h"
#include "zuvedazaro/platform/win/gdi/regions.h"

namespace zuv::win {
namespace {

using rtl::TRect;

std::shared_ptr<Region> Lookup(HRGN H) { return LookupObjectAs<Region>(hkRegion, H); }

}  // namespace

HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  auto rgn = std::make_shared<Region>();
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  if (Left < Right && Top < Bottom) rgn->Rects.push_back(TRect{Left, Top, Right, Bottom});
  return AddObjectHandle(hkRegion, std::move(rgn));
}

HRGN CreateRoundRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width,
                        int32_t Height) {
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  auto rgn = std::make_shared<Region>();
  // Widths are taken in 64 bits because the difference of two int32_t edges may not fit in 32.
  const int64_t w = int64_t{Right} - Left, h = int64_t{Bottom} - Top;
  if (w > 0 && h > 0) {
    // The corner ellipse is at most as wide as the rectangle, and its sign is ignored: a Width of
    // 40 or -40 on a rectangle 30 wide gives a radius of 15.
    const double rx = std::min<double>(std::abs(int64_t{Width}), static_cast<double>(w)) / 2.0;
    const double ry = std::min<double>(std::abs(int64_t{Height}), static_cast<double>(h)) / 2.0;
    // One span a row; rows with the same span make one band.
    for (int64_t y = Top; y < Bottom; ++y) {
      const int64_t in = detail::RoundInset(Top, Bottom, rx, ry, y);
      // The same inset is taken from both sides, so each row is symmetrical.
      const auto l = static_cast<int32_t>(Left + in), r = static_cast<int32_t>(Right - in);
      if (l >= r) continue;
      // Extending the last rectangle, when it ends at this row with the same edges, keeps the list
      // canonical; one rectangle per row would make EqualRgn fail against an equal region built
      // another way.
      if (!rgn->Rects.empty() && rgn->Rects.back().Bottom == y && rgn->Rects.back().Left == l &&
          rgn->Rects.back().Right == r) {
        rgn->Rects.back().Bottom = static_cast<int32_t>(y + 1);
      } else {
        rgn->Rects.push_back(TRect{l, static_cast<int32_t>(y), r, static_cast<int32_t>(y + 1)});
      }
    }
  }
  return AddObjectHandle(hkRegion, std::move(rgn));
}

HRGN CreateRectRgnIndirect(const TRect& R) {
  return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

int32_t CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int32_t Mode) {
  const auto d = Lookup(Dest);
  const auto a = Lookup(Src1);
  // Handles and Mode are checked before Dest is written, and Src2 is looked up only after the
  // RGN_COPY branch, so a copy may pass any value there.
  if (!d || !a || Mode < RGN_AND || Mode > RGN_COPY) return RGN_ERROR;
  if (Mode == RGN_COPY) {
    d->Rects = a->Rects;
    return d->Kind();
  }
  const auto b = Lookup(Src2);
  if (!b) return RGN_ERROR;
  // CombineRects builds a new list before the assignment, so Dest may be the same region as Src1
  // or Src2.
  d->Rects = CombineRects(a->Rects, b->Rects, Mode);
  return d->Kind();
}

bool PtInRegion(HRGN Rgn, int32_t X, int32_t Y) {
  const auto r = Lookup(Rgn);
  if (!r) return false;
  return std::any_of(r->Rects.begin(), r->Rects.end(), [&](const TRect& q) {
    return X >= q.Left && X < q.Right && Y >= q.Top && Y < q.Bottom;
  });
}

int32_t GetRgnBox(HRGN Rgn, TRect& Box) {
  const auto r = Lookup(Rgn);
  if (!r) return RGN_ERROR;
  Box = r->Box();
  return r->Kind();
}

bool EqualRgn(HRGN A, HRGN B) {
  const auto a = Lookup(A);
  const auto b = Lookup(B);
  // Comparing lists equals comparing pixels only while whatever writes Rects keeps the canonical
  // form.
  return a && b && a->Rects == b->Rects;
}

int32_t OffsetRgn(HRGN Rgn, int32_t DX, int32_t DY) {
  const auto r = Lookup(Rgn);
  if (!r) return RGN_ERROR;
  // One shift for all rectangles leaves their order and the touching of bands as they were, so no
  // new banding is needed.
  for (TRect& q : r->Rects) q = TRect{q.Left + DX, q.Top + DY, q.Right + DX, q.Bottom + DY};
  return r->Kind();
}

uint32_t GetRegionData(HRGN Rgn, uint32_t Count, void* Data) {
  const auto r = Lookup(Rgn);
  if (!r) return 0;
  const auto rect_bytes = static_cast<uint32_t>(r->Rects.size() * sizeof(TRect));
  // Three rectangles need 32 + 3 × 16 = 80 bytes; nRgnSize below counts only the 48 of the
  // rectangles.
  const uint32_t need = sizeof(RGNDATAHEADER) + rect_bytes;
  // A null Data asks for the size alone, and Count is then ignored.
  if (!Data) return need;
  if (Count < need) return 0;
  RGNDATAHEADER h;
  h.nCount = static_cast<uint32_t>(r->Rects.size());
  h.nRgnSize = rect_bytes;
  h.rcBound = r->Box();
  std::memcpy(Data, &h, sizeof h);
  // An empty region writes the header only; the test also avoids passing memcpy the data pointer
  // of an empty vector, which may be null.
  if (rect_bytes) std::memcpy(static_cast<uint8_t*>(Data) + sizeof h, r->Rects.data(), rect_bytes);
  return need;
}

std::vector<TRect> RegionRects(HRGN Rgn) {
  const auto r = Lookup(Rgn);
  // The caller gets a copy, which later changes to the region do not reach.
  return r ? r->Rects : std::vector<TRect>{};
}

}  // namespace zuv::win
