/*
 * Reads and writes icon and cursor files and converts their directories to and from the group form
 * used in resources. DecodeIconFile checks the directory, validates each image in turn, remembers
 * the one nearest the system's icon size and builds an IconObject from it. PNG images are measured
 * from their header at first, and only the chosen one is decoded. EncodeIconFile goes the other
 * way and writes a single image. Offsets and sizes from the input are checked before they are
 * used, and bad data is reported by exceptions, except in the two Parse functions, which return
 * false.
 */
#include "zuvedazaro/platform/win/gdi/iconfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::win {

// Head may be just the beginning of the file; FileSize is the whole length, against which the
// images' extents are checked. Dir can be partly filled when the result is false, so it is usable
// only after true.
bool ParseIconDirectory(std::string_view Head, uint64_t FileSize, TIconDirectory& Dir) {
  if (Head.size() < kIconDirHeader || Head.size() > FileSize) return false;
  const uint16_t count = GetLE16(Head.data() + 4);
  if (count == 0 || count > kMaxIconImages) return false;
  // Two images need 6 + 2 * 16 = 38 bytes. Once Head is known to hold them all, the loop reads
  // entries without further length checks.
  const size_t need = kIconDirHeader + size_t{count} * kIconDirEntrySize;
  if (Head.size() < need) return false;
  Dir = TIconDirectory{};
  Dir.Type = GetLE16(Head.data() + 2);
  for (uint16_t i = 0; i < count; ++i) {
    const char* e = Head.data() + kIconDirHeader + i * kIconDirEntrySize;
    TIconDirEntry d;
    d.bWidth = static_cast<uint8_t>(e[0]);
    d.bHeight = static_cast<uint8_t>(e[1]);
    d.bColorCount = static_cast<uint8_t>(e[2]);
    d.bReserved = static_cast<uint8_t>(e[3]);
    d.wPlanes = GetLE16(e + 4);
    d.wBitCount = GetLE16(e + 6);
    d.dwBytesInRes = GetLE32(e + 8);
    d.dwImageOffset = GetLE32(e + 12);
    // The sum is made in 64 bits: an offset of 0xFFFFFFF0 with 0x20 bytes would wrap to 0x10 in 32
    // bits and pass.
    if (d.dwBytesInRes == 0 || uint64_t{d.dwImageOffset} + d.dwBytesInRes > FileSize) return false;
    Dir.Entries.push_back(d);
  }
  return true;
}

std::string MakeIconGroup(const TIconDirectory& Dir, uint16_t First) {
  std::string g;
  AppendLE16(g, 0);
  AppendLE16(g, 1);
  AppendLE16(g, static_cast<uint16_t>(Dir.Entries.size()));
  for (size_t i = 0; i < Dir.Entries.size(); ++i) {
    const TIconDirEntry& d = Dir.Entries[i];
    g += static_cast<char>(d.bWidth);
    g += static_cast<char>(d.bHeight);
    g += static_cast<char>(d.bColorCount);
    g += static_cast<char>(d.bReserved);
    AppendLE16(g, d.wPlanes);
    AppendLE16(g, d.wBitCount);
    AppendLE32(g, d.dwBytesInRes);
    // The group entry ends in a 16-bit resource number where the file has a 32-bit offset, so it
    // takes 14 bytes instead of 16. With First = 5, three images are numbered 5, 6 and 7.
    AppendLE16(g, static_cast<uint16_t>(First + i));
  }
  return g;
}

bool ParseIconGroup(std::string_view Group, std::vector<uint16_t>& Numbers) {
  if (Group.size() < kIconDirHeader || Group.size() > kMaxGroupBytes) return false;
  const uint16_t count = GetLE16(Group.data() + 4);
  if (count == 0 || count > kMaxIconImages ||
      Group.size() < kIconDirHeader + size_t{count} * kGroupEntrySize) {
    return false;
  }
  // Cleared only after the checks, so a refused group leaves the caller's list as it was.
  Numbers.clear();
  for (uint16_t i = 0; i < count; ++i) {
    // The number sits at byte 12 of its entry; for the second image that is 6 + 14 + 12 = 32.
    Numbers.push_back(GetLE16(Group.data() + kIconDirHeader + i * kGroupEntrySize + 12));
  }
  return true;
}

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Does not return, so the checks that call it need no return of their own and the code after them
// may rely on the condition.
[[noreturn]] void Invalid(const std::string& Why) {
  throw rtl::EInvalidGraphic("Icon image is not valid: " + Why);
}

