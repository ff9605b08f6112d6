// BMP files against independent readers and writers: PIL (python3-pil) reads what TBitmap
// writes, and TBitmap reads what PIL and ImageMagick write, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::vcl {
namespace {

namespace fs = std::filesystem;

// At 24 bits a row holds 7 * 3 = 21 bytes of pixels in a 24-byte stride, and at 8 bits 7 in 8, so
// a reader or writer that skips the padding shears the picture and fails the comparison.
constexpr int kW = 7, kH = 5;  // an odd width, so rows carry padding

// Output of a command run through the shell, with its exit status in Status.
std::string Shell(const std::string& Cmd, int& Status) {
  std::string out;
  FILE* p = popen(Cmd.c_str(), "r");
  // Status is left alone when the pipe can't be opened. Callers start it at -1, so their check
  // against 0 still fails.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output is read to its end first, so the child can't block on a full pipe while pclose
  // waits for it. Only standard output is captured. The value is a wait status, which is 0 only
  // for a normal exit with code 0.
  Status = pclose(p);
  return out;
}

fs::path Dir() { return test::Sandbox::Root(); }

// The colour of the test pattern at (x, y) as 0x00BBGGRR.
TColor Pattern(int X, int Y) {
  // Red depends only on x and green only on y, so no two pixels share a colour and a swapped row,
  // column or channel shows. Nothing wraps at this size: (6, 4) gives r 240, g 240, b 200, which
  // packs to 0x00C8F0F0.
  const int r = (X * 40) & 255, g = (Y * 60) & 255, b = ((X + Y) * 20) & 255;
  return r | g << 8 | b << 16;
}

// PIL's view of a file: "MODE W H" and then every pixel as rrggbb, row by row from the top.
std::vector<std::string> PilPixels(const fs::path& File, std::string& Head) {
  // The mode is printed before the conversion to RGB, so Head tells how PIL classed the file
  // itself, while the pixels come out in one form for palette, mono and true colour files alike.
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "print(im.mode, im.size[0], im.size[1])\nim = im.convert('RGB')\n"
      "print(' '.join('%02x%02x%02x' % im.getpixel((x, y)) for y in range(im.size[1]) "
      "for x in range(im.size[0])))\n";
  test::WriteHostFile(Dir() / "dump.py", script);
  int status = -1;
  const std::string out =
      Shell("/usr/bin/python3 " + (Dir() / "dump.py").string() + " " + File.string(), status);
  EXPECT_EQ(status, 0) << "python3 with PIL must be installed (scripts/deps.sh)";
  // If the script printed nothing, nl is npos, nl + 1 wraps to 0 and the loop below adds no
  // pixels. Callers therefore assert the pixel count before they index the result.
  const size_t nl = out.find('\n');
  Head = out.substr(0, nl);
  std::vector<std::string> px;
  // Each pixel takes six digits and one separator, hence the step of 7. The last one is followed
  // by the newline of print, so the bound asks for six characters, not seven.
  for (size_t i = nl + 1; i + 6 <= out.size(); i += 7) px.push_back(out.substr(i, 6));
  return px;
}

// Red sits in the low byte of a TColor, so the bytes are printed from the low end up to match
// PIL's rrggbb: 0x00C8F0F0 becomes "f0f0c8".
std::string Hex(TColor C) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
  return buf;
}

void Load(TBitmap& B, const fs::path& File) {
  const std::string data = test::ReadHostFile(File);
  rtl::TMemoryStream s;
  s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  // Writing leaves the position at the end of the data, and loading starts from the current
  // position, so the stream has to be rewound.
  s.SetPosition(0);
  B.LoadFromStream(&s);
}

// Writes the pattern as a binary PPM: a text header, then R, G, B bytes from the top row down with
// no row padding. This gives ImageMagick an input that owes nothing to the BMP code under test.
void WritePpm(const fs::path& File) {
  std::string ppm = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const TColor c = Pattern(x, y);
      ppm += static_cast<char>(c & 0xFF);
      ppm += static_cast<char>((c >> 8) & 0xFF);
      ppm += static_cast<char>((c >> 16) & 0xFF);
    }
  test::WriteHostFile(File, ppm);
}

TEST(BmpInterop, PilReadsWhatTBitmapWrites) {
  for (const TPixelFormat f : {pf1bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) b.Canvas()->SetPixels(x, y, Pattern(x, y));
    // The pattern is drawn at 24 bits and converted afterwards. The smaller formats lose colours
    // here, so the expected values below are read back from the converted bitmap rather than taken
    // from Pattern; the test judges the encoding, not the conversion.
    b.SetPixelFormat(f);
    const fs::path file = Dir() / (std::string(PixelFormatName(f)) + ".bmp");
    test::WriteHostFile(file, EncodeBmp(*b.Bits()));
    std::string head;
    const auto px = PilPixels(file, head);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH)) << PixelFormatName(f) << " " << head;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        EXPECT_EQ(px[y * kW + x], Hex(b.Canvas()->Pixels(x, y)))
            << PixelFormatName(f) << " " << x << "," << y;
  }
}

