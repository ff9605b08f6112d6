#include "zuvedazaro/files/images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::kelfunction {
namespace {

using namespace std::string_literals;

struct SignatureCase {
  const char* Label;
  std::string Bytes;
  TFileType Type;
};

TEST(ImageType, TheFirstMatchingSignatureDecides) {
  const SignatureCase cases[] = {
      {"bitmap", "BM\x36\x00\x00\x00"s, ftBmp},
      {"bitmap, two bytes only", "BM", ftBmp},
      {"jpeg", "\xFF\xD8\xFF\xE0"s, ftJpg},
      {"jpeg start alone", "\xFF\xD8"s, ftJpg},
      {"icon", "\x00\x00\x01\x00\x01\x00"s, ftIco},
      {"cursor", "\x00\x00\x02\x00\x01\x00"s, ftCur},
      {"type 3 is neither", "\x00\x00\x03\x00"s, ftUnknow},
      {"icon needs the reserved word", "\x01\x00\x01\x00"s, ftUnknow},
      {"icon type is little-endian", "\x00\x00\x00\x01"s, ftUnknow},
      {"png", "\x89PNG\r\n\x1A\n\x00\x00"s, ftPNG},
      {"png signature cut short", "\x89PNG\r\n\x1A"s, ftUnknow},
      {"png signature altered", "\x89PNG\r\n\x1A\r"s, ftUnknow},
      {"gif", "GIF89a", ftGIF},
      {"gif in lower case", "gif89a", ftGIF},
      {"gif in mixed case", "gIf87a", ftGIF},
      {"gif at offset 4", "\x01\x02\x03\x04GIF"s, ftGIF},
      {"gif at offset 4 in lower case", "abcdgif", ftGIF},
      {"bitmap wins over gif at 4", "BMxxGIF", ftBmp},
      {"no signature", "hello world", ftUnknow},
      {"one byte", "B", ftUnknow},
      {"empty", "", ftUnknow},
      // Missing bytes read as 0, so a short stream of zeros looks like nothing.
      {"two zero bytes", "\x00\x00"s, ftUnknow},
  };
  for (const SignatureCase& c : cases) {
    rtl::TStringStream s(c.Bytes);
    EXPECT_EQ(ImageType(&s), c.Type) << c.Label;
  }
}

TEST(ImageType, ReadsAtThePositionAndPutsItBack) {
  rtl::TStringStream s(std::string(100, 'x') + "\x89PNG\r\n\x1A\n"s + "tail");
  s.SetPosition(100);
  EXPECT_EQ(ImageType(&s), ftPNG);
  EXPECT_EQ(s.Position(), 100);
  s.SetPosition(0);
  EXPECT_EQ(ImageType(&s), ftUnknow);
  EXPECT_EQ(s.Position(), 0);
  const int64_t end = s.Seek(0, rtl::soEnd);
  EXPECT_EQ(ImageType(&s), ftUnknow);
  EXPECT_EQ(s.Position(), end);
}

// A JPEG made of marker segments: each Segment is the marker code and its data (the length is
// computed).
struct Segment {
  uint8_t Code;
  std::string Data;
};

std::string Jpeg(std::initializer_list<Segment> Segments, const std::string& Tail = "\xFF\xD9"s) {
  std::string out = "\xFF\xD8"s;
  for (const Segment& s : Segments) {
    const size_t len = s.Data.size() + 2;
    out += '\xFF';
    out += static_cast<char>(s.Code);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len & 0xFF);
    out += s.Data;
  }
  return out + Tail;
}

// The frame header's data: precision, height, width (big-endian), one component.
std::string Frame(uint16_t Width, uint16_t Height) {
  std::string d = "\x08"s;
  d += static_cast<char>(Height >> 8);
  d += static_cast<char>(Height & 0xFF);
  d += static_cast<char>(Width >> 8);
  d += static_cast<char>(Width & 0xFF);
  return d + "\x01\x01\x11\x00"s;
}

const std::string kApp0 = "JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s;

struct JpegCase {
  const char* Label;
  std::string Bytes;
  bool Found;
  uint16_t Width;
  uint16_t Height;
};

