/*
 * Loads icon files, builds handles from them and checks both the mask and colour bits of the
 * handle and the bytes written back. Load and Save pass strings through streams, MakeIcon supplies
 * handles without a file, and PaletteIcon and PngIconFile assemble files byte by byte. An icon
 * that was loaded is expected to be written back exactly as read, while one that was given a
 * handle is written from that handle. Damaged files must throw and leave the previous handle in
 * place. The last test covers the image list, which keeps copies of icons.
 */
#include "zuvedazaro/platform/vcl/icons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "support/hostfiles.h"
#ifndef _WIN32
#include "support/hostprogram.h"  // PIL, a Linux program
#endif
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
// Last: on Windows it brings the system's headers.
#include "platform/gdiplus/system_codecs.h"

namespace zuv::vcl {
namespace {

// The fixture holds 16 x 16 and 32 x 32 bitmap images and a 256 x 256 PNG. Its directory begins
// with 6 bytes, and each entry takes 16, so the entries start at 6, 22 and 38; the tests write the
// last as 6 + 32.
std::string ThreeIco() {
  return test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico");
}

// Exceptions from the load pass straight through, which the tests for damaged files rely on.
void Load(TIcon& Icon, const std::string& Data) {
  rtl::TStringStream s(Data);
  Icon.LoadFromStream(&s);
}

std::string Save(TIcon& Icon) {
  rtl::TStringStream s;
  Icon.SaveToStream(&s);
  return s.DataString();
}

// A 32-bit icon of W x H: mask bit 1 on the diagonal, colour (x, y, 0x80).
win::HICON MakeIcon(int W, int H, bool Cursor = false) {
  // The caller owns the returned icon; the tests hand it to SetHandle, which takes it over.
  const win::HBITMAP mask = win::CreateDibBitmap(W, H, 1);
  const win::HBITMAP colour = win::CreateDibBitmap(W, H, 32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      win::LookupBitmap(mask)->SetValue(x, y, x == y ? 1 : 0);
      // The colour encodes the position, with x in red and y in green, so a shifted or flipped
      // copy is noticed. Pixel (3, 1) is 0x800103.
      win::LookupBitmap(colour)->SetPixel(x, y, static_cast<rtl::TColor>(x | (y << 8) | 0x800000));
    }
  win::ICONINFO info;
  info.fIcon = Cursor ? win::FALSE : win::TRUE;
  info.xHotspot = 2;
  info.yHotspot = 3;
  info.hbmMask = mask;
  info.hbmColor = colour;
  const win::HICON h = win::CreateIconIndirect(info);
  // CreateIconIndirect makes its own copies of both bitmaps, so these two must be deleted here or
  // they would leak.
  win::DeleteObject(mask);
  win::DeleteObject(colour);
  return h;
}

TEST(TIcon, ReadsEveryImageKeepsPngBytesAndWritesTheFileBackAsRead) {
  const std::string file = ThreeIco();
  TIcon icon;
  Load(icon, file);
  ASSERT_EQ(icon.Images().size(), 3u);
  EXPECT_EQ(icon.Images()[0].Width, 16);
  EXPECT_FALSE(icon.Images()[0].Png);
  EXPECT_EQ(icon.Images()[2].Width, 256);
  EXPECT_EQ(icon.Images()[2].Height, 256);
  EXPECT_TRUE(icon.Images()[2].Png);
  EXPECT_EQ(icon.Images()[2].BitCount, 32);  // 8-bit RGBA
  // A PNG file starts with one non-letter byte, followed by these three letters.
  EXPECT_EQ(icon.Images()[2].Data.substr(1, 3), "PNG");
  // The handle is the image of the system icon size.
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  // The whole file comes back byte for byte, including the two images the handle was not made
  // from.
  EXPECT_EQ(Save(icon), file);
  // The fixture's corner is transparent, its centre opaque yellow.
  const auto obj = win::LookupIcon(icon.Handle());
  // A mask bit of 1 means transparent and 0 opaque.
  EXPECT_EQ(obj->Mask->Value(0, 0), 1u);
  EXPECT_EQ(obj->Mask->Value(16, 16), 0u);
  EXPECT_EQ(obj->Color->Pixel(16, 16), static_cast<rtl::TColor>(250 | (210 << 8) | (40 << 16)));
}

// An 8 x 8 bitmap icon of Bpp bits: pixel (x, y) is palette entry (x + y) % 2 (red, blue) or
// that colour directly at 24 bits; the mask is 1 in the top row.
std::string PaletteIcon(uint16_t Bpp) {
  const int w = 8, h = 8;
  const int colours = Bpp <= 8 ? (1 << Bpp) : 0;
  // Rows are padded to whole 32-bit units. For 8 pixels this gives 4 bytes at 1 and 4 bits, 8
  // bytes at 8 bits and 24 bytes at 24 bits: (8 * 24 + 31) / 32 = 6 units. The one-bit mask row
  // needs 1 byte and is padded to 4.
  const int stride = ((w * Bpp + 31) / 32) * 4, mstride = 4;
  std::string img;
  win::AppendLE32(img, 40);
  win::AppendLE32(img, w);
  // An icon's bitmap header counts the colour rows and the mask rows together, so 8 rows are given
  // as 16.
  win::AppendLE32(img, 2 * h);
  win::AppendLE16(img, 1);
  win::AppendLE16(img, Bpp);
  // Six zero fields of 4 bytes complete the 40-byte header: 12 bytes for the first three values, 4
  // for the next two and 24 here.
  for (int i = 0; i < 6; ++i) win::AppendLE32(img, 0);
  for (int i = 0; i < colours; ++i) {
    // Written low byte first, 0x00FF0000 becomes 00 00 FF 00, which is blue 0, green 0, red 255.
    // Entries after the second are black and not used by a pixel.
    const uint32_t c = i == 0 ? 0x00FF0000 : i == 1 ? 0x000000FF : 0;  // BGRA: red, blue
    win::AppendLE32(img, c);
  }
  // Bitmap rows are stored bottom up, so the last row is written first.
  for (int y = h - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < w; ++x) {
      const int v = (x + y) % 2;
      if (Bpp == 24) {
        row[3 * x] = v ? '\xFF' : 0;      // blue
        row[3 * x + 2] = v ? 0 : '\xFF';  // red
      } else {
        const int bit = x * Bpp;
        // The leftmost pixel takes the highest bits of a byte. At 4 bits, pixel 0 is shifted by 4
        // and pixel 1 by 0; at 1 bit, pixel 0 is shifted by 7.
        row[bit / 8] = static_cast<char>(row[bit / 8] | (v << (8 - Bpp - bit % 8)));
      }
    }
    img += row;
  }
  // The mask is bottom up too, so the top row, the transparent one, is written last.
  for (int y = h - 1; y >= 0; --y)
    img += std::string(y == 0 ? "\xFF" : "\0", 1) + std::string(mstride - 1, '\0');
  // The length is given because the text contains zero bytes, at which a plain C string would end.
  // The fields are a reserved 0, type 1 for an icon and one image.
  std::string file("\0\0\1\0\1\0", 6);
  file += std::string("\x08\x08\0\0\1\0", 6);
  win::AppendLE16(file, Bpp);
  win::AppendLE32(file, static_cast<uint32_t>(img.size()));
  // The image follows the 6-byte header and a single 16-byte entry, hence offset 22.
  win::AppendLE32(file, 22);
  return file + img;
}

TEST(TIcon, ReadsPaletteAndTrueColourImages) {
  for (const uint16_t bpp : {1, 4, 8, 24}) {
    TIcon icon;
    Load(icon, PaletteIcon(bpp));
    const auto obj = win::LookupIcon(icon.Handle());
    ASSERT_EQ(icon.Width(), 8) << bpp;
    EXPECT_EQ(icon.Images()[0].BitCount, bpp);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(obj->Mask->Value(x, y), y == 0 ? 1u : 0u) << bpp << " " << x << "," << y;
        EXPECT_EQ(obj->Color->Pixel(x, y), (x + y) % 2 ? clBlue : clRed)
            << bpp << " " << x << "," << y;
      }
    // Written from the handle it comes back the same, as 32 bits.
    TIcon again;
    // Only a copied handle is passed on, not the file bytes, so saving has to build the image from
    // the handle.
    again.SetHandle(win::CopyIcon(icon.Handle()));
    TIcon back;
    Load(back, Save(again));
    // For (3, 5) the sum is 8, which is even, so the pixel is red; (3, 0) lies in the transparent
    // top row.
    EXPECT_EQ(win::LookupIcon(back.Handle())->Color->Pixel(3, 5), clRed) << bpp;
    EXPECT_EQ(win::LookupIcon(back.Handle())->Mask->Value(3, 0), 1u) << bpp;
  }
}

