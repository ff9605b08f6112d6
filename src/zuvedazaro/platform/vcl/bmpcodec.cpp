/*
 * Turns the bytes of a BMP file into a Dib and back. ReadLayout checks the headers and works out
 * where palette and pixels lie; ReadBmpInfo returns just its info, while DecodeBmp goes on to
 * build the palette, allocate the Dib and fill it by RLE decoding, row copies or per-pixel mask
 * scaling. These later steps rely on the offsets ReadLayout has checked, so it has to run first.
 * Bad input leaves by exception. EncodeBmp works on its own and writes an uncompressed file.
 */
#include "zuvedazaro/platform/vcl/bmpcodec.h"

#include <bit>
#include <cstring>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::vcl {
namespace {

[[noreturn]] void Invalid(const char* Why) {
  throw rtl::EInvalidGraphic(std::string("Bitmap image is not valid: ") + Why);
}

// The bytes are joined one by one, low byte first, so the data needs no alignment and the host's
// byte order does not matter.
uint16_t U16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
uint32_t U32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
         static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}
int32_t S32(const uint8_t* P) { return static_cast<int32_t>(U32(P)); }

void Put16(std::string& S, uint32_t V) {
  S.push_back(static_cast<char>(V & 0xFF));
  S.push_back(static_cast<char>((V >> 8) & 0xFF));
}
void Put32(std::string& S, uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

constexpr size_t kFileHeader = 14;

// Where palette and pixels lie, found with the headers.
struct Layout {
  TBmpInfo info;
  size_t palette_at = 0;
  uint32_t palette_entry = 4;
  size_t bits_at = 0;
};

Layout ReadLayout(const uint8_t* D, size_t N) {
  // 18 bytes cover the file header and the header size field, which is read before the length of
  // the rest is known.
  if (!D || N < kFileHeader + 4) Invalid("too short for the headers");
  if (D[0] != 'B' || D[1] != 'M') Invalid("no BM signature");
  Layout l;
  TBmpInfo& i = l.info;
  const uint32_t off_bits = U32(D + 10);
  i.HeaderSize = U32(D + kFileHeader);
  const uint8_t* h = D + kFileHeader;
  if (i.HeaderSize != 12 && i.HeaderSize != 40 && i.HeaderSize != 52 && i.HeaderSize != 56 &&
      i.HeaderSize != 108 && i.HeaderSize != 124) {
    Invalid("unknown header size");
  }
  if (N - kFileHeader < i.HeaderSize) Invalid("truncated header");
  int64_t height;
  uint16_t planes;
  uint32_t colours_used = 0;
  // The 12-byte header has unsigned 16-bit sizes, so its rows are always bottom-up, and it has no
  // compression field, which leaves Compression at BI_RGB.
  if (i.HeaderSize == 12) {
    i.Width = U16(h + 4);
    height = U16(h + 6);
    planes = U16(h + 8);
    i.BitCount = U16(h + 10);
    l.palette_entry = 3;
  } else {
    i.Width = S32(h + 4);
    height = S32(h + 8);
    planes = U16(h + 12);
    i.BitCount = U16(h + 14);
    i.Compression = U32(h + 16);
    colours_used = U32(h + 32);
  }
  if (planes != 1) Invalid("plane count is not 1");
  // INT32_MIN is refused because its negation does not fit Height; a height of -5 becomes 5 rows,
  // top-down.
  if (i.Width <= 0 || height == 0 || height == INT32_MIN) Invalid("bad size");
  i.TopDown = height < 0;
  i.Height = static_cast<int32_t>(height < 0 ? -height : height);
  const uint16_t bpp = i.BitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    Invalid("unsupported bits per pixel");
  }
  switch (i.Compression) {
    case BI_RGB:
      break;
    case BI_RLE8:
      if (bpp != 8 || i.TopDown) Invalid("RLE8 needs 8 bits and bottom-up rows");
      break;
    case BI_RLE4:
      if (bpp != 4 || i.TopDown) Invalid("RLE4 needs 4 bits and bottom-up rows");
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (bpp != 16 && bpp != 32) Invalid("bit fields need 16 or 32 bits");
      break;
    default:
      Invalid("unsupported compression");
  }
  if (static_cast<uint64_t>(i.Width) * static_cast<uint64_t>(i.Height) > win::MaxImagePixels()) {
    throw rtl::EOutOfMemory("Out of memory: the bitmap has more pixels than allowed");
  }
  size_t after = kFileHeader + i.HeaderSize;
  // Masks: in the header from 52 bytes on, else after an info header.
  if (i.Compression == BI_BITFIELDS || i.Compression == BI_ALPHABITFIELDS) {
    const uint8_t* m;
    const size_t count = i.Compression == BI_ALPHABITFIELDS || i.HeaderSize >= 56 ? 4 : 3;
    if (i.HeaderSize >= 52) {
      m = h + 40;
    } else {
      if (N - after < count * 4) Invalid("truncated bit fields");
      m = D + after;
      after += count * 4;
    }
    // With BI_ALPHABITFIELDS and a 52-byte header, count is 4 but the header ends after three
    // masks (40 + 4 * 3 = 52), so the alpha mask stays 0.
    for (size_t k = 0; k < count && (i.HeaderSize >= 52 ? 40 + 4 * k + 4 <= i.HeaderSize : true);
         ++k)
      i.Masks[k] = U32(m + 4 * k);
    for (size_t k = 0; k < 3; ++k)
      if (i.Masks[k] == 0) Invalid("empty colour mask");
    // A mask must be one run of bits and the masks must not overlap.
    uint32_t seen = 0;
    for (const uint32_t mask : i.Masks) {
      // Shifted down, a single run of ones shares no bit with itself plus 1: 0x7C00 gives 0x1F &
      // 0x20 = 0, while a pattern of 0x5 gives 0x5 & 0x6 = 4 and is refused.
      if (mask && ((mask >> std::countr_zero(mask)) & ((mask >> std::countr_zero(mask)) + 1)) != 0)
        Invalid("colour mask is not contiguous");
      if (seen & mask) Invalid("colour masks overlap");
      if (bpp == 16 && (mask >> 16)) Invalid("colour mask wider than the pixel");
      seen |= mask;
    }
  } else if (bpp == 16) {
    i.Masks[0] = 0x7C00, i.Masks[1] = 0x03E0, i.Masks[2] = 0x001F;
  } else if (bpp >= 24) {
    i.Masks[0] = 0xFF0000, i.Masks[1] = 0x00FF00, i.Masks[2] = 0x0000FF;
  }
  if (bpp <= 8) {
    const uint32_t max = 1u << bpp;
    const uint32_t n = colours_used == 0 || colours_used > max ? max : colours_used;
    l.palette_at = after;
    // A palette that runs into the pixels or past the end is cut to what is there.
    const size_t limit = off_bits > after && off_bits <= N ? off_bits : N;
    const size_t room = (limit - after) / l.palette_entry;
    i.PaletteSize = static_cast<uint32_t>(room < n ? room : n);
    if (i.PaletteSize == 0) Invalid("missing palette");
    after += static_cast<size_t>(i.PaletteSize) * l.palette_entry;
  }
  // An offset of 0 means that the pixels follow the headers and palette directly. The upper bound
  // checked next keeps N - bits_at from wrapping in the decoders.
  l.bits_at = off_bits ? off_bits : after;
  if (l.bits_at < kFileHeader + i.HeaderSize || l.bits_at > N)
    Invalid("pixel offset outside the file");
  return l;
}