uint32_t GetBE32(const char* P) {
  const auto* u = reinterpret_cast<const uint8_t*>(P);
  // PNG stores numbers with the high byte first: 00 00 01 00 is 256. The bytes are read as
  // unsigned so that values from 0x80 up are not sign-extended.
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

bool IsPng(std::string_view Data) {
  return Data.size() >= 8 && std::memcmp(Data.data(), kPngSignature, 8) == 0;
}

// Size and bits per pixel from the PNG's IHDR chunk, which must come first.
TIconImage ReadPngImage(std::string_view Data) {
  // 29 bytes cover the signature (8), the chunk's length and type (8) and the 13 bytes of IHDR
  // data, so the fixed offsets up to 25 below are in range.
  if (Data.size() < 8 + 8 + 13 || GetBE32(Data.data() + 8) != 13 ||
      std::memcmp(Data.data() + 12, "IHDR", 4) != 0) {
    Invalid("PNG image without its header");
  }
  TIconImage img;
  const uint32_t w = GetBE32(Data.data() + 16), h = GetBE32(Data.data() + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) Invalid("PNG image size");
  // Checked on the declared size, before any pixel memory is asked for. The product is 64-bit
  // because two 31-bit sides overflow 32 bits.
  if (uint64_t{w} * h > MaxImagePixels()) {
    throw rtl::EOutOfMemory("Out of memory: the icon has more pixels than allowed");
  }
  const uint8_t depth = static_cast<uint8_t>(Data[24]), colour = static_cast<uint8_t>(Data[25]);
  int channels = 0;
  switch (colour) {
    case 0:
    case 3:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      Invalid("PNG colour type");
  }
  img.Width = static_cast<int32_t>(w);
  img.Height = static_cast<int32_t>(h);
  // Depth counts bits per channel, so 8-bit RGBA gives 8 * 4 = 32. Palette images have one
  // channel, the index.
  img.BitCount = static_cast<uint16_t>(depth * channels);
  img.Png = true;
  img.Data.assign(Data);
  return img;
}

struct DibImage {
  TIconImage Info;
  std::shared_ptr<Dib> Color, Mask;
};

// A DIB image: BITMAPINFOHEADER (biHeight = 2H), palette, colour rows and AND rows, all
// checked against the image's extent before they are read.
DibImage ReadDibImage(std::string_view Data) {
  if (Data.size() < 40) Invalid("image header cut short");
  const char* p = Data.data();
  const uint32_t header = GetLE32(p);
  const int32_t w = static_cast<int32_t>(GetLE32(p + 4));
  const int32_t h2 = static_cast<int32_t>(GetLE32(p + 8));
  const uint16_t planes = GetLE16(p + 12), bpp = GetLE16(p + 14);
  const uint32_t compression = GetLE32(p + 16), used = GetLE32(p + 32);
  if (header < 40 || header > Data.size()) Invalid("image header size");
  // The stored height covers the colour rows and the mask rows together, so it must be even.
  // Negative heights, which mean top-down rows, are refused.
  if (w <= 0 || h2 <= 0 || h2 % 2 != 0) Invalid("image size");
  if (planes != 1 || compression != 0) Invalid("image format");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) Invalid("bit count");
  const int32_t h = h2 / 2;
  if (uint64_t(w) * uint64_t(h) > MaxImagePixels()) {
    throw rtl::EOutOfMemory("Out of memory: the icon has more pixels than allowed");
  }
  uint64_t colours = 0;
  if (bpp <= 8) colours = used == 0 ? (uint64_t{1} << bpp) : used;
  if (colours > 256) Invalid("palette size");
  const uint64_t xor_bytes = uint64_t(DibStride(w, bpp)) * uint64_t(h);
  const uint64_t and_bytes = uint64_t(DibStride(w, 1)) * uint64_t(h);
  // A 32 x 32 image with 16 colours has its colour rows at 40 + 64 = 104, takes 512 bytes for
  // them, and so has its mask at 616 and ends at 744.
  const uint64_t xor_at = uint64_t{header} + colours * 4;
  const uint64_t and_at = xor_at + xor_bytes;
  if (and_at > Data.size()) Invalid("colour bits cut short");
  // Only a 32-bit image may lack its mask rows, since its alpha can say which pixels are
  // transparent.
  const bool has_mask = and_at + and_bytes <= Data.size();
  if (!has_mask && bpp != 32) Invalid("mask cut short");

  // The colour rows are stored as a DIB stores them (bottom-up, padded to 4 bytes).
  std::vector<RGBQUAD> palette;
  for (uint64_t i = 0; i < colours; ++i) {
    const char* q = p + header + 4 * i;
    palette.push_back(RGBQUAD{static_cast<uint8_t>(q[0]), static_cast<uint8_t>(q[1]),
                              static_cast<uint8_t>(q[2]), 0});
  }
  DibImage out;
  out.Color = std::make_shared<Dib>(w, h, bpp, palette);
  std::memcpy(out.Color->Bits(), p + xor_at, static_cast<size_t>(xor_bytes));
  out.Mask = std::make_shared<Dib>(w, h, 1);
  if (has_mask) std::memcpy(out.Mask->Bits(), p + and_at, static_cast<size_t>(and_bytes));
  if (bpp == 32) {
    // Readers of 32-bit icons go by alpha; an image with no alpha at all goes by its mask.
    bool any_alpha = false;
    for (uint64_t i = 0; i < xor_bytes && !any_alpha; i += 4) any_alpha = p[xor_at + i + 3] != 0;
    for (int32_t y = 0; y < h && any_alpha; ++y) {
      const char* row = p + xor_at + uint64_t(h - 1 - y) * uint64_t(w) * 4;  // rows bottom-up
      for (int32_t x = 0; x < w; ++x) {
        // Adds transparent pixels to the mask; bits already set by the file's own mask stay set.
        if (row[4 * x + 3] == 0) out.Mask->SetValue(x, y, 1);
      }
    }
  }
  out.Info.Width = w;
  out.Info.Height = h;
  out.Info.BitCount = bpp;
  out.Info.Data.assign(Data);
  return out;
}

