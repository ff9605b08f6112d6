#include "zuvedazaro/media/exeresources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/resources/pe_support.h"
#include "support/hostsystem.h"
#include "support/raises.h"
#include "support/winereadonly.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/resources/resources.h"

// Last: on Windows it brings the system's headers (and gives the codecs the system's classes).
#include "platform/gdiplus/system_codecs.h"

namespace zuv::kelfunction {
namespace {

// A stream that records what each read asked for; it may also hand out more than it holds.
class RecordingStream : public rtl::TStringStream {
 public:
  using rtl::TStringStream::TStringStream;
  int32_t Read(void* Buffer, int32_t Count) override {
    asked.push_back(Count);
    return rtl::TStringStream::Read(Buffer, Count);
  }
  std::vector<int32_t> asked;
};

std::string RcData(const std::string& File, const char* Name) {
  const win::HMODULE m = win::LoadLibraryExA(File.c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE);
  const win::HRSRC r = win::FindResourceA(m, Name, win::RT_RCDATA);
  std::string data = r == 0 ? "(none)"
                            : std::string(static_cast<const char*>(win::LockResource(
                                              win::LoadResource(m, r))),
                                          win::SizeofResource(m, r));
  win::FreeLibrary(m);
  return data;
}

class ExeResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { drive_.Put("app.exe", test::PeFixture("app32.exe")); }
  // The Windows name of a file in the drive.
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  test::TempDrive drive_;
};

TEST_F(ExeResourcesTest, UpdateStreamToResourceReadsInChunksUpToTheSize) {
  const std::string bytes(512, 'q');
  RecordingStream s(bytes);
  s.SetPosition(300);  // read from the start whatever the position
  RecordingStream empty;
  const win::HANDLE h = win::BeginUpdateResourceA(N("app.exe").c_str(), win::FALSE);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(UpdateStreamToResource(h, &s, "STREAM"));
  EXPECT_EQ(s.asked, (std::vector<int32_t>{256, 256, 0}));
  // Wine's UpdateResourceA refuses a resource of no bytes (it takes it for a deletion of one
  // that is not there); Linux and Windows store the empty resource.
  const bool wine = test::UnderWine();
  EXPECT_EQ(UpdateStreamToResource(h, &empty, "NOTHING"), !wine);
  ASSERT_TRUE(win::EndUpdateResourceA(h, win::FALSE));
  EXPECT_EQ(RcData(N("app.exe"), "STREAM"), bytes);
  EXPECT_EQ(RcData(N("app.exe"), "NOTHING"), wine ? "(none)" : "");
}

// Hands out a full chunk on every read, more than the Size it reports.
class OverflowingStream : public rtl::TStringStream {
 public:
  using rtl::TStringStream::TStringStream;
  int32_t Read(void* Buffer, int32_t Count) override {
    std::memset(Buffer, 'o', static_cast<size_t>(Count));
    return reads_++ < 8 ? Count : 0;
  }