TEST(GetJPEGSize, WalksTheSegmentsToTheBaselineFrameHeader) {
  const JpegCase cases[] = {
      {"640 x 480 after app0 and a table",
       Jpeg({{0xE0, kApp0},
             {0xDB, std::string(65, '\x01')},
             {0xC0, Frame(640, 480)},
             {0xDA, "scan"}}),
       true, 640, 480},
      {"frame header first", Jpeg({{0xC0, Frame(1, 65535)}}), true, 1, 65535},
      // The walk skips segments by their length, so FF C0 bytes inside one are no header.
      {"ff c0 inside a comment",
       Jpeg({{0xFE, "\xFF\xC0\x00\x11\x08\x00\x10\x00\x20"s}, {0xC0, Frame(300, 200)}}), true, 300,
       200},
      {"large width", Jpeg({{0xE1, std::string(1000, 'e')}, {0xC0, Frame(0xABCD, 0x1234)}}), true,
       0xABCD, 0x1234},
      {"progressive frame only", Jpeg({{0xE0, kApp0}, {0xC2, Frame(40, 30)}}), false, 0, 0},
      {"no frame header", Jpeg({{0xE0, kApp0}}), false, 0, 0},
      {"no end marker", Jpeg({{0xC0, Frame(64, 48)}}, "\x00\x00"s), false, 0, 0},
      {"truncated after the start", "\xFF\xD8\xFF\xE0\x00\x10JF"s, false, 0, 0},
      {"no start marker", "\x00\xD8" + Jpeg({{0xC0, Frame(64, 48)}}).substr(2), false, 0, 0},
      {"start and end only", "\xFF\xD8\xFF\xD9"s, false, 0, 0},
      {"start marker alone", "\xFF\xD8"s, false, 0, 0},
      {"one byte", "\xFF"s, false, 0, 0},
      {"empty", "", false, 0, 0},
      // A frame marker whose header runs into the end of the file gives no size.
      {"frame header cut by the end", "\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xD9"s, false, 0, 0},
      // Lengths below 2 still move the walk forward, so it ends.
      {"zero lengths", "\xFF\xD8" + std::string(40, '\0') + "\xFF\xD9"s, false, 0, 0},
      {"all ff", std::string(64, '\xFF'), false, 0, 0},
  };
  for (const JpegCase& c : cases) {
    rtl::TStringStream s(c.Bytes);
    uint16_t width = 7;
    uint16_t height = 9;
    EXPECT_EQ(GetJPEGSize(&s, width, height), c.Found) << c.Label;
    // Without a header the caller's values stay as they were.
    EXPECT_EQ(width, c.Found ? c.Width : 7) << c.Label;
    EXPECT_EQ(height, c.Found ? c.Height : 9) << c.Label;
  }
}

