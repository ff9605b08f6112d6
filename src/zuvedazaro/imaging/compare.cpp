#include "zuvedazaro/imaging/compare.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

uint32_t BitsPerPixel(TPixelFormat F) {
  if (F >= vcl::pfCustom) {
    throw rtl::EInvalidGraphicOperation(std::string("Cannot compare pixels of format ") +
                                        vcl::PixelFormatName(F));
  }
  return vcl::BitsOfFormat(F);
}

// The row bytes pixel X occupies must lie in the span.
void CheckInRow(std::span<const uint8_t> Row, int64_t X, uint32_t Bpp) {
  if (X < 0 || (static_cast<uint64_t>(X) + 1) * Bpp > static_cast<uint64_t>(Row.size()) * 8) {
    throw rtl::ERangeError(rtl::SRangeError);
  }
}

// Pixel X as a number (no check).
uint32_t PixelValue(const uint8_t* Row, int64_t X, uint32_t Bpp) {
  if (Bpp < 8) {
    const uint64_t bit = static_cast<uint64_t>(X) * Bpp;
    return (Row[bit >> 3] >> (8 - Bpp - (bit & 7))) & ((1u << Bpp) - 1);
  }
  const uint8_t* p = Row + static_cast<size_t>(X) * (Bpp / 8);
  uint32_t v = 0;
  std::memcpy(&v, p, Bpp / 8);
  return v;
}

