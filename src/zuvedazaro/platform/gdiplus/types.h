// Value records of the GDI+ wrapper: single-precision points and rectangles and the integer
// rectangle. They are plain aggregates with the wrapper's field order, shared by the geometry
// conversions and the imaging code. Also the wrapper's status codes, pixel-format codes, lock
// modes and units, with the values of the Windows headers.
#pragma once

#include <cstdint>

namespace zuv::gdiplus {

// The result of every operation; 0 (Ok) is success.
enum TStatus : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};
using Status = TStatus;

// Pixel-format codes.
inline constexpr int32_t PixelFormat1bppIndexed = 0x00030101;
inline constexpr int32_t PixelFormat4bppIndexed = 0x00030402;
inline constexpr int32_t PixelFormat8bppIndexed = 0x00030803;
inline constexpr int32_t PixelFormat16bppRGB555 = 0x00021005;
inline constexpr int32_t PixelFormat16bppRGB565 = 0x00021006;
inline constexpr int32_t PixelFormat24bppRGB = 0x00021808;
inline constexpr int32_t PixelFormat32bppRGB = 0x00022009;
inline constexpr int32_t PixelFormat32bppARGB = 0x0026200A;
inline constexpr int32_t PixelFormat32bppPARGB = 0x000E200B;

// Lock modes of LockBits.
inline constexpr uint32_t ImageLockModeRead = 1;
inline constexpr uint32_t ImageLockModeWrite = 2;

// Units.
inline constexpr int32_t UnitWorld = 0;
inline constexpr int32_t UnitDisplay = 1;
inline constexpr int32_t UnitPixel = 2;
inline constexpr int32_t UnitPoint = 3;

// Font styles (bits).
inline constexpr int32_t FontStyleRegular = 0;
inline constexpr int32_t FontStyleBold = 1;
inline constexpr int32_t FontStyleItalic = 2;
inline constexpr int32_t FontStyleUnderline = 4;
inline constexpr int32_t FontStyleStrikeout = 8;

// Colour-matrix flags and adjust types.
inline constexpr int32_t ColorMatrixFlagsDefault = 0;
inline constexpr int32_t ColorAdjustTypeDefault = 0;
inline constexpr int32_t ColorAdjustTypeBitmap = 1;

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