// RLE8 and RLE4: every run, absolute block and delta is checked against the rows and the data;
// pixels a run would put past the end of a row are dropped.
void DecodeRle(const Layout& L, const uint8_t* D, size_t N, win::Dib& Out) {
  const bool four = L.info.Compression == BI_RLE4;
  const int64_t w = Out.Width(), h = Out.Height();
  int64_t x = 0, y = 0;  // y counts stored rows from the bottom
  // p stays at or below N, so N - p cannot wrap, and each pass of the loop uses at least two
  // bytes, so it ends even when no end marker comes.
  size_t p = L.bits_at;
  auto put = [&](uint32_t v) {
    if (x < w && y < h) Out.SetValue(static_cast<int32_t>(x), static_cast<int32_t>(h - 1 - y), v);
    ++x;
  };
  while (true) {
    if (N - p < 2) Invalid("truncated RLE data");
    const uint8_t count = D[p], value = D[p + 1];
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of value, the high one first: count 3 with 0x4A
      // gives 4, 10, 4.
      for (uint32_t k = 0; k < count; ++k)
        put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (N - p < 2) Invalid("truncated RLE delta");
      x += D[p];
      y += D[p + 1];
      p += 2;
    } else {  // absolute block of `value` pixels, padded to a word
      // Five 4-bit pixels take 3 bytes and are padded to 4.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t{1};
      if (N - p < bytes) Invalid("truncated RLE block");
      for (uint32_t k = 0; k < value; ++k) {
        const uint8_t b = D[p + (four ? k / 2 : k)];
        put(four ? ((k & 1) ? b & 0x0F : b >> 4) : b);
      }
      // The pad byte may be missing at the very end of the data, so p stops at N there.
      p += N - p < padded ? N - p : padded;
    }
    if (y >= h) return;  // past the last row: nothing more can land
  }
}

// Stretches one colour field to 0-255, rounding down: a field of 16 under a 5-bit mask gives 16 *
// 255 / 31 = 131. The product needs 64 bits because a mask may be up to 32 bits wide. An absent
// mask gives 0.
uint32_t Scale(uint32_t V, uint32_t Mask) {
  if (!Mask) return 0;
  const int shift = std::countr_zero(Mask);
  const uint32_t max = Mask >> shift;
  return static_cast<uint32_t>(static_cast<uint64_t>((V & Mask) >> shift) * 255 / max);
}

}  // namespace

TBmpInfo ReadBmpInfo(const uint8_t* Data, size_t Size) { return ReadLayout(Data, Size).info; }