bool Same(const uint8_t* A, const uint8_t* B, int64_t X, uint32_t Bpp) {
  switch (Bpp) {
    case 8:
      return A[X] == B[X];
    case 16:
      return A[2 * X] == B[2 * X] && A[2 * X + 1] == B[2 * X + 1];
    case 24: {
      const uint8_t *a = A + 3 * X, *b = B + 3 * X;
      return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
    case 32: {
      uint32_t a, b;
      std::memcpy(&a, A + 4 * X, 4);
      std::memcpy(&b, B + 4 * X, 4);
      return a == b;
    }
    default:
      return PixelValue(A, X, Bpp) == PixelValue(B, X, Bpp);
  }
}

// First differing pixel in [L, R) scanning up, or R; last one scanning down, or L - 1.
int64_t FirstDiffUp(const uint8_t* A, const uint8_t* B, int64_t L, int64_t R, uint32_t Bpp) {
  if (Bpp >= 8) {
    const size_t px = Bpp / 8;
    const uint8_t *a = A + L * px, *b = B + L * px;
    const size_t n = static_cast<size_t>(R - L) * px;
    // A clean row costs one memcmp; a dirty one is narrowed in blocks, then bytes.
    if (std::memcmp(a, b, n) == 0) return R;
    size_t i = 0;
    while (i + 64 <= n && std::memcmp(a + i, b + i, 64) == 0) i += 64;
    while (i < n && a[i] == b[i]) ++i;
    return i < n ? L + static_cast<int64_t>(i / px) : R;
  }
  for (int64_t x = L; x < R; ++x)
    if (!Same(A, B, x, Bpp)) return x;
  return R;
}

int64_t LastDiffDown(const uint8_t* A, const uint8_t* B, int64_t L, int64_t R, uint32_t Bpp) {
  if (Bpp >= 8) {
    const size_t px = Bpp / 8;
    const uint8_t *a = A + L * px, *b = B + L * px;
    size_t i = static_cast<size_t>(R - L) * px;
    while (i >= 64 && std::memcmp(a + i - 64, b + i - 64, 64) == 0) i -= 64;
    while (i > 0 && a[i - 1] == b[i - 1]) --i;
    return i > 0 ? L + static_cast<int64_t>((i - 1) / px) : L - 1;
  }
  for (int64_t x = R - 1; x >= L; --x)
    if (!Same(A, B, x, Bpp)) return x;
  return L - 1;
}

// Converts both bitmaps and checks that a non-empty Area lies inside both.
uint32_t Prepare(TBitmap* B1, TBitmap* B2, const TRect& Area, TPixelFormat F) {
  const uint32_t bpp = BitsPerPixel(F);
  B1->SetPixelFormat(F);
  B2->SetPixelFormat(F);
  if (Area.Left < Area.Right && Area.Top < Area.Bottom) {
    for (TBitmap* b : {B1, B2}) {
      if (Area.Left < 0 || Area.Top < 0 || Area.Right > b->Width() || Area.Bottom > b->Height()) {
        throw rtl::ERangeError(rtl::SRangeError);
      }
    }
  }
  return bpp;
}

// Per-row and per-column prefix counts of differing pixels inside the area, answering "how
// many differences has row y in [x0, x1)" and "column x in [y0, y1)" at once.
class DiffCounts {
 public:
  DiffCounts(TBitmap* B1, TBitmap* B2, const TRect& Area, uint32_t Bpp)
      : left_(Area.Left), top_(Area.Top), w_(Area.Right - Area.Left), h_(Area.Bottom - Area.Top) {
    rows_.assign(static_cast<size_t>(h_) * (w_ + 1), 0);
    cols_.assign(static_cast<size_t>(w_) * (h_ + 1), 0);  // (h + 1) rows of w running counts
    for (int64_t y = 0; y < h_; ++y) {
      const uint8_t* a = B1->ScanLine(static_cast<int32_t>(top_ + y));
      const uint8_t* b = B2->ScanLine(static_cast<int32_t>(top_ + y));
      uint32_t* r = &rows_[static_cast<size_t>(y) * (w_ + 1)];
      for (int64_t x = 0; x < w_; ++x) {
        const uint32_t d = Same(a, b, left_ + x, Bpp) ? 0 : 1;
        r[x + 1] = r[x] + d;
        cols_[static_cast<size_t>(y + 1) * w_ + x] = cols_[static_cast<size_t>(y) * w_ + x] + d;
      }
    }
  }
  // Differences of row Y in columns [X0, X1) (area coordinates of the bitmap).
  uint32_t Row(int64_t Y, int64_t X0, int64_t X1) const {
    const uint32_t* r = &rows_[static_cast<size_t>(Y - top_) * (w_ + 1)];
    return r[X1 - left_] - r[X0 - left_];
  }
  uint32_t Col(int64_t X, int64_t Y0, int64_t Y1) const {
    const size_t x = static_cast<size_t>(X - left_);
    return cols_[static_cast<size_t>(Y1 - top_) * w_ + x] -
           cols_[static_cast<size_t>(Y0 - top_) * w_ + x];
  }
  // The bounding rectangle of the differences in R, (0, 0, 0, 0) when none.
  TRect Bounds(const TRect& R) const {
    int64_t top = -1, bottom = -1;
    for (int64_t y = R.Top; y < R.Bottom; ++y)
      if (Row(y, R.Left, R.Right)) {
        if (top < 0) top = y;
        bottom = y + 1;
      }
    if (top < 0) return TRect{};
    int64_t left = -1, right = -1;
    for (int64_t x = R.Left; x < R.Right; ++x)
      if (Col(x, top, bottom)) {
        if (left < 0) left = x;
        right = x + 1;
      }
    return TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom)};
  }

 private:
  int64_t left_, top_, w_, h_;
  std::vector<uint32_t> rows_, cols_;
};

// The bounding rectangle of the differences in Area, row by row from both ends.
TRect BoundsOf(TBitmap* Bitmap1, TBitmap* Bitmap2, const TRect& Area, uint32_t Bpp) {
  int64_t left = Area.Right, top = Area.Bottom, right = Area.Left, bottom = Area.Top;
  bool any = false;
  for (int32_t y = Area.Top; y < Area.Bottom; ++y) {
    if (Area.Left >= Area.Right) break;
    const uint8_t* a = Bitmap1->ScanLine(y);
    const uint8_t* b = Bitmap2->ScanLine(y);
    const int64_t xa = FirstDiffUp(a, b, Area.Left, Area.Right, Bpp);
    if (xa >= Area.Right) continue;
    left = std::min(left, xa);
    const int64_t xb = LastDiffDown(a, b, xa, Area.Right, Bpp);
    right = std::max(right, xb + 1);
    if (!any) top = y;
    bottom = y + 1;
    any = true;
  }
  if (!any) return TRect{};
  return TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
               static_cast<int32_t>(bottom)};
}

}  // namespace

