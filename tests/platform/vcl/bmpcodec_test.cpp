/*
 * Checks the BMP decoder, header reader and encoder against files built byte by byte in memory.
 * Bmp assembles a file from its header fields, extra data and pixels, and Decode passes it to
 * DecodeBmp; the tests then look at colours through Pixel, or at raw stored values through Value.
 * One test builds its short header by hand, since Bmp writes the longer layout. Malformed files
 * must end in an exception, and a round trip through EncodeBmp covers the bit depths. The pixel
 * limit is set through a free function, so the test that lowers it also sets it back.
 */
#include "zuvedazaro/platform/vcl/bmpcodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::vcl {
namespace {

// Emits the low byte first whatever the host's byte order, as BMP requires: 0x07E0 becomes E0 07.
// Put32 builds on this by writing the low half before the high half.
void Put16(std::string& S, uint32_t V) {
  S.push_back(static_cast<char>(V));
  S.push_back(static_cast<char>(V >> 8));
}
void Put32(std::string& S, uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

// A BMP file: 40-byte info header (or HeaderSize bytes, zero-padded), then Extra (masks,
// palette), then Pixels.
std::string Bmp(int32_t W, int32_t H, uint16_t Bpp, uint32_t Compression, const std::string& Extra,
                const std::string& Pixels, uint32_t HeaderSize = 40, uint32_t Colours = 0) {
  std::string h;
  Put32(h, HeaderSize);
  Put32(h, static_cast<uint32_t>(W));
  Put32(h, static_cast<uint32_t>(H));
  Put16(h, 1);
  Put16(h, Bpp);
  Put32(h, Compression);
  Put32(h, static_cast<uint32_t>(Pixels.size()));
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, Colours);
  Put32(h, 0);
  // A larger header gets zeros in its added fields, which a test can then overwrite in place. A
  // HeaderSize below 40 would cut off fields already written.
  h.resize(HeaderSize, '\0');
  std::string f = "BM";
  // The size field and the pixel offset count the 14-byte file header as well. A 2x2 24-bit file
  // has pixels at 14 + 40 = 54 and, with two 8-byte rows, is 70 bytes long.
  Put32(f, static_cast<uint32_t>(14 + h.size() + Extra.size() + Pixels.size()));
  Put32(f, 0);
  Put32(f, static_cast<uint32_t>(14 + h.size() + Extra.size()));
  return f + h + Extra + Pixels;
}

std::shared_ptr<win::Dib> Decode(const std::string& F) {
  return DecodeBmp(reinterpret_cast<const uint8_t*>(F.data()), F.size());
}

std::string Palette(std::initializer_list<uint32_t> Rgb) {
  std::string p;
  for (uint32_t c : Rgb) Put32(p, c);  // 0x00RRGGBB as B, G, R, 0
  return p;
}

TEST(BmpCodec, BottomUpAndTopDownRowsLandTheSameWay) {
  // 2x2, 24 bits: top row red, blue; bottom row green, white.
  const std::string bottom_up = std::string("\x00\xFF\x00\xFF\xFF\xFF\x00\x00", 8) +
                                std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
  // Two 24-bit pixels take 6 bytes, padded to 8, so swapping the 8-byte halves reverses the rows.
  // Both files must decode to the same picture; the expected colours are 0x00BBGGRR, so red reads
  // as 0x0000FF.
  const std::string top_down = bottom_up.substr(8) + bottom_up.substr(0, 8);
  for (const auto& f :
       {Bmp(2, 2, 24, BI_RGB, "", bottom_up), Bmp(2, -2, 24, BI_RGB, "", top_down)}) {
    const auto d = Decode(f);
    ASSERT_EQ(d->Bpp(), 24);
    EXPECT_EQ(d->Pixel(0, 0), 0x0000FF);
    EXPECT_EQ(d->Pixel(1, 0), 0xFF0000);
    EXPECT_EQ(d->Pixel(0, 1), 0x00FF00);
    EXPECT_EQ(d->Pixel(1, 1), 0xFFFFFF);
  }
}

TEST(BmpCodec, CoreHeaderAndShortPalettes) {
  // Core header: 12 bytes, 16-bit sizes, 3-byte palette entries.
  std::string h;
  Put32(h, 12);
  Put16(h, 3);
  Put16(h, 1);
  Put16(h, 1);
  Put16(h, 1);
  // Entries are B, G, R, so index 0 is red and index 1 is blue. The lengths are passed explicitly
  // because the strings contain NUL bytes.
  const std::string pal = std::string("\x00\x00\xFF", 3) + std::string("\xFF\x00\x00", 3);
  std::string f = "BM";
  Put32(f, 14 + 12 + 6 + 4);
  Put32(f, 0);
  Put32(f, 14 + 12 + 6);
  // 0xA0 is 1010 0000 in binary and the leftmost pixel is the top bit. The other three bytes pad
  // the row to 4.
  f += h + pal + std::string("\xA0\x00\x00\x00", 4);  // pixels 1, 0, 1
  const auto d = Decode(f);
  ASSERT_EQ(d->Bpp(), 1);
  EXPECT_EQ(d->Pixel(0, 0), 0xFF0000);
  EXPECT_EQ(d->Pixel(1, 0), 0x0000FF);
  EXPECT_EQ(d->Pixel(2, 0), 0xFF0000);
}

TEST(BmpCodec, BitFieldsIn16And32Bits) {
  // 565 after an info header, one pixel of pure green and one of pure red.
  std::string masks;
  Put32(masks, 0xF800);
  Put32(masks, 0x07E0);
  Put32(masks, 0x001F);
  // The pixels are stored low byte first: E0 07 is 0x07E0, all six green bits, and 00 F8 is
  // 0xF800, all five red bits. Both must widen to a full 0xFF.
  const auto d565 = Decode(Bmp(2, 1, 16, BI_BITFIELDS, masks, std::string("\xE0\x07\x00\xF8", 4)));
  ASSERT_EQ(d565->Bpp(), 16);
  EXPECT_TRUE(d565->Rgb565());
  EXPECT_EQ(d565->Pixel(0, 0), 0x00FF00);
  EXPECT_EQ(d565->Pixel(1, 0), 0x0000FF);
  // Unusual 32-bit masks (R in the low byte) in a V4 header become plain 32-bit pixels.
  std::string v4;
  Put32(v4, 0x000000FF);
  Put32(v4, 0x0000FF00);
  Put32(v4, 0x00FF0000);
  Put32(v4, 0xFF000000);
  std::string px;
  Put32(px, 0x80332211);  // A 0x80, B 0x33, G 0x22, R 0x11
  std::string f = Bmp(1, 1, 32, BI_BITFIELDS, "", px, 108);
  // In a V4 header the masks are part of the header, 40 bytes in, so they overwrite the zeros that
  // Bmp left there. The length stays the same, so the pixel offset remains right.
  f.replace(14 + 40, 16, v4);
  const auto d = Decode(f);
  ASSERT_EQ(d->Bpp(), 32);
  EXPECT_EQ(d->Pixel(0, 0), 0x332211);
  // The fourth byte of the decoded pixel must still hold the alpha value picked out by the fourth
  // mask.
  EXPECT_EQ(d->Row(0)[3], 0x80);
}

TEST(BmpCodec, Rle8RunsDeltasAndAbsoluteBlocks) {
  // 4x3: row 0 (bottom) run of 3 of index 1 then end of line; delta (1, 1) to x 1 of row 2;
  // absolute block of 3 (2, 3, 2) padded; end of bitmap. Row 1 is untouched (index 0).
  const std::string rle = std::string("\x03\x01\x00\x00", 4) + std::string("\x00\x02\x01\x01", 4) +
                          std::string("\x00\x03\x02\x03\x02\x00", 6) + std::string("\x00\x01", 2);
  const auto d =
      Decode(Bmp(4, 3, 8, BI_RLE8, Palette({0, 0xFF0000, 0x00FF00, 0x0000FF}), rle, 40, 4));
  ASSERT_EQ(d->Bpp(), 8);
  // The RLE data counts rows from the bottom while y counts from the top, so the run in row 0 is
  // found at y 2 and the absolute block in row 2 at y 0, starting at x 1 because of the delta.
  EXPECT_EQ(d->Value(0, 2), 1u);
  EXPECT_EQ(d->Value(2, 2), 1u);
  EXPECT_EQ(d->Value(3, 2), 0u);
  EXPECT_EQ(d->Value(0, 0), 0u);
  EXPECT_EQ(d->Value(1, 0), 2u);
  EXPECT_EQ(d->Value(2, 0), 3u);
  EXPECT_EQ(d->Value(3, 0), 2u);
}

TEST(BmpCodec, Rle4AlternatesNibblesAndDropsWhatRunsPastTheRow) {
  // 3x1: a run of 5 alternating 1 and 2: three land, two would pass the row end.
  const std::string rle = std::string("\x05\x12\x00\x01", 4);
  const auto d = Decode(Bmp(3, 1, 4, BI_RLE4, Palette({0, 0xFF0000, 0x00FF00}), rle, 40, 3));
  ASSERT_EQ(d->Bpp(), 4);
  EXPECT_EQ(d->Value(0, 0), 1u);
  EXPECT_EQ(d->Value(1, 0), 2u);
  EXPECT_EQ(d->Value(2, 0), 1u);
}

TEST(BmpCodec, BadFilesGiveAClearError) {
  const std::string ok = Bmp(2, 2, 24, BI_RGB, "", std::string(16, '\0'));
  // Overwrites bytes of the good file without changing its length, so each case differs from a
  // valid file in one field. The offsets used below are 10 for the pixel offset, 14 header size,
  // 18 width, 26 planes, 28 bits and 30 compression.
  auto with = [&](size_t At, const std::string& Bytes) {
    std::string f = ok;
    f.replace(At, Bytes.size(), Bytes);
    return f;
  };
  // In the block past the data, the code promises 8 indices and only one follows. The overlapping
  // masks are 0xFF, 0x0F and 0x100, so the first two share their low four bits.
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"signature", with(0, "XM")},
      {"header size", with(14, std::string("\x20\x00\x00\x00", 4))},
      {"zero width", with(18, std::string(4, '\0'))},
      {"planes", with(26, std::string("\x02\x00", 2))},
      {"bits", with(28, std::string("\x07\x00", 2))},
      {"compression", with(30, std::string("\x09\x00\x00\x00", 4))},
      {"truncated pixels", ok.substr(0, ok.size() - 1)},
      {"truncated header", ok.substr(0, 30)},
      {"offset past the end", with(10, std::string("\xFF\xFF\x00\x00", 4))},
      {"huge claimed size", with(18, std::string("\xFF\xFF\x00\x00", 4))},
      {"top-down RLE", Bmp(2, -2, 8, BI_RLE8, Palette({0}), std::string("\x00\x01", 2), 40, 1)},
      {"RLE without end", Bmp(2, 2, 8, BI_RLE8, Palette({0}), std::string("\x02\x00", 2), 40, 1)},
      {"RLE block past the data",
       Bmp(8, 1, 8, BI_RLE8, Palette({0}), std::string("\x00\x08\x01", 3), 40, 1)},
      {"overlapping masks", Bmp(1, 1, 16, BI_BITFIELDS,
                                std::string("\xFF\x00\x00\x00\x0F\x00\x00\x00\x00\x01\x00\x00", 12),
                                std::string(4, '\0'))},
  };
  for (const Case& c : cases) {
    try {
      Decode(c.data);
      // Reached only if Decode returned normally. An exception of a type not caught below leaves
      // the loop and fails the whole test.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const rtl::EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("Bitmap image is not valid"), std::string::npos)
          << c.name;
    } catch (const rtl::EOutOfMemory&) {
      // Running out of memory is accepted for this one case only; for another name the comparison
      // fails and prints which case it was.
      EXPECT_STREQ(c.name, "huge claimed size");
    }
  }
}