 private:
  int reads_ = 0;
};

TEST_F(ExeResourcesTest, UpdateStreamToResourceNeverReadsMoreThanTheBufferHolds) {
  OverflowingStream s(std::string(300, 'x'));
  const win::HANDLE h = win::BeginUpdateResourceA(N("app.exe").c_str(), win::FALSE);
  EXPECT_TRUE(UpdateStreamToResource(h, &s, "OVER"));
  ASSERT_TRUE(win::EndUpdateResourceA(h, win::FALSE));
  EXPECT_EQ(RcData(N("app.exe"), "OVER"), std::string(300, 'o'));
}

TEST_F(ExeResourcesTest, RemoveVersionInfoRemovesEveryResource) {
  EXPECT_EQ(GetProVersion(N("app.exe"), false), "1.2.3.45");
  EXPECT_TRUE(RemoveVersionInfo(N("app.exe")));
  EXPECT_EQ(GetProVersion(N("app.exe"), false), "");
  EXPECT_EQ(RcData(N("app.exe"), "HELLO"), "(none)");
#ifndef _WIN32
  // pefile, a Linux program, reads the file as written.
  EXPECT_EQ(test::PefileSummary(drive_.Host("app.exe").string()),
            "warnings=0 checksum=ok resources=-1\n");
#endif
  EXPECT_FALSE(RemoveVersionInfo(N("missing.exe")));
  drive_.Put("ro.exe", test::PeFixture("app64.exe"));
  ASSERT_TRUE(win::SetFileAttributesA(N("ro.exe").c_str(), win::FILE_ATTRIBUTE_READONLY));
  if (test::WineWritesReadOnlyFiles()) {
    // Wine run by root opens a read-only file for writing, so the removal goes through.
    EXPECT_TRUE(RemoveVersionInfo(N("ro.exe")));
    EXPECT_EQ(GetProVersion(N("ro.exe"), false), "");
  } else {
    // Linux and Windows refuse to write a read-only file.
    EXPECT_FALSE(RemoveVersionInfo(N("ro.exe")));
    EXPECT_EQ(drive_.Get("ro.exe"), test::PeFixture("app64.exe"));
  }
}

TEST_F(ExeResourcesTest, TheLibrarysOwnResourcesReadAndSave) {
  EXPECT_EQ(LoadResStr("ABOUT").rfind("ZuVedazaro:", 0), 0u);
  EXPECT_EQ(LoadResStr("about"), LoadResStr("ABOUT"));
  EXPECT_EQ(LoadResStr("MISSING"), "");
  EXPECT_EQ(LoadResStr("EMPTY"), "");
  drive_.Put("old.txt", "old");
  SaveResFile("ABOUT", N("old.txt"));
  EXPECT_EQ(drive_.Get("old.txt"), LoadResStr("ABOUT"));
  EXPECT_THROW(SaveResFile("MISSING", N("x.txt")), rtl::EResNotFound);
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("x.txt")));
  // A target that cannot be deleted is left alone, silently.
  drive_.Put("ro.txt", "keep");
  ASSERT_TRUE(win::SetFileAttributesA(N("ro.txt").c_str(), win::FILE_ATTRIBUTE_READONLY));
  SaveResFile("ABOUT", N("ro.txt"));
  EXPECT_EQ(drive_.Get("ro.txt"), "keep");
}

// A smooth 48 x 30 picture (B = 5x, G = 8y, R = 200) as a JPEG.
gdiplus::TRaster Smooth() {
  gdiplus::TRaster r;
  EXPECT_EQ(gdiplus::AllocateRaster(48, 30, &r), gdiplus::Ok);
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) {
      uint8_t* p = r.Row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(5 * x);
      p[1] = static_cast<uint8_t>(8 * y);
      p[2] = 200;
      p[3] = 255;
    }
  return r;
}

class LoadJpgResTest : public ExeResourcesTest {
 protected:
  void SetUp() override {
    ExeResourcesTest::SetUp();
    ASSERT_EQ(gdiplus::EncodeJpeg(Smooth(), 95, &jpeg_), gdiplus::Ok);
    rtl::TStringStream photo(jpeg_), junk("not a picture at all");
    const win::HANDLE h = win::BeginUpdateResourceA(N("app.exe").c_str(), win::FALSE);
    ASSERT_NE(h, 0);
    ASSERT_TRUE(UpdateStreamToResource(h, &photo, "PHOTO"));
    ASSERT_TRUE(UpdateStreamToResource(h, &junk, "JUNK"));
    ASSERT_TRUE(win::EndUpdateResourceA(h, win::FALSE));
    module_ = win::LoadLibraryExA(N("app.exe").c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, 0);
  }
  void TearDown() override {
    if (module_) win::FreeLibrary(module_);
  }
  // An image whose picture holds an empty JPEG image.
  static std::unique_ptr<vcl::TImage> JpegImage() {
    auto image = std::make_unique<vcl::TImage>(nullptr);
    image->Picture()->SetGraphic(std::make_unique<vcl::TJPEGImage>());
    return image;
  }
  std::string jpeg_;
  win::HMODULE module_ = 0;
};

