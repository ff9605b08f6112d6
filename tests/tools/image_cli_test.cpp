// The image sub-commands: size, convert, resize (stretched, --fit, --crop), thumbnail and the
// filters; errors are one line with exit status 1 and leave no output file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "platform/gdiplus/system_codecs.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"

namespace {

namespace fs = std::filesystem;
namespace gp = zuv::gdiplus;
using zuv::test::RunCli;

// The tests here write straight into the sandbox root and clear nothing themselves, so each one
// makes its own in.png before running a command on it.
fs::path Dir() { return zuv::test::Sandbox::Root(); }
std::string P(const std::string& Name) { return (Dir() / Name).string(); }

// A W x H PNG, a gradient.
void WritePng(const std::string& Name, int W, int H) {
  gp::TRaster r;
  // A failed ASSERT leaves only this helper, which must return void for it; the calling test
  // itself goes on.
  ASSERT_EQ(gp::AllocateRaster(W, H, &r), gp::Ok);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = r.Row(y) + 4 * x;
      // The bytes are blue, green, red, alpha. At 80x40, the largest size used, the last pixel
      // gets 79 * 3 = 237 and 39 * 5 = 195, so neither ramp wraps past 255.
      p[0] = static_cast<uint8_t>(x * 3), p[1] = static_cast<uint8_t>(y * 5), p[2] = 200, p[3] = 255;
    }
  std::string png;
  ASSERT_EQ(gp::EncodePng(r, false, &png), gp::Ok);
  zuv::test::WriteHostFile(Dir() / Name, png);
}

TEST(ImageCli, SizesConversionsAndResizes) {
  WritePng("in.png", 80, 40);
  auto size = RunCli("image size " + P("in.png"));
  EXPECT_EQ(size.code, 0) << size.err;
  EXPECT_EQ(size.out, P("in.png") + " 80x40\n");
  auto conv = RunCli("image convert " + P("in.png") + " " + P("out.jpg") + " --quality 70");
  ASSERT_EQ(conv.code, 0) << conv.err;
  // FF D8 FF is how a JPEG file begins, so the format has followed the .jpg name and not the PNG
  // input.
  EXPECT_EQ(zuv::test::ReadHostFile(Dir() / "out.jpg").substr(0, 3), "\xFF\xD8\xFF");
  // The input is 80x40. --fit scales by the smaller of 30/80 and 30/40, giving 30x15; the
  // thumbnail scales by 20/80 to 20x10. The plain and --crop forms fill the whole box.
  struct {
    const char* args;
    const char* want;
  } cases[] = {{"resize IN a.png 30x30", "30x30"},
               {"resize IN b.png 30x30 --fit", "30x15"},
               {"resize IN c.bmp 30x30 --crop", "30x30"},
               {"thumbnail IN d.png 20x20", "20x10"}};
  for (const auto& c : cases) {
    std::string args = c.args;
    args.replace(args.find("IN"), 2, P("in.png"));
    const std::string out = args.substr(args.find(' ', args.find(P("in.png"))) + 1);
    const std::string file = out.substr(0, out.find(' '));
    // Puts the sandbox path in front of the output name. The name is looked up from the start of
    // the line, so it must not occur earlier: n.png would match inside in.png.
    auto r = RunCli("image " + args.substr(0, args.find(file)) + P(file) +
                    args.substr(args.find(file) + file.size()));
    ASSERT_EQ(r.code, 0) << c.args << ": " << r.err;
    EXPECT_EQ(RunCli("image size " + P(file)).out, P(file) + " " + c.want + "\n") << c.args;
  }
}

TEST(ImageCli, FiltersWriteTheFilteredImage) {
  WritePng("in.png", 16, 8);
  for (const char* f : {"grey", "invert", "threshold 100", "brightness 10 20", "relief 45 3"}) {
    auto r = RunCli(std::string("image filter ") + f + " " + P("in.png") + " " + P("f.png"));
    EXPECT_EQ(r.code, 0) << f << ": " << r.err;
  }
  auto r = RunCli("image filter grey " + P("in.png") + " " + P("g.bmp"));
  ASSERT_EQ(r.code, 0);
  const std::string bmp = zuv::test::ReadHostFile(Dir() / "g.bmp");
  gp::TRaster g;
  gp::TImageHeader h;
  ASSERT_EQ(gp::DecodeImage(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), &g, &h), gp::Ok);
  // WritePng gave this pixel blue 0 and red 200, so the two are equal only if the filter ran.
  EXPECT_EQ(g.Row(3)[0], g.Row(3)[2]);  // grey: blue equals red
}

TEST(ImageCli, ErrorsAreOneLineAndWriteNothing) {
  zuv::test::WriteHostFile(Dir() / "junk.png", "not an image");
  WritePng("in.png", 8, 8);
  // Status 1 is for files that cannot be read or written as asked, 2 for arguments refused as
  // such. An output under a new name needs its own exists check below.
  struct {
    std::string args;
    int code;
  } cases[] = {{"image size " + P("junk.png"), 1},
               {"image convert " + P("junk.png") + " " + P("x.png"), 1},
               {"image convert " + P("in.png") + " " + P("x.gif"), 1},
               {"image convert " + P("missing.png") + " " + P("x.png"), 1},
               {"image resize " + P("in.png") + " " + P("x.png") + " 0x5", 2},
               {"image filter relief 10 99999999 " + P("in.png") + " " + P("x.png"), 2},
               {"image filter blur " + P("in.png") + " " + P("x.png"), 2}};
  for (const auto& c : cases) {
    auto r = RunCli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(Dir() / "x.png"));
    EXPECT_FALSE(fs::exists(Dir() / "x.gif"));
  }
}

}  // namespace