bool SameColor(std::span<const uint8_t> Row1, std::span<const uint8_t> Row2, int32_t X1, int32_t X2,
               TPixelFormat PixelFormat) {
  const uint32_t bpp = BitsPerPixel(PixelFormat);
  CheckInRow(Row1, X1, bpp);
  CheckInRow(Row2, X2, bpp);
  if (bpp >= 8)
    return std::memcmp(Row1.data() + static_cast<size_t>(X1) * (bpp / 8),
                       Row2.data() + static_cast<size_t>(X2) * (bpp / 8), bpp / 8) == 0;
  return PixelValue(Row1.data(), X1, bpp) == PixelValue(Row2.data(), X2, bpp);
}

int32_t FirstDiffColor(std::span<const uint8_t> Row1, std::span<const uint8_t> Row2, int32_t From,
                       int32_t To, TPixelFormat PixelFormat) {
  const uint32_t bpp = BitsPerPixel(PixelFormat);
  for (const auto& row : {Row1, Row2}) {
    CheckInRow(row, From, bpp);
    CheckInRow(row, To, bpp);
  }
  if (From <= To) {
    const int64_t x = FirstDiffUp(Row1.data(), Row2.data(), From, int64_t{To} + 1, bpp);
    return x <= To ? static_cast<int32_t>(x) : -1;
  }
  const int64_t x = LastDiffDown(Row1.data(), Row2.data(), To, int64_t{From} + 1, bpp);
  return x >= To ? static_cast<int32_t>(x) : -1;
}

TRect CompareBmp(TBitmap* Bitmap1, TBitmap* Bitmap2, const TRect& Area, TPixelFormat PixelFormat) {
  const uint32_t bpp = Prepare(Bitmap1, Bitmap2, Area, PixelFormat);
  return BoundsOf(Bitmap1, Bitmap2, Area, bpp);
}

TRectList CompareBmpMul(TBitmap* Bitmap1, TBitmap* Bitmap2, const TRect& Area,
                        TPixelFormat PixelFormat) {
  const uint32_t bpp = Prepare(Bitmap1, Bitmap2, Area, PixelFormat);
  TRectList out;
  if (Area.Left >= Area.Right || Area.Top >= Area.Bottom) return out;
  // The counts are needed only inside the first bounding rectangle.
  const TRect first = BoundsOf(Bitmap1, Bitmap2, Area, bpp);
  if (first == TRect{}) return out;
  // When no inner row or column of it is clean, it is the answer: a scan that stops at the
  // first difference of each row and column tells that without counting everything.
  bool can_cut = false;
  for (int32_t y = first.Top + 1; y <= first.Bottom - 2 && !can_cut; ++y) {
    can_cut = FirstDiffUp(Bitmap1->ScanLine(y), Bitmap2->ScanLine(y), first.Left, first.Right,
                          bpp) >= first.Right;
  }
  for (int32_t x = first.Left + 1; x <= first.Right - 2 && !can_cut; ++x) {
    int32_t y = first.Top;
    while (y < first.Bottom && Same(Bitmap1->ScanLine(y), Bitmap2->ScanLine(y), x, bpp)) ++y;
    can_cut = y == first.Bottom;
  }
  if (!can_cut) return TRectList{first};
  const DiffCounts counts(Bitmap1, Bitmap2, first, bpp);
  // Depth-first with an explicit stack: the lower (right) half waits under the upper (left).
  std::vector<TRect> stack{first};
  while (!stack.empty()) {
    const TRect b = stack.back();
    stack.pop_back();
    bool cut = false;
    for (int32_t y = b.Top + 1; y <= b.Bottom - 2 && !cut; ++y) {
      if (counts.Row(y, b.Left, b.Right)) continue;
      stack.push_back(counts.Bounds(TRect{b.Left, y + 1, b.Right, b.Bottom}));
      stack.push_back(counts.Bounds(TRect{b.Left, b.Top, b.Right, y}));
      cut = true;
    }
    for (int32_t x = b.Left + 1; x <= b.Right - 2 && !cut; ++x) {
      if (counts.Col(x, b.Top, b.Bottom)) continue;
      stack.push_back(counts.Bounds(TRect{x + 1, b.Top, b.Right, b.Bottom}));
      stack.push_back(counts.Bounds(TRect{b.Left, b.Top, x, b.Bottom}));
      cut = true;
    }
    if (!cut) out.push_back(b);
  }
  return out;
}

}  // namespace zuv::kelfunction
