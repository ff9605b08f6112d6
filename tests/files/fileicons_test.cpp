#include "zuvedazaro/files/fileicons.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hostfiles.h"
#include "support/hostsystem.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/shell/fileinfo.h"
#ifdef _WIN32
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/system/metrics.h"
#endif

namespace zuv::kelfunction {
namespace {

class FileIconsTest : public ::testing::Test {
 protected:
#ifndef _WIN32
  // Linux: the built-in pictures, whatever icon theme the machine has (on Windows the icons
  // are the system's).
  void SetUp() override { win::SetBuiltinFileIcons(true); }
  void TearDown() override { win::ResetFileIconSettings(); }
#endif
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
#ifndef _WIN32
  // The built-in class; on Windows iIcon is the system image list's index.
  EXPECT_EQ(info.iIcon, win::ficText);
#endif
  const auto a = win::LookupIcon(small), b = win::LookupIcon(info.hIcon);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->Color->Bits()), a->Color->BitsSize()),
            std::string(reinterpret_cast<const char*>(b->Color->Bits()), b->Color->BitsSize()));
  for (const win::HICON h : {small, large, info.hIcon}) EXPECT_TRUE(win::DestroyIcon(h));
}

TEST_F(FileIconsTest, GetFileIcon2TakesTheFilesOwnIconAndRefusesLongOrMissingNames) {
  drive_.Put("three.ico", test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico"));
  drive_.Put("app.exe", test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/pe/app64.exe"));
#ifndef _WIN32
  // Linux: the file's own image nearest to 32 x 32 (the fixtures' are 16 x 16); a file without
  // one gets the large icon of its type.
  drive_.Put("a.wav", "RIFF");
  for (const char* name : {"three.ico", "app.exe"}) {
    const win::HICON h = GetFileIcon2(drive_.Name(name));
    EXPECT_EQ(WidthOf(h), 16) << name;
    win::DestroyIcon(h);
  }
  const win::HICON wav = GetFileIcon2(drive_.Name("a.wav"));
  EXPECT_EQ(WidthOf(wav), 32);
  win::DestroyIcon(wav);
#else
  // Windows: the system hands out the file's own icon at its icon size; a file without one
  // gets the icon of the program its type opens with, here a type made in the tests' classes.
  const int32_t size = win::GetSystemMetrics(win::SM_CXICON);
  for (const char* name : {"three.ico", "app.exe"}) {
    const win::HICON h = GetFileIcon2(drive_.Name(name));
    EXPECT_EQ(WidthOf(h), size) << name;
    win::DestroyIcon(h);
  }
  char system[260] = {};
  ASSERT_GT(win::GetSystemDirectoryA(system, sizeof system), 0u);
  const std::string command = std::string("\"") + system + "\\notepad.exe\" \"%1\"";
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, ".zuvnote", 0, nullptr, 0,
                                 win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  const char type[] = "Zuv.TestNote";
  win::RegSetValueExA(key, "", 0, win::REG_SZ, reinterpret_cast<const uint8_t*>(type), sizeof type);
  win::RegCloseKey(key);
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, "Zuv.TestNote\\shell\\open\\command", 0,
                                 nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  win::RegSetValueExA(key, "", 0, win::REG_SZ, reinterpret_cast<const uint8_t*>(command.c_str()),
                      static_cast<win::DWORD>(command.size() + 1));
  win::RegCloseKey(key);
  drive_.Put("a.zuvnote", "some notes");
  const win::HICON note = GetFileIcon2(drive_.Name("a.zuvnote"));
  if (test::UnderWine()) {
    // Wine's ExtractAssociatedIconW turns to the type's program only for an executable without
    // icons; for any other file it asks the caller's module for a generic icon, which the
    // library's module does not have: no icon.
    EXPECT_EQ(note, 0);
  } else {
    // Windows: the icon of the program the type opens with.
    EXPECT_EQ(WidthOf(note), size);
    win::DestroyIcon(note);
  }
  win::RegDeleteTreeA(win::HKEY_CLASSES_ROOT, "Zuv.TestNote");
  win::RegDeleteKeyA(win::HKEY_CLASSES_ROOT, ".zuvnote");
#endif
  EXPECT_EQ(GetFileIcon2(drive_.Name("missing.exe")), 0);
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
