/*
 * Checks the conversion between icon and cursor files and the reading of a hot spot from a file, a
 * stream's bytes or a handle. Both file kinds share one layout: a type word at offset 2, 1 for
 * icons and 2 for cursors, and in the first entry two words at offsets 10 and 12, which are planes
 * and bit count in an icon but the hot spot in a cursor. Converting patches just those bytes, so
 * the tests write a file to a temporary drive, convert it and compare it byte by byte with the
 * original.
 */
#include "zuvedazaro/media/cursors.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hostfiles.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"

#ifndef _WIN32
#include "support/hostprogram.h"
#endif

namespace zuv::kelfunction {
namespace {

std::string ThreeIco() {
  return test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico");
}

// Each test gets its own drive with a fresh three.ico, while ico_ keeps the same bytes in memory
// for comparison.
class CursorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ico_ = ThreeIco();
    drive_.Put("three.ico", ico_);
  }
  test::TempDrive drive_;
  std::string ico_;
};

TEST_F(CursorsTest, Ico2CurStoresTheLow16BitsOfTheHotSpotInTheFirstEntryOnly) {
  struct Case {
    TPoint given, stored;
  };
  // Each coordinate is cut to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535.
  const Case cases[] = {{{0, 0}, {0, 0}},
                        {{3, 7}, {3, 7}},
                        {{65535, 65535}, {65535, 65535}},
                        {{70000, 5}, {4464, 5}},
                        {{-1, 1}, {65535, 1}}};
  for (const Case& c : cases) {
    Ico2Cur(drive_.Name("three.ico"), drive_.Name("out.cur"), c.given);
    EXPECT_EQ(GetCursorHotSpot(drive_.Name("out.cur")), c.stored) << c.given.X;
    const std::string cur = drive_.Get("out.cur");
    ASSERT_EQ(cur.size(), ico_.size());
    EXPECT_EQ(win::GetLE16(cur.data() + 2), 2);
    // Everything else, the other entries' planes and bit counts too, is as it was.
    EXPECT_EQ(cur.substr(14), ico_.substr(14));
    // Bytes 3 to 9: the type's high byte, the image count and the first entry up to the hot spot.
    EXPECT_EQ(cur.substr(3, 7), ico_.substr(3, 7));
  }
}

TEST_F(CursorsTest, Cur2IcoAndIco2CurWriteOnlyTheLowTypeByte) {
  std::string odd = ico_;
  odd[3] = '\x7F';  // high byte of the type
  drive_.Put("odd.ico", odd);
  // With one file as input and output, the input has to be read before it is overwritten.
  Ico2Cur(drive_.Name("odd.ico"), drive_.Name("odd.ico"),
          TPoint{3, 7});  // the same file in and out
  std::string cur = drive_.Get("odd.ico");
  EXPECT_EQ(cur[2], '\x02');
  EXPECT_EQ(cur[3], '\x7F');
  Cur2Ico(drive_.Name("odd.ico"), drive_.Name("back.ico"));
  const std::string back = drive_.Get("back.ico");
  EXPECT_EQ(back[2], '\x01');
  EXPECT_EQ(back[3], '\x7F');
  // Cur2Ico changes the type alone. The original planes 1 and bit count 32 are lost, and the hot
  // spot (3, 7) now reads in their place.
  EXPECT_EQ(win::GetLE16(back.data() + 10), 3);  // planes 3
  EXPECT_EQ(win::GetLE16(back.data() + 12), 7);  // bit count 7
}