TEST_F(LoadJpgResTest, LoadsTheResourceIntoThePicturesGraphic) {
  const auto image = JpegImage();
  vcl::TGraphic* graphic = image->Picture()->Graphic();
  LoadJpgRes(image.get(), module_, "photo");  // names are case-insensitive
  EXPECT_EQ(image->Picture()->Graphic(), graphic);  // the graphic held, not a new one
  EXPECT_EQ(image->Picture()->Width(), 48);
  EXPECT_EQ(image->Picture()->Height(), 30);
  const auto* jpeg = dynamic_cast<vcl::TJPEGImage*>(graphic);
  const gdiplus::TRaster source = Smooth();
  int worst = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 48; ++x) {
      const rtl::TColor c = jpeg->Bitmap()->Bits()->Pixel(x, y);
      const uint8_t* p = source.Row(y) + 4 * x;
      worst = std::max({worst, std::abs(int((c >> 16) & 0xFF) - p[0]),
                        std::abs(int((c >> 8) & 0xFF) - p[1]), std::abs(int(c & 0xFF) - p[2])});
    }
  if (test::UnderWine()) {
    // Wine's GDI+ ignores the quality asked for and encodes at its default, a little further
    // from the source.
    EXPECT_LE(worst, 16);
  } else {
    // Linux (libjpeg-turbo) and Windows encode at the quality 95 asked for.
    EXPECT_LE(worst, 10);
  }
  rtl::TStringStream saved;
  graphic->SaveToStream(&saved);
  EXPECT_EQ(saved.DataString(), jpeg_);  // exactly the resource's bytes
  // Another graphic class loads the same way, by its own reader.
  vcl::TImage bmp(nullptr);
  bmp.Picture()->SetGraphic(std::make_unique<vcl::TBitmap>());
  EXPECT_THROW(LoadJpgRes(&bmp, module_, "PHOTO"), rtl::EInvalidGraphic);
}

TEST_F(LoadJpgResTest, MissingResourcesBadDataAndAPictureWithoutGraphic) {
  const auto image = JpegImage();
  LoadJpgRes(image.get(), module_, "PHOTO");
  EXPECT_EQ(test::MessageOf<rtl::EResNotFound>(
                [&] { LoadJpgRes(image.get(), module_, "MISSING"); }),
            "Resource MISSING not found");
  EXPECT_EQ(test::MessageOf<vcl::EJPEG>([&] { LoadJpgRes(image.get(), module_, "JUNK"); }),
            "JPEG image is not valid: not a JPEG file");
  EXPECT_EQ(image->Picture()->Width(), 48);  // the graphic is unchanged
  // No graphic in the picture: a clear error; a missing resource is still reported as such.
  vcl::TImage empty(nullptr);
  EXPECT_EQ(test::MessageOf<rtl::EInvalidGraphicOperation>(
                [&] { LoadJpgRes(&empty, module_, "PHOTO"); }),
            "The picture holds no graphic to load the resource PHOTO into");
  EXPECT_EQ(empty.Picture()->Graphic(), nullptr);
  EXPECT_THROW(LoadJpgRes(&empty, module_, "MISSING"), rtl::EResNotFound);
  EXPECT_THROW(LoadJpgRes(nullptr, module_, "PHOTO"), rtl::EInvalidGraphicOperation);
  // A module that is not loaded has no resources.
  EXPECT_THROW(LoadJpgRes(image.get(), 0x7654, "PHOTO"), rtl::EResNotFound);
}

TEST(ResourceStreamTest, ReadsAResourceAndRefusesMissingOnesAndWrites) {
  rtl::TResourceStream s(rtl::HInstance, "ABOUT", win::RT_RCDATA);
  EXPECT_EQ(s.Size(), static_cast<int64_t>(LoadResStr("ABOUT").size()));
  char head[10];
  s.ReadBuffer(head, 10);
  EXPECT_EQ(std::string(head, 10), "ZuVedazaro");
  EXPECT_THROW(s.Write("x", 1), rtl::EStreamError);
  EXPECT_EQ(test::MessageOf<rtl::EResNotFound>(
                [] { rtl::TResourceStream(rtl::HInstance, "NOPE", win::RT_RCDATA); }),
            "Resource NOPE not found");
  EXPECT_THROW(rtl::TResourceStream::CreateFromID(rtl::HInstance, 5, win::RT_RCDATA),
               rtl::EResNotFound);
}

}  // namespace
}  // namespace zuv::kelfunction