TEST(TIcon, AHandleRoundTripsThroughTheOneImageFile) {
  for (const bool cursor : {false, true}) {
    TIcon out;
    // Width and height differ on purpose, so that exchanging them anywhere would show.
    out.SetHandle(MakeIcon(24, 20, cursor));
    const std::string file = Save(out);
    EXPECT_EQ(win::GetLE16(file.data() + 2), 1);  // always written as an icon
    ASSERT_EQ(out.Images().size(), 1u);
    EXPECT_EQ(out.Images()[0].BitCount, 32);
    TIcon in;
    Load(in, file);
    ASSERT_EQ(in.Width(), 24);
    ASSERT_EQ(in.Height(), 20);
    const auto a = win::LookupIcon(out.Handle()), b = win::LookupIcon(in.Handle());
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) {
        ASSERT_EQ(a->Mask->Value(x, y), b->Mask->Value(x, y)) << x << "," << y;
        // Colours are compared for opaque pixels only; what lies under a transparent pixel need
        // not survive the file.
        if (!a->Mask->Value(x, y)) {
          ASSERT_EQ(a->Color->Pixel(x, y), b->Color->Pixel(x, y));
        }
      }
  }
}

TEST(TIcon, ACursorFileGivesACursorWithItsHotSpot) {
  std::string file = ThreeIco();
  // Byte 2 is the low byte of the file type; 2 makes it a cursor file. Offsets 10 and 12, which
  // hold planes and bit count in an icon entry, then hold the hot spot.
  file[2] = 2;
  win::PutLE16(file.data() + 10, 5);  // the first entry's hot spot, the one of the 16 x 16
  win::PutLE16(file.data() + 12, 6);
  TIcon icon;
  Load(icon, file);
  EXPECT_EQ(icon.FileType(), 2);
  const auto obj = win::LookupIcon(icon.Handle());
  EXPECT_FALSE(obj->Icon);
  EXPECT_EQ(obj->HotX, 5u);
  EXPECT_EQ(obj->HotY, 6u);
}