TEST(BmpCodec, PixelLimitIsCheckedBeforeAllocating) {
  win::SetMaxImagePixels(100);
  // 11 x 10 claims 110 pixels; the data is tiny, so only the header speaks.
  EXPECT_THROW(Decode(Bmp(11, 10, 24, BI_RGB, "", "")), rtl::EOutOfMemory);
  EXPECT_NO_THROW(Decode(Bmp(2, 2, 24, BI_RGB, "", std::string(16, '\0'))));
  // The limit outlives this test, so the 100 must not stay in force for those that run later. The
  // checks above are non-fatal, so this line is reached even if they fail.
  win::SetMaxImagePixels(0);
}

TEST(BmpCodec, EncodeThenDecodeKeepsEveryFormat) {
  for (const uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
    win::Dib d(5, 3, bpp);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        d.SetValue(x, y, static_cast<uint32_t>((x * 7 + y * 3) % (bpp == 1 ? 2 : 13)));
    const std::string f = EncodeBmp(d);
    const TBmpInfo info = ReadBmpInfo(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    EXPECT_EQ(info.BitCount, bpp);
    // 16-bit images are written with explicit channel masks, the other depths without.
    EXPECT_EQ(info.Compression, bpp == 16 ? BI_BITFIELDS : BI_RGB);
    const auto back = Decode(f);
    ASSERT_EQ(back->Bpp(), bpp);
    // Raw values are compared, not colours, so for the indexed depths this checks the stored
    // indices and not the palette.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(back->Value(x, y), d.Value(x, y)) << bpp << " " << x << "," << y;
  }
}

}  // namespace
}  // namespace zuv::vcl