// The sum of the differences in width and height. If the system's size is 32 x 32, then 48 x 48
// and 16 x 16 are both 32 away, and DecodeIconFile settles the tie in favour of the wider one.
int32_t Distance(const TIconImage& I) {
  const int32_t cx = GetSystemMetrics(SM_CXICON);
  const int32_t cy = GetSystemMetrics(SM_CYICON);
  return std::abs(I.Width - cx) + std::abs(I.Height - cy);
}

int32_t IconHeight(const IconObject& Icon) {
  // Without a colour bitmap the mask holds two pictures, the AND part above the XOR part, so a 32
  // x 64 mask is an icon 32 high.
  return Icon.Color ? Icon.Color->Height() : Icon.Mask->Height() / 2;
}

void PutEntry(std::string& Out, int32_t W, int32_t H, uint16_t Bpp, uint32_t Size) {
  AppendLE16(Out, 0);
  AppendLE16(Out, 1);
  AppendLE16(Out, 1);
  // The directory has one byte for each side, and 0 stands for 256 or more.
  Out += static_cast<char>(W >= 256 ? 0 : W);
  Out += static_cast<char>(H >= 256 ? 0 : H);
  Out += '\0';
  Out += '\0';
  AppendLE16(Out, 1);
  AppendLE16(Out, Bpp);
  AppendLE32(Out, Size);
  // The only image follows directly after the header and one entry: 6 + 16 = 22.
  AppendLE32(Out, 22);
}

}  // namespace

void DecodeIconPng(std::string_view Png, std::shared_ptr<Dib>& Color, std::shared_ptr<Dib>& Mask) {
  gdiplus::TRaster raster;
  gdiplus::TImageHeader header;
  const gdiplus::Status st = gdiplus::DecodeImage(reinterpret_cast<const uint8_t*>(Png.data()),
                                                  Png.size(), &raster, &header);
  if (st == gdiplus::OutOfMemory) {
    throw rtl::EOutOfMemory("Out of memory: the icon has more pixels than allowed");
  }
  // The decoder's reported kind is checked as well, so data it recognises as another format is
  // refused.
  if (st != gdiplus::Ok || header.Kind != gdiplus::TImageKind::Png) Invalid("PNG image data");
  auto colour = std::make_shared<Dib>(raster.Width, raster.Height, 32);
  auto mask = std::make_shared<Dib>(raster.Width, raster.Height, 1);
  for (int32_t y = 0; y < raster.Height; ++y) {
    const uint8_t* from = raster.Row(y);
    std::memcpy(colour->Row(y), from, static_cast<size_t>(raster.Width) * 4);
    for (int32_t x = 0; x < raster.Width; ++x) {
      if (from[4 * x + 3] == 0) mask->SetValue(x, y, 1);
    }
  }
  // The outputs are replaced only here, so a throw above leaves the caller's pointers unchanged.
  Color = std::move(colour);
  Mask = std::move(mask);
}