TEST(BmpInterop, TBitmapReadsWhatPilWrites) {
  // The script repeats the size and the formula of Pattern as literals, so a change to kW, kH or
  // Pattern has to be made here too. Dithering is turned off for the 1-bit file, so each of its
  // pixels depends on its own colour alone.
  const std::string script =
      "import sys\nfrom PIL import Image\nw, h = 7, 5\n"
      "rgb = Image.new('RGB', (w, h))\n"
      "rgb.putdata([((x*40)&255, (y*60)&255, ((x+y)*20)&255) for y in range(h) for x in "
      "range(w)])\n"
      "d = sys.argv[1]\n"
      "rgb.save(d + '/pil24.bmp')\n"
      "rgb.convert('RGBA').save(d + '/pil32.bmp')\n"
      "rgb.quantize(16).save(d + '/pil8.bmp')\n"
      "rgb.convert('1', dither=Image.Dither.NONE).save(d + '/pil1.bmp')\n";
  test::WriteHostFile(Dir() / "write.py", script);
  int status = -1;
  Shell("/usr/bin/python3 " + (Dir() / "write.py").string() + " " + Dir().string(), status);
  ASSERT_EQ(status, 0) << "python3 with PIL must be installed (scripts/deps.sh)";
  for (const char* name : {"pil24.bmp", "pil32.bmp", "pil8.bmp", "pil1.bmp"}) {
    TBitmap b;
    Load(b, Dir() / name);
    std::string head;
    // Quantizing and the 1-bit conversion change colours, so the expected pixels are what PIL
    // reads back from the same file.
    const auto px = PilPixels(Dir() / name, head);
    ASSERT_EQ(b.Width(), kW) << name;
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH)) << name;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        EXPECT_EQ(Hex(b.Canvas()->Pixels(x, y)), px[y * kW + x]) << name << " " << x << "," << y;
  }
}

TEST(BmpInterop, TBitmapReadsWhatImageMagickWrites) {
  WritePpm(Dir() / "in.ppm");
  // The last three fields are what the written file's header must say. They are checked before the
  // pixels, so a convert that picks another layout is reported instead of quietly testing a
  // different decoding path.
  struct Case {
    const char* name;
    const char* args;
    uint32_t header;
    uint16_t bits;
    uint32_t compression;
  } cases[] = {
      {"v5-24.bmp", "", 124, 24, BI_RGB},
      {"info-24.bmp", "BMP3:", 40, 24, BI_RGB},
      {"v5-32-fields.bmp", "-alpha on", 124, 32, BI_BITFIELDS},
      {"v5-565.bmp", "-define bmp:subtype=RGB565", 124, 16, BI_BITFIELDS},
      {"v5-555.bmp", "-define bmp:subtype=RGB555", 124, 16, BI_BITFIELDS},
      {"rle8.bmp", "-type Palette", 124, 8, BI_RLE8},
      {"v4-1.bmp", "-monochrome", 108, 1, BI_RGB},
  };
  for (const Case& c : cases) {
    const fs::path out = Dir() / c.name;
    std::string opts = c.args;
    std::string prefix;
    // "BMP3:" is a format prefix that has to be joined to the output name, while the other entries
    // are options that stand before it as separate words.
    if (opts == "BMP3:") prefix = "BMP3:", opts.clear();
    int status = -1;
    Shell("/usr/bin/convert " + (Dir() / "in.ppm").string() + " " + opts + " " + prefix +
              out.string(),
          status);
    ASSERT_EQ(status, 0) << "ImageMagick's convert must be installed (scripts/deps.sh)";
    const std::string data = test::ReadHostFile(out);
    const TBmpInfo info = ReadBmpInfo(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    EXPECT_EQ(info.HeaderSize, c.header) << c.name;
    EXPECT_EQ(info.BitCount, c.bits) << c.name;
    EXPECT_EQ(info.Compression, c.compression) << c.name;
    TBitmap b;
    Load(b, out);
    std::string head;
    const auto px = PilPixels(out, head);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH)) << c.name;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        EXPECT_EQ(Hex(b.Canvas()->Pixels(x, y)), px[y * kW + x]) << c.name << " " << x << "," << y;
        // Only the 24 and 32 bit files keep full 8-bit channels, so only they can be held to the
        // source pattern. The 16-bit, palette and mono files are compared with PIL's reading
        // alone.
        if (c.bits >= 24) {
          EXPECT_EQ(b.Canvas()->Pixels(x, y), Pattern(x, y)) << c.name;
        }
      }
  }
}

TEST(BmpInterop, TopDownFileOfImageMagickRowsLoadsTheSame) {
  WritePpm(Dir() / "in.ppm");
  int status = -1;
  const fs::path out = Dir() / "bu.bmp";
  Shell("/usr/bin/convert " + (Dir() / "in.ppm").string() + " BMP3:" + out.string(), status);
  ASSERT_EQ(status, 0);
  // The pixel offset is taken from its low two bytes, at 10 and 11. The casts to uint8_t keep a
  // byte above 0x7F from being sign-extended into the upper bits.
  std::string data = test::ReadHostFile(out);
  // Negate the height and put the rows in top-down order.
  const uint32_t off = static_cast<uint8_t>(data[10]) | static_cast<uint8_t>(data[11]) << 8;
  // Rows are rounded up to whole 32-bit units: (7 * 24 + 31) / 32 = 6, times 4 gives 24 bytes.
  const size_t stride = ((kW * 24 + 31) / 32) * 4;
  std::string rows;
  // The file stores the bottom row first, so walking r from 4 down to 0 collects the top row
  // first. The replacement has the same length, which keeps the offset and size fields right.
  for (int r = kH - 1; r >= 0; --r) rows += data.substr(off + r * stride, stride);
  data.replace(off, rows.size(), rows);
  const int32_t neg = -kH;
  // The height lies at byte 22, after the 14-byte file header, the header size and the width.
  // memcpy writes it in the host's byte order, so this relies on a little-endian machine.
  std::memcpy(&data[22], &neg, 4);
  rtl::TMemoryStream s;
  s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  s.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(&s);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) EXPECT_EQ(b.Canvas()->Pixels(x, y), Pattern(x, y));
}

}  // namespace
}  // namespace zuv::vcl
