// Value records of the GDI+ wrapper: single-precision points and rectangles and the integer
// rectangle. They are plain aggregates with the wrapper's field order, shared by the geometry
// conversions and the imaging code.
#pragma once

#include <cstdint>

namespace zuv::gdiplus {

struct TGPPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TGPPointF&, const TGPPointF&) = default;
};

struct TGPRectF {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
  friend bool operator==(const TGPRectF&, const TGPRectF&) = default;
};

struct TGPRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const TGPRect&, const TGPRect&) = default;
};

inline TGPPointF MakePoint(float X, float Y) { return TGPPointF{X, Y}; }
inline TGPRectF MakeRect(float X, float Y, float Width, float Height) {
  return TGPRectF{X, Y, Width, Height};
}
inline TGPRect MakeRect(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  return TGPRect{X, Y, Width, Height};
}

}  // namespace zuv::gdiplus
