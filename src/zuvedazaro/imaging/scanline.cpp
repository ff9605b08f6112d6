/*
 * Copies, combines, fills and compares bitmaps through their scan lines, at 3 bytes per pixel
 * (blue, green, red) or 1 bit per pixel with the leftmost pixel in the high bit; copies of other
 * formats and screen reads go through device contexts. Scan-line routines check the format with
 * Need before they touch a row, since their offsets depend on it. Block copies are then cut to
 * both bitmaps by Clip, rectangle fills by Intersection. ExtractBmpBit1 and FillBmpBit1 translate
 * between packed bits and a plane with one byte per pixel.
 */
#include "zuvedazaro/imaging/scanline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/geometry/rects.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/screen.h"

namespace zuv::kelfunction {
namespace {

using vcl::TPixelFormat;

// Throws before any pixel access, with the calling function's name in the message. The format must
// match exactly; nothing is converted.
void Need(TBitmap* B, TPixelFormat Format, const char* Fn) {
  if (!B) throw rtl::EInvalidGraphicOperation(std::string(Fn) + ": no bitmap");
  if (B->PixelFormat() != Format) {
    throw rtl::EInvalidGraphicOperation(std::string(Fn) + " needs " + vcl::PixelFormatName(Format) +
                                        " bitmaps, not " + vcl::PixelFormatName(B->PixelFormat()));
  }
}

// The clipped block of a copy, in 64 bits.
struct Block {
  // x, y is the corner in the destination and sx, sy the matching corner in the source. When
  // refused is set, w and h have not been cut to the bitmaps.
  int64_t x, y, sx, sy, w, h;
  bool refused;  // an origin at or beyond the far edge: nothing happens at all
  bool Empty() const { return refused || w <= 0 || h <= 0; }
};

Block Clip(TBitmap* Dest, int64_t X, int64_t Y, int64_t W, int64_t H, TBitmap* Src, int64_t SX,
           int64_t SY) {
  // A negative origin moves to 0, the other bitmap's origin moves along and the size shrinks, so
  // pixels stay paired. X = -2, SX = -5, W = 20 becomes SX = -3, W = 18, X = 0 here, and the
  // source step below makes it X = 3, W = 15, SX = 0.
  if (X < 0) SX -= X, W += X, X = 0;
  if (Y < 0) SY -= Y, H += Y, Y = 0;
  if (SX < 0) X -= SX, W += SX, SX = 0;
  if (SY < 0) Y -= SY, H += SY, SY = 0;
  Block b{X, Y, SX, SY, W, H, false};
  if (X >= Dest->Width() || Y >= Dest->Height() || SX >= Src->Width() || SY >= Src->Height()) {
    b.refused = true;
    return b;
  }
  // The far edges are cut last, when both origins are known to be inside: X = 90 in a destination
  // 100 wide leaves at most 10 columns. A negative W survives the minimum and is caught by Empty.
  b.w = std::min({Dest->Width() - X, W, Src->Width() - SX});
  b.h = std::min({Dest->Height() - Y, H, Src->Height() - SY});
  return b;
}

// Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
bool Bit(const uint8_t* Row, int64_t X) { return (Row[X >> 3] >> (7 - (X & 7))) & 1; }
void SetBit(uint8_t* Row, int64_t X, bool V) {
  // Pixel 10 gives the mask 0x20; the other seven pixels of the byte are kept.
  const auto m = static_cast<uint8_t>(0x80 >> (X & 7));
  Row[X >> 3] = static_cast<uint8_t>(V ? Row[X >> 3] | m : Row[X >> 3] & ~m);
}

// Clears the bits past Width in the last byte of every row, as a full plane write-back does.
void ClearPadding(TBitmap* B) {
  const int32_t w = B->Width();
  if (w % 8 == 0) return;
  // The shift leaves the used high bits: for a width of 19, w % 8 is 3 and the mask is 0xE0.
  const auto keep = static_cast<uint8_t>(0xFF << (8 - w % 8));
  for (int32_t y = 0; y < B->Height(); ++y) B->ScanLine(y)[w / 8] &= keep;
}

// Sets bits [From, To) of a 1-bit row to V, whole bytes at once in the middle.
void FillBits(uint8_t* Row, int64_t From, int64_t To, bool V) {
  while (From < To && (From & 7)) SetBit(Row, From++, V);
  // From is on a byte boundary here, or the range is already used up. For [3, 21) bits 3 to 7 were
  // set singly, one memset covers 8 to 15, and the last loop sets 16 to 20.
  if (From + 8 <= To) {
    const int64_t bytes = (To - From) / 8;
    std::memset(Row + From / 8, V ? 0xFF : 0x00, static_cast<size_t>(bytes));
    From += bytes * 8;
  }
  while (From < To) SetBit(Row, From++, V);
}

// A row of Count pixels of one colour, to be copied over rows.
std::vector<uint8_t> ColourRow(TColor Color, int64_t Count) {
  // ColorToRGB replaces system colour constants by real colours, which the byte split below needs.
  const TColor c = vcl::ColorToRGB(Color);
  std::vector<uint8_t> row(static_cast<size_t>(Count) * 3);
  for (int64_t i = 0; i < Count; ++i) {
    // A TColor has red in its low byte while a 24-bit pixel starts with blue, so the order is
    // reversed: 0x0000FF becomes 0, 0, 255.
    row[3 * i] = static_cast<uint8_t>((c >> 16) & 0xFF);
    row[3 * i + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
    row[3 * i + 2] = static_cast<uint8_t>(c & 0xFF);
  }
  return row;
}

// A bitmap of Format and the given size whose pixels are left as allocated (all bytes 0), for
// operations that write every row themselves.
std::unique_ptr<TBitmap> RawBitmap(int32_t W, int32_t H, uint16_t Bpp) {
  auto b = std::make_unique<TBitmap>();
  // The bitmap takes over the handle of the new surface, so the caller has only the returned
  // object to look after.
  b->SetHandle(win::AddBitmapHandle(std::make_shared<win::Dib>(W, H, Bpp)));
  return b;
}

// Releases a screen context on every path.
class ScreenDc {
 public:
  ScreenDc() : dc_(win::GetDC(0)) {}
  ~ScreenDc() { win::ReleaseDC(0, dc_); }
  // A copy would release the same context a second time.
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  win::HDC Get() const { return dc_; }

 private:
  win::HDC dc_;
};

const std::array<std::array<uint8_t, 8>, 256>& ExpandTable() {
  // Built once, on the first call. Entry b lists its bits as bytes 0 or 1, leftmost pixel first:
  // 0xA0 gives 1, 0, 1, 0, 0, 0, 0, 0.
  static const auto table = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k) t[b][k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
    return t;
  }();
  return table;
}

}  // namespace

void BmpBitBlt24(TBitmap* Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TBitmap* Src,
                 int32_t SrcX, int32_t SrcY) {
  Need(Dest, vcl::pf24bit, "BmpBitBlt24");
  Need(Src, vcl::pf24bit, "BmpBitBlt24");
  const Block b = Clip(Dest, X, Y, Width, Height, Src, SrcX, SrcY);
  if (b.Empty()) return;
  for (int64_t i = 0; i < b.h; ++i) {
    // Each row is looked up with ScanLine, so the order of rows in memory does not matter. memmove
    // is used because the two runs may overlap when Dest and Src are the same bitmap.
    std::memmove(Dest->ScanLine(static_cast<int32_t>(b.y + i)) + b.x * 3,
                 Src->ScanLine(static_cast<int32_t>(b.sy + i)) + b.sx * 3,
                 static_cast<size_t>(b.w) * 3);
  }
}

void BmpBitBlt1(TBitmap* Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, TBitmap* Src,
                int32_t SrcX, int32_t SrcY, uint32_t Rop) {
  Need(Dest, vcl::pf1bit, "BmpBitBlt1");
  Need(Src, vcl::pf1bit, "BmpBitBlt1");
  const Block b = Clip(Dest, X, Y, Width, Height, Src, SrcX, SrcY);
  // A refused block leaves Dest wholly untouched, whereas one that is merely empty still goes on
  // to ClearPadding.
  if (b.refused) return;
  if (b.w > 0 && b.h > 0) {
    // The source block as it was, before any change (Dest may be Src).
    std::vector<uint8_t> source(static_cast<size_t>(b.w * b.h));
    for (int64_t i = 0; i < b.h; ++i) {
      const uint8_t* row = Src->ScanLine(static_cast<int32_t>(b.sy + i));
      // One byte per pixel, 0 or 1, in rows of b.w entries, so the second pass can index it
      // without bit arithmetic.
      for (int64_t j = 0; j < b.w; ++j) source[i * b.w + j] = Bit(row, b.sx + j);
    }
    for (int64_t i = 0; i < b.h; ++i) {
      uint8_t* row = Dest->ScanLine(static_cast<int32_t>(b.y + i));
      const uint8_t* s = &source[i * b.w];
      for (int64_t j = 0; j < b.w; ++j) {
        const bool d = Bit(row, b.x + j);
        bool v;
        switch (Rop) {
          case win::SRCPAINT:
            v = d || s[j];
            break;
          case win::SRCAND:
            v = d && s[j];
            break;
          case win::SRCINVERT:
            // Both sides are bool, so unequal means exclusive or: two set pixels give a clear one.
            v = d != (s[j] != 0);
            break;
          // SRCCOPY and every Rop not listed above copy the source.
          default:
            v = s[j] != 0;
            break;
        }
        SetBit(row, b.x + j, v);
      }
    }
  }
  ClearPadding(Dest);
}

void TransparentBltBmp24(TBitmap* Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                         TBitmap* Src, int32_t SrcX, int32_t SrcY, TBitmap* Mask) {
  Need(Dest, vcl::pf24bit, "TransparentBltBmp24");
  Need(Src, vcl::pf24bit, "TransparentBltBmp24");
  Need(Mask, vcl::pf1bit, "TransparentBltBmp24");
  const Block b = Clip(Dest, X, Y, Width, Height, Src, SrcX, SrcY);
  if (b.Empty()) return;
  for (int64_t i = 0; i < b.h; ++i) {
    const int64_t my = b.sy + i;
    // The mask is addressed in source coordinates. A row below its bottom edge gives null, and the
    // whole row is then skipped.
    const uint8_t* mask = my < Mask->Height() ? Mask->ScanLine(static_cast<int32_t>(my)) : nullptr;
    uint8_t* d = Dest->ScanLine(static_cast<int32_t>(b.y + i));
    const uint8_t* s = Src->ScanLine(static_cast<int32_t>(b.sy + i));
    for (int64_t j = 0; j < b.w; ++j) {
      const int64_t mx = b.sx + j;
      // A set mask bit means transparent. Columns beyond the mask's width count as transparent
      // too, so a mask smaller than Src limits what is drawn.
      if (!mask || mx >= Mask->Width() || Bit(mask, mx)) continue;
      std::memcpy(d + (b.x + j) * 3, s + mx * 3, 3);
    }
  }
}

std::unique_ptr<TBitmap> ScanLineCopyBmpBit24(TBitmap* Src) {
  Need(Src, vcl::pf24bit, "ScanLineCopyBmpBit24");
  auto out = RawBitmap(Src->Width(), Src->Height(), 24);
  // Only the pixel bytes are copied; the alignment bytes at the end of a row stay 0 as allocated.
  const size_t bytes = static_cast<size_t>(Src->Width()) * 3;
  for (int32_t y = 0; y < Src->Height() && bytes > 0; ++y)
    std::memcpy(out->ScanLine(y), Src->ScanLine(y), bytes);
  return out;
}

std::unique_ptr<TBitmap> ScanLineCopyBmpBit1(TBitmap* Src) {
  Need(Src, vcl::pf1bit, "ScanLineCopyBmpBit1");
  auto out = RawBitmap(Src->Width(), Src->Height(), 1);
  // Rounded up to whole bytes: 10 pixels take 2. The unused bits of the last byte are copied
  // along.
  const size_t bytes = (static_cast<size_t>(Src->Width()) + 7) / 8;
  for (int32_t y = 0; y < Src->Height() && bytes > 0; ++y)
    std::memcpy(out->ScanLine(y), Src->ScanLine(y), bytes);
  return out;
}

std::unique_ptr<TBitmap> MakeBitmapCopy(TBitmap* Src) {
  auto out = std::make_unique<TBitmap>();
  // Without a source the result is an empty bitmap, not null, so callers can use it unchecked.
  if (!Src) return out;
  // pfCustom cannot be requested as a format, so such a source is copied into a device bitmap. The
  // format is set before the size so that the pixels are allocated in it.
  out->SetPixelFormat(Src->PixelFormat() == vcl::pfCustom ? vcl::pfDevice : Src->PixelFormat());
  out->SetWidth(Src->Width());
  out->SetHeight(Src->Height());
  out->Bits()->SetPalette(Src->Bits()->Palette());  // same palette: the copy is byte for byte
  win::BitBlt(out->Canvas()->Handle(), 0, 0, Src->Width(), Src->Height(), Src->Canvas()->Handle(),
              0, 0, win::SRCCOPY);
  return out;
}

std::unique_ptr<TBitmap> CopyBitmapMask(win::HBITMAP BitmapHandle, int32_t Width, int32_t Height) {
  auto out = std::make_unique<TBitmap>();
  out->SetPixelFormat(vcl::pf1bit);
  out->SetWidth(Width);
  out->SetHeight(Height);
  const win::HDC dc = win::CreateCompatibleDC(0);
  // BitmapHandle is only selected for the copy and stays the caller's; it must not be selected
  // into another context at the time.
  const win::HGDIOBJ old = win::SelectObject(dc, BitmapHandle);
  win::BitBlt(out->Canvas()->Handle(), 0, 0, Width, Height, dc, 0, 0, win::SRCCOPY);
  // Puts the context's own bitmap back before the context is deleted, which releases the caller's
  // handle from it.
  if (old) win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return out;
}

void ExtractBmpBit1(TBitmap* Bitmap, TDynamicByteArray2& Plane) {
  Need(Bitmap, vcl::pf1bit, "ExtractBmpBit1");
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  // The plane only grows. Rows and columns beyond the bitmap's size keep their old contents, so
  // one plane can serve bitmaps of different sizes.
  if (Plane.size() < static_cast<size_t>(h)) Plane.resize(static_cast<size_t>(h));
  const auto& table = ExpandTable();
  for (int32_t y = 0; y < h; ++y) {
    TDynamicByteArray& row = Plane[y];
    if (row.size() < static_cast<size_t>(w)) row.resize(static_cast<size_t>(w));
    const uint8_t* bits = Bitmap->ScanLine(y);
    const int32_t whole = w / 8;
    // Whole bytes are expanded eight pixels at a time from the table; the loop after it handles
    // the rest. With w = 20, two bytes are copied and pixels 16 to 19 are read singly.
    for (int32_t b = 0; b < whole; ++b) std::memcpy(&row[8 * b], table[bits[b]].data(), 8);
    for (int32_t x = whole * 8; x < w; ++x) row[x] = Bit(bits, x);
  }
}

void FillBmpBit1(TBitmap* Bitmap, const TDynamicByteArray2& Plane) {
  Need(Bitmap, vcl::pf1bit, "FillBmpBit1");
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  // All sizes are checked before the first write, so a plane that is too small leaves the bitmap
  // unchanged.
  if (Plane.size() < static_cast<size_t>(h)) throw rtl::ERangeError(rtl::SRangeError);
  for (int32_t y = 0; y < h; ++y)
    if (Plane[y].size() < static_cast<size_t>(w)) throw rtl::ERangeError(rtl::SRangeError);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* bits = Bitmap->ScanLine(y);
    const uint8_t* p = Plane[y].data();
    for (int32_t b = 0; b < (w + 7) / 8; ++b) {
      uint32_t sum = 0;
      // Entries must be 0 or 1: 1, 0, 1 gives 128 + 32 = 160, but a 2 at k = 1 would add 128 and
      // set pixel 0 instead. Stopping at w keeps the padding bits 0 and avoids reading past the
      // row.
      for (int32_t k = 0; k < 8 && 8 * b + k < w; ++k)
        sum += static_cast<uint32_t>(p[8 * b + k]) << (7 - k);
      bits[b] = static_cast<uint8_t>(sum);
    }
  }
}

