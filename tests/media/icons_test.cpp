/*
 * Checks the conversion of a BMP file to an icon file and the saving of an icon handle, both by
 * reading back what was written. PutBmp draws the input, BmpToIcon writes the icon, and Read loads
 * it again and sorts its pixels into clear and coloured ones for comparison. MakeIcon supplies a
 * handle with a known mask for SaveIcon, whose output is checked byte by byte. Live handle counts
 * taken before and after a call show whether it released what it created or took over. On Linux,
 * icotool and PIL read the same icons as an independent check.
 */
#include "zuvedazaro/media/icons.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#include "support/hostprogram.h"
#endif
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"

namespace zuv::kelfunction {
namespace {

using Pixel = std::pair<int, int>;

// Writes a 24-bit BMP of W x H filled with Fill, with the given pixels set.
void PutBmp(test::TempDrive& Drive, const char* Name, int W, int H, rtl::TColor Fill,
            const std::vector<std::pair<Pixel, rtl::TColor>>& Pixels) {
  // A 24-bit bitmap has no alpha channel, so transparency in the resulting icon can come only from
  // the colour key.
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf24bit);
  b.SetSize(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.Canvas()->SetPixels(x, y, Fill);
  // Set after the fill, so that these pixels replace the background colour.
  for (const auto& [p, c] : Pixels) b.Canvas()->SetPixels(p.first, p.second, c);
  b.SaveToFile(Drive.Name(Name));
}

// The transparent pixels and the colours of the opaque ones of an icon file's handle.
struct Picture {
  // Each pixel goes into exactly one of the two containers, so for a 32 x 32 icon their sizes add
  // up to 1024.
  std::set<Pixel> clear;
  std::map<Pixel, rtl::TColor> colour;
};

Picture Read(const std::string& File) {
  vcl::TIcon icon;
  icon.LoadFromFile(File);
  const auto obj = win::LookupIcon(icon.Handle());
  Picture p;
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) {
      // A mask value of 1 means transparent; the colour bitmap counts only where the mask is 0.
      if (obj->Mask->Value(x, y)) {
        p.clear.insert({x, y});
      } else {
        p.colour[{x, y}] = obj->Color->Pixel(x, y);
      }
    }
  return p;
}

class BmpToIconTest : public ::testing::Test {
 protected:
  // The Windows name of a file in the drive.
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  test::TempDrive drive_;
};

TEST_F(BmpToIconTest, TheBottomLeftColourIsTransparentAndBlackStaysBlack) {
  // 40 x 40: cut at 32 x 32. Key red at (0, 31).
  PutBmp(drive_, "a.bmp", 40, 40, vcl::clRed,
         {{{1, 1}, vcl::clBlack}, {{2, 2}, vcl::clBlue}, {{3, 3}, 0x00F8F9FA}});
  // Both counts are taken after PutBmp, so that its own bitmap does not affect the comparison.
  const int64_t icons = win::LiveHandleCount(win::hkIcon);
  const int64_t bitmaps = win::LiveHandleCount(win::hkBitmap);
  ASSERT_TRUE(BmpToIcon(N("a.bmp"), N("a.ico")));
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons);
  EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), bitmaps);
  const Picture p = Read(N("a.ico"));
  // Only the three drawn pixels differ from the red key: 1024 - 3 = 1021 are clear. The last 8
  // rows and columns of the source do not reach the icon.
  EXPECT_EQ(p.clear.size(), 32u * 32u - 3u);
  EXPECT_EQ(p.colour.at({1, 1}), vcl::clBlack);
  EXPECT_EQ(p.colour.at({2, 2}), vcl::clBlue);
  EXPECT_EQ(p.colour.at({3, 3}), vcl::clBlack);  // the marker colour comes out opaque black
}

TEST_F(BmpToIconTest, ABlackKeyMakesEveryBlackPixelTransparent) {
  PutBmp(drive_, "b.bmp", 32, 32, vcl::clBlack, {{{5, 5}, vcl::clLime}});
  ASSERT_TRUE(BmpToIcon(N("b.bmp"), N("b.ico")));
  const Picture p = Read(N("b.ico"));
  // A fatal check, because at() below would throw if the only opaque pixel were a different one.
  ASSERT_EQ(p.colour.size(), 1u);
  EXPECT_EQ(p.colour.at({5, 5}), vcl::clLime);
}

