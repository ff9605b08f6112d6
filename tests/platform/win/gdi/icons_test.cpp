#include "zuvedazaro/platform/win/gdi/icons.h"

#include <gtest/gtest.h>

#include "zuvedazaro/platform/win/gdi/regions.h"
// Which system runs the tests (after the library's headers: the system's names, which the
// shield then leaves to the library).
#include "support/hostsystem.h"
#ifdef _WIN32
#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::win {
namespace {

TEST(Icons, MadeFromCopiesAndHandingOutCopies) {
  const HBITMAP mask = CreateDibBitmap(32, 32, 1);
  const HBITMAP colour = CreateDibBitmap(32, 32, 32);
  LookupBitmap(colour)->SetPixel(3, 4, 0x0000FF);
  const int64_t icons = LiveHandleCount(hkIcon), bitmaps = LiveHandleCount(hkBitmap);
  ICONINFO info;
  info.fIcon = FALSE;
  info.xHotspot = 5;
  info.yHotspot = 6;
  info.hbmMask = mask;
  info.hbmColor = colour;
  const HICON cursor = CreateIconIndirect(info);
  ASSERT_NE(cursor, 0);
  EXPECT_EQ(LiveHandleCount(hkIcon), icons + 1);
  EXPECT_EQ(LiveHandleCount(hkBitmap), bitmaps);  // copies, not handles
  DeleteObject(colour);                           // the caller's bitmaps stay the caller's
  DeleteObject(mask);
  ICONINFO out;
  ASSERT_TRUE(GetIconInfo(cursor, &out));
  EXPECT_FALSE(out.fIcon);
  EXPECT_EQ(out.xHotspot, 5u);
  EXPECT_EQ(out.yHotspot, 6u);
  EXPECT_EQ(LookupBitmap(out.hbmColor)->Pixel(3, 4), 0x0000FF);
  EXPECT_EQ(LiveHandleCount(hkBitmap), bitmaps - 2 + 2);  // the two handed out
  DeleteObject(out.hbmMask);
  DeleteObject(out.hbmColor);
  const HICON copy = CopyIcon(cursor);
  EXPECT_TRUE(DestroyIcon(cursor));
  EXPECT_FALSE(DestroyIcon(cursor));
  EXPECT_TRUE(GetIconInfo(copy, &out));
  DeleteObject(out.hbmMask);
  DeleteObject(out.hbmColor);
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_EQ(LiveHandleCount(hkIcon), icons);
  EXPECT_EQ(LiveHandleCount(hkBitmap), bitmaps - 2);
}

TEST(Icons, AnIconsHotSpotIsItsCentreAndBadBitmapsAreRefused) {
  const HBITMAP mask = CreateDibBitmap(16, 32, 1);  // monochrome: AND over XOR
  ICONINFO info;
  info.hbmMask = mask;
  info.xHotspot = 1;
  const HICON icon = CreateIconIndirect(info);
  ICONINFO out;
  ASSERT_TRUE(GetIconInfo(icon, &out));
  EXPECT_TRUE(out.fIcon);
  EXPECT_EQ(out.xHotspot, 8u);
  EXPECT_EQ(out.yHotspot, 8u);
  EXPECT_EQ(out.hbmColor, 0);
  DeleteObject(out.hbmMask);
  DestroyIcon(icon);
  const HGDIOBJ region = CreateRectRgn(0, 0, 1, 1);
  info.hbmColor = region;  // a handle, but not of a bitmap
  if (test::UnderWine()) {
    // Wine makes an icon of a colour "bitmap" that is a region; Windows refuses it.
    const HICON odd = CreateIconIndirect(info);
    EXPECT_NE(odd, 0);
    DestroyIcon(odd);
  } else {
    EXPECT_EQ(CreateIconIndirect(info), 0);
  }
  DeleteObject(region);
  info.hbmMask = 0;
  EXPECT_EQ(CreateIconIndirect(info), 0);
  EXPECT_FALSE(GetIconInfo(12345, &out));
  DeleteObject(mask);
}

}  // namespace
}  // namespace zuv::win
