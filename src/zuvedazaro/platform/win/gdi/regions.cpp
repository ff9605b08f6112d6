/*
 * Combines two banded rectangle lists by sweeping down the y axis. The tops and bottoms of both
 * lists cut the plane into strips; within a strip neither list changes, so each strip reduces to a
 * one-dimensional problem on x spans. Strips that touch and have the same spans are joined again,
 * which keeps the result canonical and fit to be an input of the next call.
 */
#include "zuvedazaro/platform/win/gdi/regions.h"

#include <algorithm>

namespace zuv::win {
namespace {

using rtl::TRect;

struct Span {
  int32_t l, r;
  friend bool operator==(const Span&, const Span&) = default;
};

// The x spans of a canonical list in the band that contains row Y (none when no band does).
std::vector<Span> SpansAt(const std::vector<TRect>& R, size_t& Cursor, int32_t Y) {
  // Cursor only moves forward past bands that end at or above Y, so calls sharing a Cursor must
  // pass Y in rising order.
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

// Works like the strip sweep, along x: for {0,10} and {5,15} the edges are 0, 5, 10, 15, and
// RGN_XOR keeps 0-5 and 10-15.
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
    // Touching pieces are joined, so RGN_OR of the same spans gives the single span {0,15} and not
    // three.
    if (!out.empty() && out.back().r == x) {
      out.back().r = xs[i + 1];
    } else {
      out.push_back({x, xs[i + 1]});
    }
  }
  return out;
}

}  // namespace

int32_t Region::Kind() const noexcept {
  return Rects.empty() ? NULLREGION : Rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect Region::Box() const noexcept {
  if (Rects.empty()) return {};
  // The list is sorted by top, so the first rectangle already has the least Top and the loop
  // leaves it alone.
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
      // From prev_start on, out holds just the last band, so growing it means moving each of those
      // bottoms: (0,0,10,10) and (0,10,10,20) under RGN_OR become (0,0,10,20).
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

}  // namespace zuv::win