TEST_F(BmpToIconTest, ASmallBitmapLeavesWhiteThatIsTransparentWhenItIsTheKey) {
  // 8 x 8 blue with a white pixel: the bottom-left (0, 31) is the new bitmap's white.
  PutBmp(drive_, "c.bmp", 8, 8, vcl::clBlue, {{{1, 1}, vcl::clWhite}});
  ASSERT_TRUE(BmpToIcon(N("c.bmp"), N("c.ico")));
  const Picture p = Read(N("c.ico"));
  // The 8 x 8 area has 64 pixels and one of them is white like the key, which leaves 63 opaque.
  // The clear pixel (1, 1) comes from the source itself, while (20, 20) lies in the area around
  // it.
  EXPECT_EQ(p.colour.size(), 63u);
  EXPECT_TRUE(p.clear.count({1, 1}));
  EXPECT_TRUE(p.clear.count({20, 20}));
  EXPECT_EQ(p.colour.at({0, 0}), vcl::clBlue);
}

TEST_F(BmpToIconTest, LoadErrorsRaiseAndLaterErrorsGiveFalse) {
  EXPECT_THROW(BmpToIcon(N("missing.bmp"), N("x.ico")), rtl::EFOpenError);
  drive_.Put("bad.bmp", "not a bitmap at all");
  EXPECT_THROW(BmpToIcon(N("bad.bmp"), N("x.ico")), rtl::EInvalidGraphic);
  PutBmp(drive_, "ok.bmp", 4, 4, vcl::clRed, {});
  // Here the bitmap loads and only the save fails, so the count shows that the icon is released on
  // the failure path too.
  const int64_t icons = win::LiveHandleCount(win::hkIcon);
  EXPECT_FALSE(BmpToIcon(N("ok.bmp"), N("no/such/folder/x.ico")));
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons);
}

// Builds a 32 x 32 icon that is transparent where x + y is divisible by 3. The caller owns the
// handle and must release it or pass it to SaveIcon.
win::HICON MakeIcon() {
  const win::HBITMAP mask = win::CreateDibBitmap(32, 32, 1);
  const win::HBITMAP colour = win::CreateDibBitmap(32, 32, 32);
  auto m = win::LookupBitmap(mask);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) m->SetValue(x, y, (x + y) % 3 == 0 ? 1 : 0);
  // An opaque pixel: 1 + 0 = 1 is not divisible by 3.
  win::LookupBitmap(colour)->SetPixel(1, 0, vcl::clRed);
  win::ICONINFO info;
  info.hbmMask = mask;
  info.hbmColor = colour;
  const win::HICON h = win::CreateIconIndirect(info);
  // CreateIconIndirect copies both bitmaps, so the originals still belong to this function and
  // would leak if not deleted here.
  win::DeleteObject(mask);
  win::DeleteObject(colour);
  return h;
}

