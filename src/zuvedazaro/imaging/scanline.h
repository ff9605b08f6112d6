// Scanline bitmap operations of unit kelfunction: block copies between 24-bit bitmaps and
// between 1-bit bitmaps with raster operations, a masked 24-bit copy, whole and rectangle fills,
// 1-bit bitmaps expanded to a byte per pixel and packed back, exact copies, a 24-bit equality
// test, the default transparent colour, and screen capture.
//
// The 24-bit operations need pf24bit bitmaps and the 1-bit ones pf1bit (the mask too); another
// format raises EInvalidGraphicOperation naming it, before any pixel is touched. The three
// block copies clip as BitBlt does: a negative origin shifts the block (X < 0 moves SrcX by -X
// and shrinks Width by -X; likewise Y, SrcX, SrcY), then nothing happens when an origin lies at
// or beyond the far edge of its bitmap, and the block is cut to the room left in both.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"

namespace zuv::kelfunction {

using rtl::TColor;
using vcl::TBitmap;
using win::tagRGBTRIPLE;

// Copies a Width x Height block of Src at (SrcX, SrcY) to Dest at (X, Y), one overlap-safe
// move per row, rows from the top of the block down (so with Dest = Src the rows follow that
// order).
void BmpBitBlt24(TBitmap* Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TBitmap* Src,
                 int32_t SrcX, int32_t SrcY);
// Combines a block of Src into Dest by Rop (SRCCOPY, SRCPAINT, SRCAND, SRCINVERT; any other
// value copies), with Src's pixels as they were before the call. As the byte-plane form it
// stands for, it also clears the bits past Width in the last byte of every row of Dest
// whenever the block is not refused outright by its origins. Costs the block (plus one byte per
// row when Width is not a multiple of 8), not the bitmap.
void BmpBitBlt1(TBitmap* Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TBitmap* Src,
                int32_t SrcX, int32_t SrcY, uint32_t Rop);
// Copies the pixels of the block whose Mask pixel (laid over Src) is 0; mask pixels outside
// Mask count as 1, so they leave the destination alone. The mask takes no part in clipping.
void TransparentBltBmp24(TBitmap* Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                         TBitmap* Src, int32_t SrcX, int32_t SrcY, TBitmap* Mask);

// New bitmaps of Src's size whose rows are byte copies of Src's (Width x 3, ceil(Width / 8)).
std::unique_ptr<TBitmap> ScanLineCopyBmpBit24(TBitmap* Src);
std::unique_ptr<TBitmap> ScanLineCopyBmpBit1(TBitmap* Src);
// A new bitmap of Src's format (and palette) and size, filled by a SRCCOPY BitBlt from Src's
// canvas: a byte-exact copy.
std::unique_ptr<TBitmap> MakeBitmapCopy(TBitmap* Src);
// A new pf1bit Width x Height bitmap of the top-left pixels of BitmapHandle: pixels of the
// memory context's background colour (white) become 1, all others 0. The handle stays the
// caller's.
std::unique_ptr<TBitmap> CopyBitmapMask(win::HBITMAP BitmapHandle, int32_t Width, int32_t Height);

// Plane[y][x] := 1 when the pixel's bit is set, else 0, for every row and x < Width. Rows and
// columns the plane lacks are added (it never shrinks).
void ExtractBmpBit1(TBitmap* Bitmap, TDynamicByteArray2& Plane);
// Rewrites every byte of every row from Plane: byte b of a row is the sum of Plane[y][8b + k]
// shl (7 - k) for 8b + k < Width, kept to 8 bits (bits past Width become 0). A plane with fewer
// than Height rows or a row shorter than Width raises ERangeError before anything is written.
void FillBmpBit1(TBitmap* Bitmap, const TDynamicByteArray2& Plane);

// Every byte of every row (padding bits too) becomes 0xFF or 0x00.
void ScanLineFillBmpBit1(TBitmap* Bitmap, bool Value);
// The pixels of Rect clipped to the bitmap become 1 or 0; as the plane form it stands for, the
// bits past Width in every row's last byte are cleared too. Costs the rectangle (plus one byte
// per row when Width is not a multiple of 8).
void ScanLineFillBmpBit1(TBitmap* Bitmap, const TRect& Rect, bool Value);
// Every pixel, or those of Rect clipped to the bitmap, become Color (ColorToRGB first).
void ScanLineFillBmpBit24(TBitmap* Bitmap, TColor Color);
void ScanLineFillBmpBit24(TBitmap* Bitmap, const TRect& Rect, TColor Color);

// Makes Bitmap the size of the bitmap behind BitmapHandle and draws it at (0, 0). Takes the
// handle over: it is deleted on every path, and the caller must not use it afterwards.
void CopyBitmap(TBitmap* Bitmap, win::HBITMAP BitmapHandle);

bool SameRGBTriple(const tagRGBTRIPLE& A, const tagRGBTRIPLE& B);
// Same Width and Height (false without reading pixels otherwise; two bitmaps without pixels
// are the same) and every pixel's three bytes equal; both must be pf24bit to be read.
bool SameBitmap24(TBitmap* A, TBitmap* B);
// The colour of the bottom-left pixel (CLR_INVALID, -1, for an empty bitmap).
TColor GetBmpDefTransparentColor(TBitmap* Bitmap);
// The same of a BMP file or of a BMP at the stream's position: EFOpenError for a missing file,
// EInvalidGraphic for bad data; the temporary bitmap is freed on every path.
TColor GetBmpDefTransparentColor(const rtl::AnsiString& FileName);
TColor GetBmpDefTransparentColor(rtl::TStream* Stream);

// Sizes Bitmap to the screen (or to Rect's width and height, negative ones 0) and copies the
// screen from (0, 0) (or Rect's top-left) with SRCCOPY; screen pixels outside read as black.
// The bitmap keeps its pixel format.
void SaveScreenToBitmap(TBitmap* Bitmap);
void SaveScreenToBitmap(TBitmap* Bitmap, const TRect& Rect);
// The screen pixel, or CLR_INVALID (0xFFFFFFFF as a TColor) when it cannot be read.
TColor GetPixelScreen(int32_t X, int32_t Y);
// GetPixelScreen at the mouse cursor.
TColor GetCurColor();

}  // namespace zuv::kelfunction
