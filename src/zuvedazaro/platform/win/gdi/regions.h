// Regions: sets of pixels kept as y-x banded rectangle lists (bands sorted by top, rectangles
// within a band by left, no overlaps, vertically touching bands with the same spans merged),
// so equal pixel sets have equal lists and EqualRgn and GetRegionData answer
// deterministically. Right and bottom edges are exclusive. On Linux the in-memory GDI keeps
// them (CombineRects is its algebra); on Windows the regions are the system's, with its own
// shapes for round rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::win {

inline constexpr int32_t RGN_AND = 1;
inline constexpr int32_t RGN_OR = 2;
inline constexpr int32_t RGN_XOR = 3;
inline constexpr int32_t RGN_DIFF = 4;
inline constexpr int32_t RGN_COPY = 5;

// Region kinds, as CombineRgn and GetRgnBox return them.
inline constexpr int32_t RGN_ERROR = 0;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;

struct RGNDATAHEADER {
  uint32_t dwSize = 32;
  uint32_t iType = 1;  // RDH_RECTANGLES
  uint32_t nCount = 0;
  uint32_t nRgnSize = 0;
  rtl::TRect rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

// The pixel set of a region in canonical banded form.
class Region : public HandleObject {
 public:
  std::vector<rtl::TRect> Rects;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION by the number of rectangles.
  int32_t Kind() const noexcept;
  rtl::TRect Box() const noexcept;
};

// The canonical list of Op (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF) applied to two canonical lists.
std::vector<rtl::TRect> CombineRects(const std::vector<rtl::TRect>& A,
                                     const std::vector<rtl::TRect>& B, int32_t Op);

// A region of the rectangle; swapped coordinates are put in order first, as Windows does, and
// a rectangle without area gives an empty region.
HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
HRGN CreateRectRgnIndirect(const rtl::TRect& R);
// The region of the pixels RoundRect paints for the same arguments (outline and inside);
// swapped coordinates are put in order. (On Windows the system's round region, which may
// leave out outline pixels on the right and bottom edges.)
HRGN CreateRoundRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width,
                        int32_t Height);
// Dest := Src1 Op Src2 (Src2 unused for RGN_COPY); the kind of the result, or RGN_ERROR for a
// handle that is not a region or an unknown Op (Dest unchanged).
int32_t CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int32_t Mode);
// Whether (X, Y) is in the region (right and bottom edges exclusive).
bool PtInRegion(HRGN Rgn, int32_t X, int32_t Y);
// The bounding box ((0, 0, 0, 0) for an empty region) and the region's kind, RGN_ERROR for a
// bad handle.
int32_t GetRgnBox(HRGN Rgn, rtl::TRect& Box);
// Whether both name regions of the same pixels; false for a bad handle.
bool EqualRgn(HRGN A, HRGN B);
// Moves the region; its kind, RGN_ERROR for a bad handle.
int32_t OffsetRgn(HRGN Rgn, int32_t DX, int32_t DY);
// GetRegionData: the bytes the region's RGNDATAHEADER plus rectangles take; with a buffer of
// at least that size it is filled too. 0 for a bad handle or a buffer too small.
uint32_t GetRegionData(HRGN Rgn, uint32_t Count, void* Data);
// The region's rectangles (empty for a bad handle).
std::vector<rtl::TRect> RegionRects(HRGN Rgn);

}  // namespace zuv::win