TEST(SaveIcon, TakesTheHandleOverOnEveryPath) {
  test::TempDrive drive;
  const int64_t icons = win::LiveHandleCount(win::hkIcon);
  SaveIcon(MakeIcon(), drive.Name("s.ico"));
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons);
  const std::string file = drive.Get("s.ico");
  // 22 bytes of directory and entry, 40 of bitmap header, 4096 of 32-bit pixels, and a 1-bit mask
  // of 4 bytes a row: 4286 in total. The check is fatal because the reads below use fixed offsets.
  ASSERT_EQ(file.size(), 22u + 40u + 32u * 32u * 4u + 4u * 32u);
  EXPECT_EQ(file.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  // The entry's last field is the offset of the image data, which starts right after the 22 bytes.
  EXPECT_EQ(win::GetLE32(file.data() + 18), 22u);
  // The height in an icon's bitmap header covers the colour rows and the mask rows together, hence
  // 2 x 32.
  EXPECT_EQ(win::GetLE32(file.data() + 22 + 8), 64u);  // biHeight = 2H
  // Alpha is 0 exactly where the mask is 1 (rows bottom-up).
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Pixels start at 22 + 40 = 62 and alpha is the fourth byte of each. For (0, 0) the row is
      // 31, so the byte is at 62 + 31 * 32 * 4 + 3 = 4033.
      const uint8_t alpha = static_cast<uint8_t>(file[62 + ((31 - y) * 32 + x) * 4 + 3]);
      ASSERT_EQ(alpha, (x + y) % 3 == 0 ? 0 : 255) << x << "," << y;
    }
  // The handle is passed on without being kept, so only SaveIcon can release it, even when it
  // throws.
  EXPECT_THROW(SaveIcon(MakeIcon(), drive.Name("no/folder/s.ico")), rtl::EFCreateError);
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons);
  EXPECT_THROW(SaveIcon(win::HICON{0}, drive.Name("t.ico")), rtl::EInvalidGraphic);
}

#ifndef _WIN32
// icotool extracts the image as a PNG whose alpha PIL reads: 0 exactly where the icon is clear.
// icotool and PIL are Linux programs.
TEST_F(BmpToIconTest, IcotoolAndPilSeeTheTransparentPixels) {
  // A missing tool fails the test instead of skipping it, so the check cannot drop out unnoticed.
  if (!test::HostHas("icotool") || test::RunHost("/usr/bin/python3 -c 'import PIL'").code != 0) {
    GTEST_FAIL() << "icotool (icoutils) or python3-pil is not installed";
  }
  PutBmp(drive_, "d.bmp", 32, 32, vcl::clRed, {{{4, 6}, vcl::clBlack}, {{9, 2}, vcl::clYellow}});
  ASSERT_TRUE(BmpToIcon(N("d.bmp"), N("d.ico")));
  SaveIcon(MakeIcon(), N("s.ico"));
  const std::string dir = drive_.Folder().string();
  const test::HostRun list = test::RunHost("icotool -l " + test::ShellQuote(dir + "/d.ico"));
  EXPECT_EQ(list.out, "--icon --index=1 --width=32 --height=32 --bit-depth=32 --palette-size=0\n");
  for (const char* name : {"d", "s"}) {
    const std::string ico = dir + "/" + name + ".ico", png = dir + "/" + name + ".png";
    ASSERT_EQ(
        test::RunHost("icotool -x -o " + test::ShellQuote(png) + " " + test::ShellQuote(ico)).code,
        0);
    // Prints, for each file given, its size and the sorted list of fully opaque pixels.
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "for f in sys.argv[1:]:\n"
        "  im = Image.open(f).convert('RGBA')\n"
        "  print(im.size, sorted((x, y) for y in range(32) for x in range(32)"
        " if im.getpixel((x, y))[3] == 255))\n";
    drive_.Put("alpha.py", script);
    const test::HostRun r =
        test::RunHost("/usr/bin/python3 " + test::ShellQuote(dir + "/alpha.py") + " " +
                      test::ShellQuote(png) + " " + test::ShellQuote(ico));
    ASSERT_EQ(r.code, 0) << name;
    const Picture p = Read(N(std::string(name) + ".ico"));
    // Builds the text Python prints for that list. For d.ico it is "(32, 32) [(4, 6), (9, 2)]".
    std::string want = "(32, 32) [";
    bool first = true;
    // The set orders pairs by x and then y, as Python sorts tuples, so the two texts can be
    // compared directly.
    std::set<Pixel> opaque;
    for (const auto& [xy, c] : p.colour) opaque.insert(xy);
    for (const Pixel& xy : opaque) {
      want +=
          (first ? "(" : ", (") + std::to_string(xy.first) + ", " + std::to_string(xy.second) + ")";
      first = false;
    }
    want += "]\n";
    EXPECT_EQ(r.out, want + want) << name;  // the extracted PNG and the icon itself
  }
}
#endif

}  // namespace
}  // namespace zuv::kelfunction
