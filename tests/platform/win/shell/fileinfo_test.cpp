#include "zuvedazaro/platform/win/shell/fileinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#ifndef _WIN32
#include "support/hostfiles.h"
#include "support/hostprogram.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/gdi/iconfile.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#else
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/registry/registry.h"
// The system's headers after the library's: the test calls the system to look at its icons.
#include <windows.h>
#undef HKEY_CLASSES_ROOT  // the library's key below
#endif

namespace zuv::win {
namespace {

// The argument checks hold on both systems.
TEST(FileInfoArguments, BadArgumentsAndUnknownFlagsAreRefused) {
  SHFILEINFOA info;
  EXPECT_EQ(SHGetFileInfoA("x.txt", 0, &info, sizeof info, 0x400 | SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(SHGetFileInfoA("x.txt", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(SHGetFileInfoA(nullptr, 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SHGetFileInfoA("x.txt", 0, nullptr, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  std::string long_name = "C:\\" + std::string(2047, 'a');  // no NUL in the first 2050 bytes
  WORD index = 0;
  EXPECT_EQ(ExtractAssociatedIconA(0, long_name.data(), &index), 0);
  EXPECT_EQ(ExtractAssociatedIconA(0, nullptr, &index), 0);
}

#ifdef _WIN32
// Windows: the shell's own icons, as system icon handles.
int IconWidth(HICON Icon) {
  ::ICONINFO info{};
  if (!::GetIconInfo(reinterpret_cast<::HICON>(Icon), &info)) return -1;
  ::BITMAP bitmap{};
  ::GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST(FileInfoWin, TheShellsIconOfAFileType) {
  for (const uint32_t size : {SHGFI_SMALLICON, SHGFI_LARGEICON}) {
    SHFILEINFOA info;
    ASSERT_EQ(SHGetFileInfoA("C:\\no\\such\\x.txt", 0, &info, sizeof info,
                             SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | size),
              1u);
    ASSERT_NE(info.hIcon, 0);
    EXPECT_EQ(IconWidth(info.hIcon), size == SHGFI_SMALLICON ? 16 : 32);
    EXPECT_TRUE(::DestroyIcon(reinterpret_cast<::HICON>(info.hIcon)));
  }
  SHFILEINFOA info;
  EXPECT_EQ(SHGetFileInfoA("C:\\missing-here.txt", 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The tests' registry (support/registry_sandbox.h) starts without classes: a type made there is
// what the system's association queries find.
TEST(FileInfoWin, MimeTypesComeFromTheSystemsAssociations) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".zuvtest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const char type[] = "application/x-zuv-test";
  ASSERT_EQ(RegSetValueExA(key, "Content Type", 0, REG_SZ, reinterpret_cast<const uint8_t*>(type),
                           sizeof type),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(FileMimeType("C:\\dir.x\\notes.ZUVTEST"), "application/x-zuv-test");
  EXPECT_EQ(FileMimeType("C:\\dir.zuvtest\\noext"), "");
  EXPECT_EQ(FileMimeType("x.no-such-extension-here"), "");
  EXPECT_EQ(FileMimeType(""), "");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".zuvtest");
  EXPECT_EQ(FileMimeType("notes.zuvtest"), "");
}

TEST(FileInfoWin, ExtractAssociatedIconTakesTheSystemsIconAndLeavesTheName) {
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::string name;
  for (const wchar_t* p = system; *p != L'\0'; ++p) name += static_cast<char>(*p);
  const std::string folder = name;
  name += "\\notepad.exe";
  std::string buffer = name;
  buffer.resize(MAX_PATH, '\0');
  WORD index = 7;
  const HICON icon = ExtractAssociatedIconA(0, buffer.data(), &index);
  ASSERT_NE(icon, 0);
  EXPECT_EQ(buffer.substr(0, name.size() + 1), name + '\0') << "the name is left as it was";
  EXPECT_GT(IconWidth(icon), 0);
  ::DestroyIcon(reinterpret_cast<::HICON>(icon));
  std::string missing = folder + "\\missing-here.exe";
  EXPECT_EQ(ExtractAssociatedIconA(0, missing.data(), &index), 0);
  std::string dir = folder;
  EXPECT_EQ(ExtractAssociatedIconA(0, dir.data(), &index), 0) << "a folder";
}
#endif

#ifndef _WIN32
// Linux only: the stand-in's MIME database, icon themes and built-in pictures.

namespace fs = std::filesystem;

// The pixels of a W x H theme picture told apart by Tag: B = Tag, G = 8x, R = 8y, the left
// column clear (alpha 0) and the rest of alpha 255 - y.
gdiplus::TRaster PngPixels(uint32_t W, uint32_t H, char Tag) {
  gdiplus::TRaster r;
  EXPECT_EQ(gdiplus::AllocateRaster(W, H, &r), gdiplus::Ok);
  for (int32_t y = 0; y < r.Height; ++y)
    for (int32_t x = 0; x < r.Width; ++x) {
      uint8_t* p = r.Row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(Tag);
      p[1] = static_cast<uint8_t>(8 * x);
      p[2] = static_cast<uint8_t>(8 * y);
      p[3] = x == 0 ? 0 : static_cast<uint8_t>(255 - y);
    }
  return r;
}

// That picture as an RGBA PNG.
std::string PngHead(uint32_t W, uint32_t H, char Tag) {
  std::string png;
  EXPECT_EQ(gdiplus::EncodePng(PngPixels(W, H, Tag), true, &png), gdiplus::Ok);
  return png;
}

// Whether the icon's colour bitmap holds exactly the raster's B, G, R, A bytes and its mask is
// 1 exactly where alpha is 0.
::testing::AssertionResult SamePixels(const IconObject& Icon, const gdiplus::TRaster& R) {
  if (!Icon.Color || Icon.Color->Bpp() != 32 || Icon.Color->Width() != R.Width ||
      Icon.Color->Height() != R.Height || Icon.Mask->Height() != R.Height) {
    return ::testing::AssertionFailure() << "not a 32-bit icon of the raster's size";
  }
  for (int32_t y = 0; y < R.Height; ++y)
    for (int32_t x = 0; x < R.Width; ++x) {
      const uint8_t* want = R.Row(y) + 4 * x;
      const uint8_t* got = Icon.Color->Row(y) + 4 * x;
      if (std::memcmp(want, got, 4) != 0 || (Icon.Mask->Value(x, y) != 0) != (want[3] == 0)) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      }
    }
  return ::testing::AssertionSuccess();
}

void Write(const fs::path& P, const std::string& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Data;
}

// A data folder of its own: a MIME database of a few types and a theme "Test".
class FileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = drive_.Folder() / "share";
    Write(data_ / "mime/globs2",
          "# comment\n"
          "50:text/plain:*.txt\n"
          "50:image/png:*.png\n"
          "50:audio/x-wav:*.wav\n"
          "50:video/x-msvideo:*.avi\n"
          "50:application/x-ms-dos-executable:*.exe\n"
          "50:image/vnd.microsoft.icon:*.ico\n"
          "50:text/x-readme:README:cs\n"
          "10:text/x-log:*.log\n"
          "55:text/x-special:*.special.log\n");
    Write(data_ / "mime/generic-icons", "text/x-readme:text-x-generic\n");
    Write(data_ / "icons/Test/16x16/mimetypes/text-plain.png", PngHead(16, 16, 's'));
    Write(data_ / "icons/Test/32x32/mimetypes/text-plain.png", PngHead(32, 32, 'l'));
    Write(data_ / "icons/Test/32x32/mimetypes/image-png.png", PngHead(48, 48, 'x'));  // wrong size
    Write(data_ / "icons/hicolor/16x16/mimetypes/text-x-generic.png", PngHead(16, 16, 'g'));
    Write(data_ / "icons/Test/16x16/places/inode-directory.png", PngHead(16, 16, 'f'));
    SetIconDataDirs(data_.string());
    SetIconTheme("Test");
  }
  void TearDown() override { ResetFileIconSettings(); }

  // The icon object of SHGetFileInfoA's handle (destroyed), and its class.
  std::shared_ptr<IconObject> Get(const char* Name, uint32_t Extra, int32_t* Class = nullptr,
                                  DWORD Attributes = 0) {
    SHFILEINFOA info;
    if (SHGetFileInfoA(Name, Attributes, &info, sizeof info,
                       SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | Extra) == 0) {
      return nullptr;
    }
    auto icon = LookupIcon(info.hIcon);
    DestroyIcon(info.hIcon);
    if (Class) *Class = info.iIcon;
    return icon;
  }

  test::TempDrive drive_;
  fs::path data_;
};

TEST_F(FileInfoTest, TheThemesPngOfExactlyTheSizeAsked) {
  const auto small = Get("C:\\no\\such\\x.TXT", SHGFI_SMALLICON);  // need not exist
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Mask->Width(), 16);
  EXPECT_EQ(small->Png, PngHead(16, 16, 's'));
  const auto large = Get("x.txt", SHGFI_LARGEICON);
  EXPECT_EQ(large->Mask->Width(), 32);
  EXPECT_EQ(large->Png, PngHead(32, 32, 'l'));
  // The generic icon through generic-icons, found in hicolor; a case-sensitive rule.
  EXPECT_EQ(Get("README", SHGFI_SMALLICON)->Png, PngHead(16, 16, 'g'));
  EXPECT_EQ(FileMimeType("readme"), "");
  // A PNG of another size is not taken: the built-in picture.
  EXPECT_EQ(Get("a.png", 0)->Png, "");
  EXPECT_EQ(Get("dir", SHGFI_SMALLICON, nullptr, FILE_ATTRIBUTE_DIRECTORY)->Png,
            PngHead(16, 16, 'f'));
}

TEST_F(FileInfoTest, AThemePngBecomesBitmapsOfItsOwnPixels) {
  const auto small = Get("x.txt", SHGFI_SMALLICON);
  ASSERT_TRUE(small);
  EXPECT_TRUE(SamePixels(*small, PngPixels(16, 16, 's')));
  EXPECT_TRUE(SamePixels(*Get("x.txt", 0), PngPixels(32, 32, 'l')));
  // Saved, the icon is a one-image file of the theme's PNG.
  const auto large = Get("x.txt", 0);
  EXPECT_EQ(EncodeIconFile(*large).substr(22), PngHead(32, 32, 'l'));
}

TEST_F(FileInfoTest, AThemePngThatDoesNotDecodeIsPassedOver) {
  // A damaged PNG in the first theme: the good one of the next theme is taken.
  std::string cut = PngHead(16, 16, 'd');
  cut.resize(cut.size() - 20);
  Write(data_ / "icons/Test/16x16/mimetypes/text-x-generic.png", cut);
  EXPECT_EQ(Get("README", SHGFI_SMALLICON)->Png, PngHead(16, 16, 'g'));
  // A PNG whose data is damaged (a byte of the compressed pixels changed) and none elsewhere:
  // the built-in picture.
  std::string bad = PngHead(32, 32, 'w');
  bad[bad.size() - 20] ^= 0x55;
  Write(data_ / "icons/Test/32x32/mimetypes/audio-x-wav.png", bad);
  int32_t cls = -1;
  const auto wav = Get("a.wav", 0, &cls);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->Png, "");
  EXPECT_EQ(cls, ficAudio);
  EXPECT_EQ(wav->Mask->Width(), 32);
}

TEST_F(FileInfoTest, TheHeaviestRuleThenTheLongestPatternWins) {
  EXPECT_EQ(FileMimeType("a.special.log"), "text/x-special");
  EXPECT_EQ(FileMimeType("a.LOG"), "text/x-log");
  EXPECT_EQ(FileMimeType("C:\\dir.txt\\noext"), "");
}

TEST_F(FileInfoTest, EveryCallHandsOutANewHandle) {
  SHFILEINFOA a, b;
  const uint32_t flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES;
  const int64_t icons = LiveHandleCount(hkIcon);
  ASSERT_EQ(SHGetFileInfoA("x.txt", 0, &a, sizeof a, flags), 1u);
  ASSERT_EQ(SHGetFileInfoA("x.txt", 0, &b, sizeof b, flags), 1u);
  EXPECT_NE(a.hIcon, b.hIcon);
  EXPECT_EQ(LiveHandleCount(hkIcon), icons + 2);
  EXPECT_TRUE(DestroyIcon(a.hIcon));
  EXPECT_TRUE(DestroyIcon(b.hIcon));
}

TEST_F(FileInfoTest, BuiltInIconsPerClassWhenForcedOrWithoutADatabase) {
  struct Case {
    const char* name;
    DWORD attributes;
    int32_t cls;
  };
  const Case cases[] = {{"a.txt", 0, ficText},        {"b.png", 0, ficImage},
                        {"c.wav", 0, ficAudio},       {"d.avi", 0, ficVideo},
                        {"e.exe", 0, ficApplication}, {"f", FILE_ATTRIBUTE_DIRECTORY, ficFolder},
                        {"g.xyz", 0, ficOther}};
  for (const bool database : {true, false}) {
    SetIconDataDirs(database ? data_.string() : (drive_.Folder() / "empty").string());
    SetBuiltinFileIcons(true);
    std::set<std::string> pictures;
    for (const Case& c : cases) {
      for (const uint32_t size : {SHGFI_SMALLICON, SHGFI_LARGEICON}) {
        int32_t cls = -1;
        const auto icon = Get(c.name, size, &cls, c.attributes);
        ASSERT_TRUE(icon) << c.name;
        EXPECT_EQ(cls, c.cls) << c.name << " database " << database;
        EXPECT_EQ(icon->Png, "") << c.name;
        EXPECT_EQ(icon->Mask->Width(), size == SHGFI_SMALLICON ? 16 : 32);
        pictures.insert(std::string(reinterpret_cast<const char*>(icon->Color->Bits()),
                                    icon->Color->BitsSize()));
      }
    }
    EXPECT_EQ(pictures.size(), 14u);  // every class and size looks different
  }
}

TEST_F(FileInfoTest, WithoutFileAttributesTheFileMustExist) {
  SHFILEINFOA info;
  EXPECT_EQ(SHGetFileInfoA("C:\\missing.txt", 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  fs::create_directories(drive_.Host("folder.txt"));
  ASSERT_EQ(SHGetFileInfoA("C:\\folder.txt", 0, &info, sizeof info, SHGFI_ICON), 1u);
  EXPECT_EQ(info.iIcon, ficFolder);
  DestroyIcon(info.hIcon);
  EXPECT_EQ(SHGetFileInfoA("x.txt", 0, &info, sizeof info, 0x400 | SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(SHGetFileInfoA("x.txt", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES), 0u);
  EXPECT_EQ(SHGetFileInfoA(nullptr, 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

std::string MaskAndColour(const IconObject& I) {
  std::string out;
  for (int y = 0; y < I.Mask->Height(); ++y)
    for (int x = 0; x < I.Mask->Width(); ++x) {
      const bool clear = I.Mask->Value(x, y) != 0;
      out += clear ? "." : std::to_string(I.Color->Pixel(x, y));
    }
  return out;
}

std::shared_ptr<IconObject> Extract(const std::string& Name) {
  std::string buffer = Name;
  buffer.resize(std::max<size_t>(Name.size() + 1, 2050), '\0');
  WORD index = 7;
  const HICON h = ExtractAssociatedIconA(0, buffer.data(), &index);
  if (h == 0) return nullptr;
  EXPECT_EQ(index, 0);
  EXPECT_EQ(buffer.substr(0, Name.size() + 1), Name + '\0');  // left as it was
  auto icon = LookupIcon(h);
  DestroyIcon(h);
  return icon;
}

TEST_F(FileInfoTest, ExtractAssociatedIconTakesTheFilesOwnIconElseItsTypes) {
  const std::string fixtures = ZUV_FIXTURES_DIR;
  drive_.Put("three.ico", test::ReadHostFile(fixtures + "/icons/three.ico"));
  drive_.Put("app.exe", test::ReadHostFile(fixtures + "/pe/app32.exe"));
  drive_.Put("app64.exe", test::ReadHostFile(fixtures + "/pe/app64.exe"));
  drive_.Put("notes.txt", "hello");
  // An icon file: its first image, the 16 x 16 one.
  const auto ico = Extract("C:\\three.ico");
  ASSERT_TRUE(ico);
  EXPECT_EQ(ico->Mask->Width(), 16);
  // An executable: the image of its first group, the same pixels as the icon it was built from.
  drive_.Put("app.ico", test::ReadHostFile(fixtures + "/pe/app.ico"));
  vcl::TIcon source;
  source.LoadFromFile("C:\\app.ico");
  for (const char* exe : {"C:\\app.exe", "C:\\app64.exe"}) {
    const auto icon = Extract(exe);
    ASSERT_TRUE(icon) << exe;
    EXPECT_EQ(MaskAndColour(*icon), MaskAndColour(*LookupIcon(source.Handle()))) << exe;
  }
  // Anything else: the large icon of its type.
  const auto txt = Extract("C:\\notes.txt");
  ASSERT_TRUE(txt);
  EXPECT_EQ(txt->Png, PngHead(32, 32, 'l'));
  // A document whose type has an associated program: that program's icon from the theme.
  Write(data_ / "applications/mimeapps.list",
        "[Added Associations]\ntext/plain=wrong.desktop\n"
        "[Default Applications]\ntext/plain=missing.desktop;editor.desktop\n");
  Write(data_ / "applications/editor.desktop",
        "[Desktop Action New]\nIcon=wrong\n[Desktop Entry]\nName=Editor\nIcon = editor\n");
  Write(data_ / "icons/Test/32x32/apps/editor.png", PngHead(32, 32, 'e'));
  const auto program = Extract("C:\\notes.txt");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Png, PngHead(32, 32, 'e'));
  // A file that only starts like an executable or an icon gets its type's (or program's) icon.
  drive_.Put("fake.txt", "MZ not really an executable");
  drive_.Put("broken.ico", std::string("\0\0\1\0\xFF\xFF", 6) + std::string(40, 'x'));
  for (const char* name : {"C:\\fake.txt", "C:\\broken.ico"}) {
    const auto icon = Extract(name);
    ASSERT_TRUE(icon) << name;
    EXPECT_EQ(icon->Mask->Width(), 32) << name;
  }
  // A missing file, a folder and a name of 2050 bytes give 0.
  EXPECT_FALSE(Extract("C:\\missing.exe"));
  EXPECT_FALSE(Extract("C:\\"));
  std::string long_name = "C:\\" + std::string(2047, 'a');
  ASSERT_EQ(long_name.size(), 2050u);
  std::string buffer = long_name;  // no NUL within the first 2050 bytes
  WORD index = 0;
  EXPECT_EQ(ExtractAssociatedIconA(0, buffer.data(), &index), 0);
}

// The machine's own database and theme (shared-mime-info, adwaita-icon-theme).
TEST(FileInfoSystem, TheInstalledThemeGivesTheTextIcon) {
  ResetFileIconSettings();
  SetIconDataDirs("/usr/share");
  const std::string png = "/usr/share/icons/Adwaita/16x16/mimetypes/text-x-generic.png";
  if (!fs::exists("/usr/share/mime/globs2") || !fs::exists(png)) {
    GTEST_FAIL() << "shared-mime-info or adwaita-icon-theme is not installed";
  }
  EXPECT_EQ(FileMimeType("x.txt"), "text/plain");
  SHFILEINFOA info;
  ASSERT_EQ(SHGetFileInfoA("x.txt", 0, &info, sizeof info,
                           SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON),
            1u);
  EXPECT_EQ(info.iIcon, ficText);
  const auto icon = LookupIcon(info.hIcon);
  EXPECT_EQ(icon->Png, test::ReadHostFile(png));
  // Its pixels are the PNG's as PIL reads them.
  if (test::RunHost("/usr/bin/python3 -c 'import PIL'").code == 0) {
    const test::HostRun r = test::RunHost(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\n"
        "sys.stdout.write(Image.open(sys.argv[1]).convert(\"RGBA\").tobytes().hex())' " +
        test::ShellQuote(png));
    ASSERT_EQ(r.code, 0);
    std::string ours;
    static const char kHex[] = "0123456789abcdef";
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const uint8_t* p = icon->Color->Row(y) + 4 * x;
        for (const uint8_t b : {p[2], p[1], p[0], p[3]}) {
          ours += kHex[b >> 4];
          ours += kHex[b & 15];
        }
      }
    EXPECT_EQ(ours, r.out);
  }
  DestroyIcon(info.hIcon);
  ResetFileIconSettings();
}
#endif

}  // namespace
}  // namespace zuv::win
