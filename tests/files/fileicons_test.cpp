#include "zuvedazaro/files/fileicons.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hostfiles.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/shell/fileinfo.h"

namespace zuv::kelfunction {
namespace {

class FileIconsTest : public ::testing::Test {
 protected:
  void SetUp() override { win::SetBuiltinFileIcons(true); }
  void TearDown() override { win::ResetFileIconSettings(); }
  test::TempDrive drive_;
};

int32_t WidthOf(win::HICON Icon) {
  const auto icon = win::LookupIcon(Icon);
  return icon ? icon->Mask->Width() : -1;
}

TEST_F(FileIconsTest, GetFileIconGivesTheTypeIconOfANameThatNeedNotExist) {
  const win::HICON small = GetFileIcon("C:\\nowhere\\x.txt", true);
  const win::HICON large = GetFileIcon("C:\\nowhere\\x.txt", false);
  ASSERT_NE(small, 0);
  ASSERT_NE(large, 0);
  EXPECT_EQ(WidthOf(small), 16);
  EXPECT_EQ(WidthOf(large), 32);
  // The text icon: the same picture as the shell's for any .txt name.
  win::SHFILEINFOA info;
  win::SHGetFileInfoA("other.TXT", 0, &info, sizeof info,
                      win::SHGFI_ICON | win::SHGFI_USEFILEATTRIBUTES | win::SHGFI_SMALLICON);
  EXPECT_EQ(info.iIcon, win::ficText);
  const auto a = win::LookupIcon(small), b = win::LookupIcon(info.hIcon);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->Color->Bits()), a->Color->BitsSize()),
            std::string(reinterpret_cast<const char*>(b->Color->Bits()), b->Color->BitsSize()));
  for (const win::HICON h : {small, large, info.hIcon}) EXPECT_TRUE(win::DestroyIcon(h));
}

TEST_F(FileIconsTest, GetFileIcon2TakesTheFilesOwnIconAndRefusesLongOrMissingNames) {
  drive_.Put("three.ico", test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico"));
  drive_.Put("app.exe", test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/pe/app64.exe"));
  drive_.Put("a.wav", "RIFF");
  for (const char* name : {"C:\\three.ico", "C:\\app.exe"}) {
    const win::HICON h = GetFileIcon2(name);
    EXPECT_EQ(WidthOf(h), 16) << name;
    win::DestroyIcon(h);
  }
  const win::HICON wav = GetFileIcon2("C:\\a.wav");
  EXPECT_EQ(WidthOf(wav), 32);
  win::DestroyIcon(wav);
  EXPECT_EQ(GetFileIcon2("C:\\missing.exe"), 0);
  EXPECT_EQ(GetFileIcon2("C:\\" + std::string(2047, 'a')), 0);  // 2050 bytes
}

TEST_F(FileIconsTest, AddFileIconToILAddsTheSmallIconAndDestroysTheHandle) {
  vcl::TImageList list;
  const int64_t icons = win::LiveHandleCount(win::hkIcon);
  EXPECT_EQ(AddFileIconToIL("a.txt", &list), 0);
  EXPECT_EQ(AddFileIconToIL("b.exe", &list), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons + 2);  // the list's own copies only
  vcl::TImageList large(32, 32);
  EXPECT_EQ(
      test::MessageOf<rtl::EInvalidGraphicOperation>([&] { AddFileIconToIL("a.txt", &large); }),
      "Invalid image size");
  EXPECT_EQ(win::LiveHandleCount(win::hkIcon), icons + 2);
}

}  // namespace
}  // namespace zuv::kelfunction