std::string EncodeIconFile(const IconObject& Icon) {
  const int32_t w = Icon.Mask->Width(), h = IconHeight(Icon);
  std::string out;
  if (!Icon.Png.empty()) {
    PutEntry(out, w, h, 32, static_cast<uint32_t>(Icon.Png.size()));
    // PNG data is stored as it was read, so such an icon is written back without being encoded
    // again.
    return out + Icon.Png;
  }
  const int64_t and_stride = DibStride(w, 1);
  // For 32 x 32 this is 40 + 4096 + 4 * 32 = 4264 bytes. It is computed in 64 bits because the
  // directory's size field holds only 32.
  const uint64_t size = 40 + uint64_t(w) * uint64_t(h) * 4 + uint64_t(and_stride) * uint64_t(h);
  if (size > 0xFFFFFFFFu) throw rtl::EInvalidGraphic("Icon image is too large");
  PutEntry(out, w, h, 32, static_cast<uint32_t>(size));
  AppendLE32(out, 40);
  AppendLE32(out, static_cast<uint32_t>(w));
  AppendLE32(out, static_cast<uint32_t>(2 * h));
  AppendLE16(out, 1);
  AppendLE16(out, 32);
  AppendLE32(out, 0);  // BI_RGB
  AppendLE32(out, static_cast<uint32_t>(size - 40));
  for (int i = 0; i < 4; ++i) AppendLE32(out, 0);
  const auto masked = [&](int32_t x, int32_t y) { return Icon.Mask->Value(x, y) != 0; };
  for (int32_t y = h - 1; y >= 0; --y) {
    for (int32_t x = 0; x < w; ++x) {
      rtl::TColor c = 0;
      if (Icon.Color) {
        c = Icon.Color->Pixel(x, y);
      } else {
        // A monochrome icon's colours come from the lower half of the mask, h rows further down: a
        // set bit is white, a clear one black.
        c = Icon.Mask->Value(x, y + h) ? 0xFFFFFF : 0;
      }
      if (masked(x, y)) {
        out.append(4, '\0');
      } else {
        out += static_cast<char>((c >> 16) & 0xFF);  // blue
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(0xFF);
      }
    }
  }
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(and_stride), '\0');
    for (int32_t x = 0; x < w; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. The padding bytes of
      // the row stay zero.
      if (masked(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

void DecodeIconFile(std::string_view Data, uint16_t& Type, std::vector<TIconImage>& Images,
                    std::shared_ptr<IconObject>& Icon) {
  TIconDirectory dir;
  const std::string_view head = std::string_view(Data).substr(0, kMaxIconDirBytes);
  // The length is tested first, so the two bytes are there to be read.
  if (Data.size() < 6 || GetLE16(Data.data()) != 0) Invalid("not an icon file");
  if (!ParseIconDirectory(head, Data.size(), dir)) Invalid("directory");
  if (dir.Type != 1 && dir.Type != 2) Invalid("file type");
  std::vector<TIconImage> images;
  int best = -1;
  std::shared_ptr<Dib> colour, mask;
  for (const TIconDirEntry& e : dir.Entries) {
    // ParseIconDirectory has made sure that each extent lies within the file, so the slice is
    // neither cut short nor out of range.
    const std::string_view bytes = std::string_view(Data).substr(e.dwImageOffset, e.dwBytesInRes);
    std::shared_ptr<Dib> c, m;
    if (IsPng(bytes)) {
      images.push_back(ReadPngImage(bytes));  // decoded below when it is the one chosen
    } else {
      DibImage d = ReadDibImage(bytes);
      images.push_back(std::move(d.Info));
      c = std::move(d.Color);
      m = std::move(d.Mask);
    }
    const int i = static_cast<int>(images.size()) - 1;
    if (best < 0 || Distance(images[i]) < Distance(images[best]) ||
        (Distance(images[i]) == Distance(images[best]) && images[i].Width > images[best].Width)) {
      best = i;
      // For a PNG image c and m are null, which also drops the bitmaps of an earlier choice until
      // the PNG is decoded after the loop.
      colour = std::move(c);
      mask = std::move(m);
    }
  }
  const TIconImage& chosen = images[static_cast<size_t>(best)];
  if (chosen.Png) {
    DecodeIconPng(chosen.Data, colour, mask);
    // The choice was made by the size in the header, so the decoded picture has to agree with it.
    if (colour->Width() != chosen.Width || colour->Height() != chosen.Height) {
      Invalid("PNG image size");
    }
  }
  auto icon = std::make_shared<IconObject>();
  icon->Icon = dir.Type == 1;
  icon->Mask = mask;
  icon->Color = colour;
  if (chosen.Png) icon->Png = chosen.Data;
  if (icon->Icon) {
    icon->HotX = static_cast<DWORD>(icon->Mask->Width() / 2);
    icon->HotY = static_cast<DWORD>(icon->Mask->Height() / 2);
  } else {
    icon->HotX = dir.Entries.front().wPlanes;
    icon->HotY = dir.Entries.front().wBitCount;
  }
  Type = dir.Type;
  // Results are handed over only when nothing can be refused any more. The reference chosen points
  // into images, so it must not be used as the local choice after this move.
  Images = std::move(images);
  Icon = std::move(icon);
}

}  // namespace zuv::win