class ImageFilesTest : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(ImageFilesTest, FilesAreReadFromTheirStart) {
  drive_.Put("photo.dat", Jpeg({{0xE0, kApp0}, {0xC0, Frame(640, 480)}}));
  drive_.Put("anim.gif", "GIF89a\x01\x00\x01\x00"s);
  drive_.Put("notes.txt", "plain text");
  EXPECT_EQ(ImageType(drive_.Name("photo.dat")), ftJpg);
  EXPECT_EQ(ImageType(drive_.Name("ANIM.GIF")), ftGIF);
  EXPECT_EQ(ImageType(drive_.Name("notes.txt")), ftUnknow);
  uint16_t width = 0;
  uint16_t height = 0;
  EXPECT_TRUE(GetJPEGSize(drive_.Name("photo.dat"), width, height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_FALSE(GetJPEGSize(drive_.Name("notes.txt"), width, height));
}

// The file form reads the head of the file once and walks it in memory; it must answer what
// the stream form answers on the same bytes, also where the walk leaves the first piece read
// (a frame header behind 128 KiB of segments), where the last bytes lie far away, and on
// random segment soups.
TEST_F(ImageFilesTest, TheFileFormAnswersAsTheStreamFormDoes) {
  const std::string big(65533, 'a');
  std::vector<std::pair<std::string, std::string>> cases = {
      {"far header", Jpeg({{0xE1, big}, {0xE2, big}, {0xC0, Frame(321, 123)}, {0xDA, big}})},
      {"header at the very end", Jpeg({{0xE1, big}, {0xE2, big}}, "\xFF\xC0\x00\x11\x08\x00"s)},
      {"no header in a big file", Jpeg({{0xE1, big}, {0xE2, big}, {0xE3, big}})},
      {"length past the end", "\xFF\xD8\xFF\xE1\xFF\xFF"s + std::string(100, 'x') + "\xFF\xD9"s},
      {"small", Jpeg({{0xE0, kApp0}, {0xC0, Frame(64, 48)}})},
  };
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    std::string soup = "\xFF\xD8"s;
    const int segments = static_cast<int>(rng() % 6);
    for (int k = 0; k < segments; ++k) {
      soup += '\xFF';
      soup += static_cast<char>(rng() % 4 == 0 ? 0xC0 : 0xE0 + rng() % 16);
      const size_t len = rng() % 3 == 0 ? rng() % 8 : rng() % 90000;
      soup += static_cast<char>((len >> 8) & 0xFF);
      soup += static_cast<char>(len & 0xFF);
      soup += std::string(rng() % (len + 10), static_cast<char>(rng()));
    }
    if (rng() % 5 != 0) soup += "\xFF\xD9"s;
    cases.emplace_back("soup " + std::to_string(i), soup);
  }
  for (const auto& [label, bytes] : cases) {
    drive_.Put("case.jpg", bytes);
    rtl::TStringStream stream(bytes);
    uint16_t ws = 7, hs = 9, wf = 7, hf = 9;
    const bool by_stream = GetJPEGSize(&stream, ws, hs);
    const bool by_file = GetJPEGSize(drive_.Name("case.jpg"), wf, hf);
    EXPECT_EQ(by_file, by_stream) << label;
    EXPECT_EQ(wf, ws) << label;
    EXPECT_EQ(hf, hs) << label;
    rtl::TStringStream again(bytes);
    EXPECT_EQ(ImageType(drive_.Name("CASE.JPG")), ImageType(&again)) << label;
  }
}

TEST_F(ImageFilesTest, MissingFilesRaiseTheOpenError) {
  uint16_t width = 0;
  uint16_t height = 0;
  EXPECT_THROW(ImageType(drive_.Name("missing.png")), rtl::EFOpenError);
  EXPECT_THROW(GetJPEGSize(drive_.Name("missing.jpg"), width, height), rtl::EFOpenError);
}

// The project's samples folder (defined with the command-line program; else beside tests/).
#ifdef ZUV_SAMPLES_DIR
constexpr const char* kSamples = ZUV_SAMPLES_DIR;
#else
constexpr const char* kSamples = ZUV_FIXTURES_DIR "/../../samples";
#endif

// The Windows name of a file of the source tree: through the drive map on Linux; under Wine
// through drive Z:, which is the Unix root there.
std::string SourceFile(const std::string& Host) {
#ifdef _WIN32
  std::string name = "Z:" + Host;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
#else
  return win::HostToWinPath(Host);
#endif
}

TEST(ImageSamples, TheShippedImagesAreRecognised) {
  struct Case {
    const char* File;
    TFileType Type;
  };
  const std::string dir = std::string(kSamples) + "/images/";
  const Case cases[] = {{"sunset.jpg", ftJpg}, {"night.jpg", ftJpg},   {"tiles.bmp", ftBmp},
                        {"app.ico", ftIco},    {"pointer.cur", ftCur}, {"badge.png", ftPNG},
                        {"dot.gif", ftGIF}};
  for (const Case& c : cases) {
    rtl::TMemoryStream s;
    s.LoadFromFile(SourceFile(dir + c.File));
    EXPECT_EQ(ImageType(&s), c.Type) << c.File;
  }
  uint16_t width = 0;
  uint16_t height = 0;
  EXPECT_TRUE(GetJPEGSize(SourceFile(dir + "sunset.jpg"), width, height));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  // A progressive JPEG has no baseline frame header.
  EXPECT_FALSE(GetJPEGSize(SourceFile(dir + "night.jpg"), width, height));
}

}  // namespace
}  // namespace zuv::kelfunction