TEST(TIcon, DrawsOnlyItsOpaquePixels) {
  TIcon icon;
  icon.SetHandle(MakeIcon(4, 4));  // mask 1 on the diagonal
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(10, 10);  // white
  b.Canvas()->Draw(3, 2, &icon);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Diagonal pixels keep the white ground, and the others show the colour MakeIcon gave them.
      const TColor want = x == y ? clWhite : static_cast<TColor>(x | (y << 8) | 0x800000);
      EXPECT_EQ(b.Canvas()->Pixels(3 + x, 2 + y), want) << x << "," << y;
    }
  // The picture covers columns 3 to 6, so columns 2 and 7 on either side must stay white.
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clWhite);
  EXPECT_EQ(b.Canvas()->Pixels(7, 2), clWhite);
}

TEST(TIcon, OwnsItsHandle) {
  const int64_t icons = win::LiveHandleCount(win::hkIcon);
  {
    TIcon icon;
    icon.SetHandle(MakeIcon(16, 16));
    icon.SetHandle(MakeIcon(16, 16));  // the first one goes
    EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons + 1);
    TIcon copy;
    copy.Assign(&icon);
    EXPECT_NE(copy.Handle(), icon.Handle());
    EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons + 2);
    // After the release the icon has no handle at all, and the caller has to destroy the one it
    // received; otherwise the count below would stay one too high.
    const win::HICON h = copy.ReleaseHandle();
    EXPECT_EQ(copy.Handle(), 0);
    win::DestroyIcon(h);
  }
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons);
  TIcon empty;
  // With no image there is nothing to write, so saving throws and does not produce an empty file.
  EXPECT_THROW(Save(empty), rtl::EInvalidGraphic);
  EXPECT_THROW(empty.SetWidth(3), rtl::EInvalidGraphicOperation);
}