std::shared_ptr<win::Dib> DecodeBmp(const uint8_t* D, size_t N) {
  const Layout l = ReadLayout(D, N);
  const TBmpInfo& i = l.info;
  std::vector<win::RGBQUAD> palette;
  for (uint32_t k = 0; k < i.PaletteSize; ++k) {
    const uint8_t* q = D + l.palette_at + static_cast<size_t>(k) * l.palette_entry;
    palette.push_back(win::RGBQUAD{q[0], q[1], q[2], 0});
  }
  const uint32_t* m = i.Masks;
  const bool is555 = m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F && !m[3];
  const bool is565 = m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F && !m[3];
  const bool std32 = m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF &&
                     (m[3] == 0 || m[3] == 0xFF000000u);
  uint16_t out_bpp = i.BitCount;
  if (i.BitCount == 16 && !is555 && !is565) out_bpp = 32;
  std::shared_ptr<win::Dib> out;
  try {
    out = std::make_shared<win::Dib>(i.Width, i.Height, out_bpp, palette, is565);
  } catch (const std::bad_alloc&) {
    throw rtl::EOutOfMemory("Out of memory");
  }
  if (i.Compression == BI_RLE8 || i.Compression == BI_RLE4) {
    DecodeRle(l, D, N, *out);
    return out;
  }
  // The stride comes from the file's depth, not from out_bpp, since it is used to walk the stored
  // rows.
  const int64_t stride = win::DibStride(i.Width, i.BitCount);
  const uint64_t need = static_cast<uint64_t>(stride) * static_cast<uint64_t>(i.Height);
  if (N - l.bits_at < need) Invalid("truncated pixel data");
  const bool straight = i.BitCount <= 8 || i.BitCount == 24 ||
                        (i.BitCount == 16 && out_bpp == 16) || (i.BitCount == 32 && std32);
  for (int32_t r = 0; r < i.Height; ++r) {
    // Stored row r counted from the start of the data; its image row depends on the order.
    const uint8_t* src = D + l.bits_at + static_cast<size_t>(r) * static_cast<size_t>(stride);
    const int32_t y = i.TopDown ? r : i.Height - 1 - r;
    uint8_t* dst = out->Row(y);
    if (straight) {
      // Whole rows, padding included, can be copied because straight holds only when the file and
      // the Dib have the same depth and pixel layout.
      std::memcpy(dst, src, static_cast<size_t>(stride));
      // Without an alpha mask the fourth byte of a pixel has no defined meaning, so it is cleared.
      if (i.BitCount == 32 && !m[3])
        for (int32_t x = 0; x < i.Width; ++x) dst[4 * x + 3] = 0;
      continue;
    }
    for (int32_t x = 0; x < i.Width; ++x) {
      const uint32_t v = i.BitCount == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
      // Dib pixels are stored blue, green, red, alpha, while Masks starts with red.
      dst[4 * x] = static_cast<uint8_t>(Scale(v, m[2]));
      dst[4 * x + 1] = static_cast<uint8_t>(Scale(v, m[1]));
      dst[4 * x + 2] = static_cast<uint8_t>(Scale(v, m[0]));
      dst[4 * x + 3] = static_cast<uint8_t>(Scale(v, m[3]));
    }
  }
  return out;
}

std::string EncodeBmp(const win::Dib& B) {
  const bool masks = B.Bpp() == 16 && B.Rgb565();
  const uint32_t palette = B.Bpp() <= 8 ? (1u << B.Bpp()) : 0;
  // Counts masks and palette too, unlike the 40 written below as the info header's size: an 8-bit
  // Dib gets 40 + 256 * 4 = 1064, so its pixels begin at 1078.
  const uint32_t header = 40 + (masks ? 12 : 0) + palette * 4;
  const auto image = static_cast<uint32_t>(B.BitsSize());
  std::string s;
  s.reserve(kFileHeader + header + image);
  s += "BM";
  Put32(s, static_cast<uint32_t>(kFileHeader + header + image));
  Put32(s, 0);
  Put32(s, static_cast<uint32_t>(kFileHeader + header));
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(B.Width()));
  // A positive height marks the rows as bottom-up, the order in which Bits() is appended at the
  // end.
  Put32(s, static_cast<uint32_t>(B.Height()));
  Put16(s, 1);
  Put16(s, B.Bpp());
  // BI_RGB already implies 555 for 16-bit pixels, so only 565 needs its masks written.
  Put32(s, masks ? BI_BITFIELDS : BI_RGB);
  Put32(s, image);
  Put32(s, 3780);  // 96 dots per inch
  Put32(s, 3780);
  Put32(s, palette);
  Put32(s, 0);
  if (masks) {
    Put32(s, 0xF800);
    Put32(s, 0x07E0);
    Put32(s, 0x001F);
  }
  for (uint32_t k = 0; k < palette; ++k) {
    const win::RGBQUAD& q = B.Palette()[k];
    s.push_back(static_cast<char>(q.rgbBlue));
    s.push_back(static_cast<char>(q.rgbGreen));
    s.push_back(static_cast<char>(q.rgbRed));
    s.push_back(0);
  }
  s.append(reinterpret_cast<const char*>(B.Bits()), B.BitsSize());
  return s;
}

}  // namespace zuv::vcl
