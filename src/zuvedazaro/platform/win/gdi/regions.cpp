#include "zuvedazaro/platform/win/gdi/regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/platform/win/gdi/dc_internal.h"

namespace zuv::win {
namespace {

using rtl::TRect;

struct Span {
  int32_t l, r;
  friend bool operator==(const Span&, const Span&) = default;
};

// The x spans of a canonical list in the band that contains row Y (none when no band does).
std::vector<Span> SpansAt(const std::vector<TRect>& R, size_t& Cursor, int32_t Y) {
  std::vector<Span> out;
  while (Cursor < R.size() && R[Cursor].Bottom <= Y) ++Cursor;
  for (size_t i = Cursor; i < R.size() && R[i].Top <= Y; ++i) {
    if (R[i].Bottom > Y) out.push_back({R[i].Left, R[i].Right});
  }
  return out;
}

bool Keep(bool InA, bool InB, int32_t Op) {
  switch (Op) {
    case RGN_AND:
      return InA && InB;
    case RGN_OR:
      return InA || InB;
    case RGN_XOR:
      return InA != InB;
    default:
      return InA && !InB;  // RGN_DIFF
  }
}

std::vector<Span> CombineSpans(const std::vector<Span>& A, const std::vector<Span>& B, int32_t Op) {
  std::vector<int32_t> xs;
  for (const Span& s : A) xs.push_back(s.l), xs.push_back(s.r);
  for (const Span& s : B) xs.push_back(s.l), xs.push_back(s.r);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<Span> out;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const int32_t x = xs[i];
    while (ia < A.size() && A[ia].r <= x) ++ia;
    while (ib < B.size() && B[ib].r <= x) ++ib;
    const bool in_a = ia < A.size() && A[ia].l <= x;
    const bool in_b = ib < B.size() && B[ib].l <= x;
    if (!Keep(in_a, in_b, Op)) continue;
    if (!out.empty() && out.back().r == x) {
      out.back().r = xs[i + 1];
    } else {
      out.push_back({x, xs[i + 1]});
    }
  }
  return out;
}

std::shared_ptr<Region> Lookup(HRGN H) { return LookupObjectAs<Region>(hkRegion, H); }

}  // namespace

int32_t Region::Kind() const noexcept {
  return Rects.empty() ? NULLREGION : Rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect Region::Box() const noexcept {
  if (Rects.empty()) return {};
  TRect b = Rects.front();
  for (const TRect& r : Rects) {
    b.Left = std::min(b.Left, r.Left);
    b.Right = std::max(b.Right, r.Right);
    b.Bottom = std::max(b.Bottom, r.Bottom);
  }
  return b;
}

std::vector<TRect> CombineRects(const std::vector<TRect>& A, const std::vector<TRect>& B,
                                int32_t Op) {
  std::vector<int32_t> ys;
  for (const TRect& r : A) ys.push_back(r.Top), ys.push_back(r.Bottom);
  for (const TRect& r : B) ys.push_back(r.Top), ys.push_back(r.Bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<TRect> out;
  std::vector<Span> prev;
  size_t prev_start = 0;  // first rectangle of the previous band in out
  int32_t prev_bottom = 0;
  size_t ca = 0, cb = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const int32_t top = ys[i], bottom = ys[i + 1];
    const std::vector<Span> spans = CombineSpans(SpansAt(A, ca, top), SpansAt(B, cb, top), Op);
    if (spans.empty()) {
      prev.clear();
      continue;
    }
    if (!prev.empty() && prev_bottom == top && spans == prev) {
      for (size_t k = prev_start; k < out.size(); ++k) out[k].Bottom = bottom;
    } else {
      prev_start = out.size();
      for (const Span& s : spans) out.push_back(TRect{s.l, top, s.r, bottom});
      prev = spans;
    }
    prev_bottom = bottom;
  }
  return out;
}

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
  const int64_t w = int64_t{Right} - Left, h = int64_t{Bottom} - Top;
  if (w > 0 && h > 0) {
    const double rx = std::min<double>(std::abs(int64_t{Width}), static_cast<double>(w)) / 2.0;
    const double ry = std::min<double>(std::abs(int64_t{Height}), static_cast<double>(h)) / 2.0;
    // One span a row; rows with the same span make one band.
    for (int64_t y = Top; y < Bottom; ++y) {
      const int64_t in = detail::RoundInset(Top, Bottom, rx, ry, y);
      const auto l = static_cast<int32_t>(Left + in), r = static_cast<int32_t>(Right - in);
      if (l >= r) continue;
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
  if (!d || !a || Mode < RGN_AND || Mode > RGN_COPY) return RGN_ERROR;
  if (Mode == RGN_COPY) {
    d->Rects = a->Rects;
    return d->Kind();
  }
  const auto b = Lookup(Src2);
  if (!b) return RGN_ERROR;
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
  return a && b && a->Rects == b->Rects;
}

int32_t OffsetRgn(HRGN Rgn, int32_t DX, int32_t DY) {
  const auto r = Lookup(Rgn);
  if (!r) return RGN_ERROR;
  for (TRect& q : r->Rects) q = TRect{q.Left + DX, q.Top + DY, q.Right + DX, q.Bottom + DY};
  return r->Kind();
}

uint32_t GetRegionData(HRGN Rgn, uint32_t Count, void* Data) {
  const auto r = Lookup(Rgn);
  if (!r) return 0;
  const auto rect_bytes = static_cast<uint32_t>(r->Rects.size() * sizeof(TRect));
  const uint32_t need = sizeof(RGNDATAHEADER) + rect_bytes;
  if (!Data) return need;
  if (Count < need) return 0;
  RGNDATAHEADER h;
  h.nCount = static_cast<uint32_t>(r->Rects.size());
  h.nRgnSize = rect_bytes;
  h.rcBound = r->Box();
  std::memcpy(Data, &h, sizeof h);
  if (rect_bytes) std::memcpy(static_cast<uint8_t*>(Data) + sizeof h, r->Rects.data(), rect_bytes);
  return need;
}

std::vector<TRect> RegionRects(HRGN Rgn) {
  const auto r = Lookup(Rgn);
  return r ? r->Rects : std::vector<TRect>{};
}

}  // namespace zuv::win