// Every count, size and offset is checked: a damaged file is refused and the icon stays as it
// was.
TEST(TIcon, DamagedFilesAreRefusedAndLeaveTheIconAlone) {
  const std::string good = ThreeIco();
  // An entry holds the image size at offset 8 and the image position at offset 12. For the first
  // entry, which starts at 6, these are 14 and 18 in the file.
  const uint32_t first = win::GetLE32(good.data() + 18);  // offset of the 16 x 16 image
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Offsets 0, 2 and 4 are the reserved field, type and count. Relative to the image, 4 is the
  // width, 8 the doubled height, 14 the bit count and 16 the compression. A height of 33 cannot be
  // split evenly between picture and mask, and 30 bytes end inside a directory of 6 + 3 * 16 = 54.
  const Case cases[] = {
      {"empty", [](std::string& f) { f.clear(); }},
      {"reserved not 0", [](std::string& f) { f[0] = 1; }},
      {"type 3", [](std::string& f) { f[2] = 3; }},
      {"no images", [](std::string& f) { win::PutLE16(f.data() + 4, 0); }},
      {"257 images", [](std::string& f) { win::PutLE16(f.data() + 4, 257); }},
      {"directory cut", [](std::string& f) { f.resize(30); }},
      {"image past the end", [](std::string& f) { win::PutLE32(f.data() + 18, 0xFFFFFFF0); }},
      {"image size 0", [](std::string& f) { win::PutLE32(f.data() + 14, 0); }},
      {"odd biHeight", [&](std::string& f) { win::PutLE32(f.data() + first + 8, 33); }},
      {"negative width", [&](std::string& f) { win::PutLE32(f.data() + first + 4, 0xFFFFFFF0); }},
      {"huge width", [&](std::string& f) { win::PutLE32(f.data() + first + 4, 0x7FFFFFFF); }},
      {"bit count 7", [&](std::string& f) { win::PutLE16(f.data() + first + 14, 7); }},
      {"compressed", [&](std::string& f) { win::PutLE32(f.data() + first + 16, 1); }},
      {"header size past the image",
       [&](std::string& f) { win::PutLE32(f.data() + first, 0x10000); }},
      {"colour bits cut", [&](std::string& f) { win::PutLE32(f.data() + 14, 40 + 100); }},
      {"PNG without its header",
       [](std::string& f) {
         const uint32_t at = win::GetLE32(f.data() + 6 + 32 + 12);
         // The PNG signature takes 8 bytes and the chunk length 4, so this changes the first
         // letter of the first chunk's name.
         f[at + 12] = 'X';
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from an undamaged copy, so the damages do not add up.
    std::string bad = good;
    c.damage(bad);
    TIcon icon;
    icon.SetHandle(MakeIcon(16, 16));
    const win::HICON before = icon.Handle();
    // The base class is named here, so any of the library's exception types counts as a refusal.
    EXPECT_THROW(Load(icon, bad), rtl::Exception) << c.what;
    EXPECT_EQ(icon.Handle(), before) << c.what;
  }
  // The messages say what was wrong.
  TIcon icon;
  // Six bytes with an image count of 0; the message must name the directory as the part that is
  // wrong.
  EXPECT_EQ(
      test::MessageOf<rtl::EInvalidGraphic>([&] { Load(icon, std::string("\0\0\1\0\0\0", 6)); }),
      "Icon image is not valid: directory");
}

TEST(TIcon, AnIconOfPngImagesOnlyKeepsThePngAndWritesItBack) {
  const std::string three = ThreeIco();
  const uint32_t size = win::GetLE32(three.data() + 6 + 32 + 8);
  const uint32_t at = win::GetLE32(three.data() + 6 + 32 + 12);
  const std::string png = three.substr(at, size);
  std::string file("\0\0\1\0\1\0", 6);
  // Width and height are single bytes, and 0 stands for 256. Then come one plane and 32 bits.
  file += std::string("\0\0\0\0\1\0\x20\0", 8);
  win::AppendLE32(file, size);
  win::AppendLE32(file, 22);
  file += png;
  TIcon icon;
  Load(icon, file);
  EXPECT_EQ(icon.Width(), 256);
  TIcon copy;
  copy.SetHandle(win::CopyIcon(icon.Handle()));  // a handle alone still carries the PNG
  EXPECT_EQ(Save(copy), file);
}

// A one-image icon file of Png (W x H).
std::string PngIconFile(const std::string& Png, int W, int H) {
  std::string file("\0\0\1\0\1\0", 6);
  // One byte holds the size, so a side of 256 must be passed as 0.
  file += static_cast<char>(W);
  file += static_cast<char>(H);
  file += std::string("\0\0\1\0\x20\0", 6);
  win::AppendLE32(file, static_cast<uint32_t>(Png.size()));
  win::AppendLE32(file, 22);
  return file + Png;
}

#ifndef _WIN32
// These check the codecs against PIL, run as a Linux program: Linux only.
// A PNG written by PIL, its pixels as PIL reads them (R, G, B, A a pixel, top row first).
struct PilPng {
  std::string png, rgba;
};
// Python draws the picture, saves it in the given mode and reads the saved file back as RGBA. The
// expected pixels thus already include what the conversion to grey or to a palette has changed.
PilPng MakePilPng(const test::TempDrive& Drive, const char* Mode) {
  const std::string dir = Drive.Folder().string();
  // Every fifth diagonal is clear, the left half is otherwise opaque, and the right half has alpha
  // from 40 in the top row to 226 in the bottom one. All three kinds of alpha are thus present.
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "im = Image.new('RGBA', (32, 32))\n"
      "for y in range(32):\n"
      "  for x in range(32):\n"
      "    a = 0 if (x + y) % 5 == 0 else (255 if x < 16 else 40 + 6 * y)\n"
      "    im.putpixel((x, y), (7 * x, 255 - 7 * y, (x * y) % 256, a))\n"
      "im = im.convert(sys.argv[1]) if sys.argv[1] != 'RGBA' else im\n"
      "im.save(sys.argv[2] + '/p.png')\n"
      "open(sys.argv[2] + '/p.rgba', 'wb').write(Image.open(sys.argv[2] + '/p.png')"
      ".convert('RGBA').tobytes())\n";
  std::ofstream(dir + "/make.py") << script;
  const test::HostRun r = test::RunHost("/usr/bin/python3 " + test::ShellQuote(dir + "/make.py") +
                                        " " + Mode + " " + test::ShellQuote(dir));
  EXPECT_EQ(r.code, 0);
  return {test::ReadHostFile(dir + "/p.png"), test::ReadHostFile(dir + "/p.rgba")};
}

TEST(TIcon, APngImageBecomesBitmapsOfItsOwnPixels) {
  if (test::RunHost("/usr/bin/python3 -c 'import PIL'").code != 0) {
    // A missing PIL is a failure, not a skip, so the comparison cannot drop out unnoticed.
    GTEST_FAIL() << "python3-pil is not installed";
  }
  test::TempDrive drive;
  // RGBA, grey with alpha, and a palette PNG whose transparency sits in a tRNS chunk.
  for (const char* mode : {"RGBA", "LA", "P"}) {
    const PilPng pil = MakePilPng(drive, mode);
    // This also stops the test if the Python run failed and left no pixels, before they are
    // indexed below.
    ASSERT_EQ(pil.rgba.size(), 32u * 32u * 4u) << mode;
    // The PNG beside a 16 x 16 bitmap image: the 32 x 32 PNG is the handle's picture.
    const std::string three = ThreeIco();
    const uint32_t dib_size = win::GetLE32(three.data() + 6 + 8);
    const uint32_t dib_at = win::GetLE32(three.data() + 6 + 12);
    std::string file("\0\0\1\0\2\0", 6);
    file += three.substr(6, 8);
    win::AppendLE32(file, dib_size);
    // Two entries now follow the header: 6 + 2 * 16 = 38. The PNG is placed directly after the
    // bitmap image.
    win::AppendLE32(file, 38);
    file += std::string("\x20\x20\0\0\1\0\x20\0", 8);
    win::AppendLE32(file, static_cast<uint32_t>(pil.png.size()));
    win::AppendLE32(file, 38 + dib_size);
    file += three.substr(dib_at, dib_size) + pil.png;
    TIcon icon;
    Load(icon, file);
    ASSERT_EQ(icon.Width(), 32) << mode;
    ASSERT_EQ(icon.Images().size(), 2u);
    EXPECT_TRUE(icon.Images()[1].Png);
    const auto obj = win::LookupIcon(icon.Handle());
    ASSERT_TRUE(obj->Color);
    ASSERT_EQ(obj->Color->Bpp(), 32);
    int clear = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint8_t* want = reinterpret_cast<const uint8_t*>(pil.rgba.data()) + 4 * (32 * y + x);
        // The handle's rows hold blue, green, red, alpha, while PIL gives red, green, blue, alpha.
        // Bytes 0 and 2 are therefore compared crosswise.
        const uint8_t* got = obj->Color->Row(y) + 4 * x;
        ASSERT_EQ(got[3], want[3]) << mode << " alpha at " << x << "," << y;
        ASSERT_EQ(obj->Mask->Value(x, y), want[3] == 0 ? 1u : 0u) << mode << " " << x << "," << y;
        clear += want[3] == 0;
        if (want[3] == 0) continue;  // the colour of a clear pixel is the encoder's business
        ASSERT_EQ(got[0], want[2]) << mode << " blue at " << x << "," << y;
        ASSERT_EQ(got[1], want[1]) << mode;
        ASSERT_EQ(got[2], want[0]) << mode;
      }
    // About a fifth of the 1024 pixels should be clear, so this guards against a mode that lost
    // its transparency and would make the mask checks empty.
    EXPECT_GT(clear, 100) << mode;
    // Unchanged, the icon is written back as read; a handle alone writes its PNG.
    EXPECT_EQ(Save(icon), file) << mode;
    TIcon copy;
    copy.SetHandle(win::CopyIcon(icon.Handle()));
    EXPECT_EQ(Save(copy), PngIconFile(pil.png, 32, 32)) << mode;
  }
}

#endif  // _WIN32

TEST(TIcon, ADamagedPngImageIsRefused) {
  gdiplus::TRaster r;
  ASSERT_EQ(gdiplus::AllocateRaster(8, 8, &r), gdiplus::Ok);
  // Multiplying by 37 gives varied bytes, alpha included, so that the pixels are not all alike.
  for (size_t i = 0; i < r.Pixels.size(); ++i) r.Pixels[i] = static_cast<uint8_t>(i * 37);
  std::string png;
  ASSERT_EQ(gdiplus::EncodePng(r, true, &png), gdiplus::Ok);
  {
    TIcon good;
    Load(good, PngIconFile(png, 8, 8));
    // The undamaged PNG must load first, or the refusals below would prove nothing. 32 bytes are
    // one row of 8 pixels.
    EXPECT_EQ(std::memcmp(win::LookupIcon(good.Handle())->Color->Row(0), r.Row(0), 32), 0);
  }
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // A PNG ends with a 12-byte end chunk, and the 4 bytes before it are the previous chunk's
  // checksum, so byte 20 from the end lies in that chunk's data. Byte 19 is the low byte of the
  // width, which is stored high byte first from byte 16.
  const Case cases[] = {
      {"pixel data changed", [](std::string& p) { p[p.size() - 20] ^= 0x55; }},
      {"cut inside the pixel data", [](std::string& p) { p.resize(p.size() - 24); }},
      {"header says 9 x 8", [](std::string& p) { p[19] = 9; }},  // its CRC no longer fits
  };
  for (const Case& c : cases) {
    std::string bad = png;
    c.damage(bad);
    TIcon icon;
    icon.SetHandle(MakeIcon(16, 16));
    const win::HICON before = icon.Handle();
    EXPECT_EQ(test::MessageOf<rtl::EInvalidGraphic>([&] { Load(icon, PngIconFile(bad, 8, 8)); }),
              "Icon image is not valid: PNG image data")
        << c.what;
    EXPECT_EQ(icon.Handle(), before) << c.what;
  }
  // Only the image the handle is made of is decoded: a damaged 256 x 256 PNG beside the 32 x 32
  // bitmap is kept as bytes and written back as read.
  std::string three = ThreeIco();
  const uint32_t at = win::GetLE32(three.data() + 6 + 32 + 12);
  const uint32_t size = win::GetLE32(three.data() + 6 + 32 + 8);
  // Damages the 256 x 256 image only; the 32 x 32 bitmap that the handle is made from stays
  // intact.
  three[at + size - 20] ^= 0x55;
  TIcon icon;
  Load(icon, three);
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(Save(icon), three);
  // As the only image, the same damaged PNG has to be decoded for the handle, so now the load must
  // fail. The zeros stand for 256 x 256.
  std::string alone = PngIconFile(three.substr(at, size), 0, 0);
  EXPECT_THROW(Load(icon, alone), rtl::EInvalidGraphic);
}

TEST(TIcon, DrawsAPngImageBlendedByItsAlpha) {
  gdiplus::TRaster r;
  ASSERT_EQ(gdiplus::AllocateRaster(3, 1, &r), gdiplus::Ok);
  // Each pixel is given as blue, green, red, alpha.
  const uint8_t pixels[] = {0,   0,   255, 128,  // red, half covering
                            255, 0,   0,   255,  // blue, opaque
                            0,   255, 0,   0};   // green, clear
  std::memcpy(r.Pixels.data(), pixels, sizeof pixels);
  std::string png;
  ASSERT_EQ(gdiplus::EncodePng(r, true, &png), gdiplus::Ok);
  TIcon icon;
  Load(icon, PngIconFile(png, 3, 1));
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(4, 1);  // white
  target.Canvas()->Draw(1, 0, &icon);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clWhite);
  // Red stays 255, as both sides have it. Green and blue keep 255 * (255 - 128) / 255 = 127 of the
  // white, which is 0x7F.
  EXPECT_EQ(target.Canvas()->Pixels(1, 0), static_cast<TColor>(0x7F7FFF));  // red over white
  EXPECT_EQ(target.Canvas()->Pixels(2, 0), static_cast<TColor>(0xFF0000));
  EXPECT_EQ(target.Canvas()->Pixels(3, 0), clWhite);
}