TEST_F(CursorsTest, AShortFileGrowsWithZerosNeverStaleBytes) {
  // The length is given because the text starts with zero bytes, which would otherwise end it at
  // once.
  drive_.Put("short.ico", std::string("\x00\x00\x01", 3));
  Ico2Cur(drive_.Name("short.ico"), drive_.Name("short.cur"), TPoint{0x0102, 0x0304});
  // The file grows to 14 bytes, just enough for the hot spot. Bytes 3 to 9 are zero, and 0x0102 is
  // stored low byte first as 02 01.
  EXPECT_EQ(drive_.Get("short.cur"),
            std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x02\x01\x04\x03", 14));
}

TEST_F(CursorsTest, Ico2CurOnAStreamLeavesItAt14) {
  rtl::TMemoryStream s;
  s.WriteBuffer(ico_.data(), static_cast<int32_t>(ico_.size()));
  Ico2Cur(&s, TPoint{9, 10});
  // The stream was at its end before the call, so Ico2Cur finds its own place; it stops right
  // after the second word, 12 + 2 = 14.
  EXPECT_EQ(s.Position(), 14);
  const auto* m = static_cast<const char*>(s.Memory());
  EXPECT_EQ(win::GetLE16(m + 10), 9);
  EXPECT_EQ(win::GetLE16(m + 12), 10);
  EXPECT_EQ(s.Size(), static_cast<int64_t>(ico_.size()));
}

TEST_F(CursorsTest, GetCursorHotSpotOfAFileReadsOnlyItsHeadAndRaisesForLess) {
  // For an icon the "hot spot" is the first entry's planes and bit count.
  EXPECT_EQ(GetCursorHotSpot(drive_.Name("three.ico")), (TPoint{1, 32}));
  // One byte short of the 14 that hold the hot spot.
  drive_.Put("thirteen.cur", std::string(13, '\x01'));
  EXPECT_THROW(GetCursorHotSpot(drive_.Name("thirteen.cur")), rtl::EReadError);
  EXPECT_THROW(GetCursorHotSpot(drive_.Name("missing.cur")), rtl::EFOpenError);
  EXPECT_THROW(Ico2Cur(drive_.Name("missing.ico"), drive_.Name("x.cur"), TPoint{}),
               rtl::EFOpenError);
}

TEST(CursorHandles, TheHotSpotOfAHandleAndNoBitmapLeft) {
  const win::HBITMAP mask = win::CreateDibBitmap(32, 32, 1);
  const win::HBITMAP colour = win::CreateDibBitmap(32, 32, 32);
  win::ICONINFO info;
  info.hbmMask = mask;
  info.hbmColor = colour;
  info.fIcon = win::FALSE;
  info.xHotspot = 5;
  info.yHotspot = 6;
  const win::HICON cursor = win::CreateIconIndirect(info);
  // For an icon the given (5, 6) is ignored and the centre is used, 32 / 2 = 16 each way.
  info.fIcon = win::TRUE;
  const win::HICON icon = win::CreateIconIndirect(info);
  // Counted once both handles exist, so a bitmap left over from a hot spot query would show.
  const int64_t bitmaps = win::LiveHandleCount(win::hkBitmap);
  EXPECT_EQ(GetCursorHotSpot(cursor), (TPoint{5, 6}));
  EXPECT_EQ(GetCursorHotSpot(icon), (TPoint{16, 16}));
  EXPECT_EQ(GetCursorHotSpot(win::HICON{0}), (TPoint{0, 0}));
  EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), bitmaps);
  win::DestroyIcon(cursor);
  win::DestroyIcon(icon);
  // CreateIconIndirect copies the bitmaps, so the originals still belong to the test.
  win::DeleteObject(mask);
  win::DeleteObject(colour);
}

#ifndef _WIN32
// Linux (host): icotool is a Linux program. The cursor file is written by the same code on
// Windows, so the bytes it checks here are the bytes Windows gets.
TEST_F(CursorsTest, IcotoolListsTheCursorWithItsHotSpot) {
  // A missing tool fails the test instead of skipping it, so the check cannot drop out unnoticed.
  if (!test::HostHas("icotool")) GTEST_FAIL() << "icotool (icoutils) is not installed";
  Ico2Cur(drive_.Name("three.ico"), drive_.Name("out.cur"), TPoint{3, 7});
  const test::HostRun r =
      test::RunHost("icotool -l " + test::ShellQuote(drive_.Host("out.cur").string()));
  ASSERT_EQ(r.code, 0);
  // The other entries' planes and bit count read as their hot spots.
  EXPECT_EQ(r.out,
            "--cursor --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0"
            " --hotspot-x=3 --hotspot-y=7\n"
            "--cursor --index=2 --width=32 --height=32 --bit-depth=32 --palette-size=0"
            " --hotspot-x=1 --hotspot-y=32\n"
            "--cursor --index=3 --width=256 --height=256 --bit-depth=32 --palette-size=0"
            " --hotspot-x=1 --hotspot-y=32\n");
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::kelfunction