void ScanLineFillBmpBit1(TBitmap* Bitmap, bool Value) {
  Need(Bitmap, vcl::pf1bit, "ScanLineFillBmpBit1");
  // Whole bytes are written, so the padding bits in the last byte take Value as well.
  const size_t bytes = (static_cast<size_t>(Bitmap->Width()) + 7) / 8;
  for (int32_t y = 0; y < Bitmap->Height() && bytes > 0; ++y)
    std::memset(Bitmap->ScanLine(y), Value ? 0xFF : 0, bytes);
}

void ScanLineFillBmpBit1(TBitmap* Bitmap, const TRect& Rect, bool Value) {
  Need(Bitmap, vcl::pf1bit, "ScanLineFillBmpBit1");
  // Cut to the bitmap, because FillBits does no range checks of its own. Right and Bottom are
  // exclusive.
  const TRect r = Intersection(Rect, TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
  for (int32_t y = r.Top; y < r.Bottom; ++y) FillBits(Bitmap->ScanLine(y), r.Left, r.Right, Value);
  ClearPadding(Bitmap);
}

void ScanLineFillBmpBit24(TBitmap* Bitmap, TColor Color) {
  // Checked here as well as in the overload, because Bitmap is dereferenced to build the
  // rectangle.
  Need(Bitmap, vcl::pf24bit, "ScanLineFillBmpBit24");
  ScanLineFillBmpBit24(Bitmap, TRect{0, 0, Bitmap->Width(), Bitmap->Height()}, Color);
}

void ScanLineFillBmpBit24(TBitmap* Bitmap, const TRect& Rect, TColor Color) {
  Need(Bitmap, vcl::pf24bit, "ScanLineFillBmpBit24");
  const TRect r = Intersection(Rect, TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
  // Must come before ColourRow, where a negative count would turn into a huge size.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  const std::vector<uint8_t> row = ColourRow(Color, r.Right - r.Left);
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    std::memcpy(Bitmap->ScanLine(y) + static_cast<size_t>(r.Left) * 3, row.data(), row.size());
}

void CopyBitmap(TBitmap* Bitmap, win::HBITMAP BitmapHandle) {
  TBitmap temp;  // owns the handle from here on, and deletes it on every path
  temp.SetHandle(BitmapHandle);
  // Only the size is taken from temp; Draw converts the pixels to the format Bitmap already has.
  Bitmap->SetWidth(temp.Width());
  Bitmap->SetHeight(temp.Height());
  Bitmap->Canvas()->Draw(0, 0, &temp);
}

bool SameRGBTriple(const tagRGBTRIPLE& A, const tagRGBTRIPLE& B) {
  return A.rgbtBlue == B.rgbtBlue && A.rgbtGreen == B.rgbtGreen && A.rgbtRed == B.rgbtRed;
}

bool SameBitmap24(TBitmap* A, TBitmap* B) {
  // Sizes are compared before formats: different sizes answer false and two empty bitmaps of equal
  // size answer true in any format. Only after that does another format than pf24bit raise.
  // Neither pointer may be null.
  if (A->Width() != B->Width() || A->Height() != B->Height()) return false;
  if (A->Width() == 0 || A->Height() == 0) return true;
  Need(A, vcl::pf24bit, "SameBitmap24");
  Need(B, vcl::pf24bit, "SameBitmap24");
  // Leaves the alignment bytes at the end of each row out of the comparison, since they are not
  // pixels.
  const size_t bytes = static_cast<size_t>(A->Width()) * 3;
  for (int32_t y = 0; y < A->Height(); ++y)
    if (std::memcmp(A->ScanLine(y), B->ScanLine(y), bytes) != 0) return false;
  return true;
}

TColor GetBmpDefTransparentColor(TBitmap* Bitmap) {
  // The bottom left pixel, which is the VCL's convention for a bitmap's default transparent
  // colour.
  return Bitmap->Canvas()->Pixels(0, Bitmap->Height() - 1);
}

TColor GetBmpDefTransparentColor(const rtl::AnsiString& FileName) {
  TBitmap temp;
  temp.LoadFromFile(FileName);
  return GetBmpDefTransparentColor(&temp);
}

TColor GetBmpDefTransparentColor(rtl::TStream* Stream) {
  TBitmap temp;
  temp.LoadFromStream(Stream);
  return GetBmpDefTransparentColor(&temp);
}

void SaveScreenToBitmap(TBitmap* Bitmap) {
  // These metrics give the size of the primary monitor only; other monitors need the overload with
  // a rectangle.
  SaveScreenToBitmap(Bitmap, TRect{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN),
                                   win::GetSystemMetrics(win::SM_CYSCREEN)});
}

void SaveScreenToBitmap(TBitmap* Bitmap, const TRect& Rect) {
  // Taken in 64 bits and then clamped, so an inverted rectangle gives size 0 and a span too large
  // for 32 bits gives INT32_MAX instead of wrapping.
  const int64_t w = int64_t{Rect.Right} - Rect.Left, h = int64_t{Rect.Bottom} - Rect.Top;
  Bitmap->SetWidth(static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX)));
  Bitmap->SetHeight(static_cast<int32_t>(std::clamp<int64_t>(h, 0, INT32_MAX)));
  const ScreenDc screen;
  // Rect's corner is the source origin in screen coordinates, so it can be negative for a monitor
  // left of or above the primary one.
  win::BitBlt(Bitmap->Canvas()->Handle(), 0, 0, Bitmap->Width(), Bitmap->Height(), screen.Get(),
              Rect.Left, Rect.Top, win::SRCCOPY);
}

TColor GetPixelScreen(int32_t X, int32_t Y) {
  const ScreenDc screen;
  // A COLORREF has the same byte order as a TColor, red lowest, so a cast is enough. For a point
  // that cannot be read, GetPixel answers CLR_INVALID, which is passed on without a check.
  return static_cast<TColor>(win::GetPixel(screen.Get(), X, Y));
}

TColor GetCurColor() {
  rtl::TPoint p;
  // The cursor position is in screen coordinates, as GetPixelScreen expects.
  win::GetCursorPos(&p);
  return GetPixelScreen(p.X, p.Y);
}

}  // namespace zuv::kelfunction