TEST(TImageList, AddsCopiesOfIconsOfItsOwnSize) {
  const int64_t icons = win::LiveHandleCount(win::hkIcon);
  {
    TImageList list;
    EXPECT_EQ(list.Width(), 16);
    TIcon a;
    a.SetHandle(MakeIcon(16, 16));
    EXPECT_EQ(list.AddIcon(&a), 0);
    EXPECT_EQ(list.AddIcon(&a), 1);
    // Takes the icon's handle away; reading image 1 afterwards shows that the list does not depend
    // on it.
    a.SetHandle(0);  // the list keeps its own copies
    EXPECT_EQ(list.Count(), 2);
    TIcon back;
    list.GetIcon(1, &back);
    EXPECT_EQ(back.Width(), 16);
    EXPECT_EQ(win::LookupIcon(back.Handle())->Mask->Value(3, 3), 1u);
    // With two images the valid indexes are 0 and 1.
    EXPECT_THROW(list.GetIcon(2, &back), rtl::EListError);
    TIcon big;
    big.SetHandle(MakeIcon(32, 32));
    EXPECT_EQ(test::MessageOf<rtl::EInvalidGraphicOperation>([&] { list.AddIcon(&big); }),
              "Invalid image size");
    TIcon empty;
    EXPECT_THROW(list.AddIcon(&empty), rtl::EInvalidGraphicOperation);
    // Neither refused icon may have left an entry behind.
    EXPECT_EQ(list.Count(), 2);
    // A new size empties the list, since its images must all have the list's size. The 32 x 32
    // icon refused before now fits and gets index 0.
    list.SetSize(32, 32);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.AddIcon(&big), 0);
  }
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons);
}

}  // namespace
}  // namespace zuv::vcl
