// Regions on Windows are the system's (CreateRectRgn, CombineRgn, GetRegionData, ...): their
// shapes (a round rectangle's corners among them) and rectangle lists are the system's own.
#include <cstring>
#include <vector>

#include "zuvedazaro/platform/win/gdi/handles_win32.h"
#include "zuvedazaro/platform/win/gdi/regions.h"

namespace zuv::win {

using detail::Lib;
using detail::SysRgn;
using rtl::TRect;

// Wraps the system's region handle as one of this library's; CreateRectRgnIndirect comes through
// here too, so both register their handles the same way.
HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return detail::TrackHandle(hkRegion, Lib(::CreateRectRgn(Left, Top, Right, Bottom)));
}

HRGN CreateRectRgnIndirect(const TRect& R) {
  return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

HRGN CreateRoundRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width,
                        int32_t Height) {
  return detail::TrackHandle(
      hkRegion, Lib(::CreateRoundRectRgn(Left, Top, Right, Bottom, Width, Height)));
}

// Dest must already be a region, because the system overwrites its contents and creates no new
// handle. The result is the system's region kind, or RGN_ERROR.
int32_t CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int32_t Mode) {
  return ::CombineRgn(SysRgn(Dest), SysRgn(Src1), SysRgn(Src2), Mode);
}

bool PtInRegion(HRGN Rgn, int32_t X, int32_t Y) { return ::PtInRegion(SysRgn(Rgn), X, Y) != 0; }

int32_t GetRgnBox(HRGN Rgn, TRect& Box) {
  ::RECT r{};
  const int32_t kind = ::GetRgnBox(SysRgn(Rgn), &r);
  // Box is written only on success, so after RGN_ERROR the caller still has its old value.
  if (kind != RGN_ERROR) Box = TRect{r.left, r.top, r.right, r.bottom};
  return kind;
}

bool EqualRgn(HRGN A, HRGN B) { return ::EqualRgn(SysRgn(A), SysRgn(B)) == TRUE; }

int32_t OffsetRgn(HRGN Rgn, int32_t DX, int32_t DY) {
  return ::OffsetRgn(SysRgn(Rgn), DX, DY);
}

uint32_t GetRegionData(HRGN Rgn, uint32_t Count, void* Data) {
  return ::GetRegionData(SysRgn(Rgn), Count, static_cast<::RGNDATA*>(Data));
}

std::vector<TRect> RegionRects(HRGN Rgn) {
  const uint32_t size = GetRegionData(Rgn, 0, nullptr);
  // The first call, with no buffer, only asks for the byte count. A failure gives 0, which this
  // check also catches.
  if (size < sizeof(RGNDATAHEADER)) return {};
  std::vector<uint8_t> data(size);
  if (GetRegionData(Rgn, size, data.data()) == 0) return {};
  RGNDATAHEADER h;
  std::memcpy(&h, data.data(), sizeof h);
  std::vector<TRect> out(h.nCount);
  // The rectangles start dwSize bytes in: two of them after a 32-byte header make 32 + 2 * 16 = 64
  // bytes. The bytes are copied straight into TRect, so it must keep RECT's layout of four 32-bit
  // fields.
  if (h.nCount) std::memcpy(out.data(), data.data() + h.dwSize, h.nCount * sizeof(TRect));
  return out;
}

}  // namespace zuv::win
