// The bitmap sub-commands: bmp diff and bmp info.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace {

namespace fs = std::filesystem;
using zuv::test::RunCli;

// Writes small bitmaps into the sandbox folder, runs the program on them and compares its exit
// code and printed text. The inputs come from the library's own bitmap class and encoder, so only
// the deliberately broken files are written by hand. The tests expect code 0 for success, 1 for a
// file that cannot be used and 2 for a wrong command line.
fs::path Dir() { return zuv::test::Sandbox::Root(); }

// A 10 x 10 white 24-bit bitmap file with the given pixels red.
fs::path Write(const std::string& Name, std::initializer_list<zuv::rtl::TPoint> Red, int W = 10,
               int H = 10) {
  zuv::vcl::TBitmap b;
  b.SetPixelFormat(zuv::vcl::pf24bit);
  b.SetSize(W, H);
  for (const auto& p : Red) b.Canvas()->SetPixels(p.X, p.Y, zuv::vcl::clRed);
  const fs::path f = Dir() / Name;
  zuv::test::WriteHostFile(f, zuv::vcl::EncodeBmp(*b.Bits()));
  return f;
}

TEST(BmpCli, DiffPrintsTheBoundingRectangleOrEachRectangle) {
  const fs::path a = Write("a.bmp", {});
  const fs::path b = Write("b.bmp", {{1, 1}, {8, 8}});
  auto same = RunCli("bmp diff " + a.string() + " " + a.string());
  EXPECT_EQ(same.code, 0) << same.err;
  // Equal images print nothing. The exit code is 0 with or without differences, so only the output
  // tells them apart.
  EXPECT_EQ(same.out, "");
  auto one = RunCli("bmp diff " + a.string() + " " + b.string());
  EXPECT_EQ(one.code, 0) << one.err;
  // Right and bottom lie one past the last differing pixel: red at (1,1) and (8,8) spans 1 to 8,
  // hence 1,1,9,9.
  EXPECT_EQ(one.out, "1,1,9,9\n");
  auto multi = RunCli("bmp diff --multi " + a.string() + " " + b.string());
  EXPECT_EQ(multi.out, "1,1,2,2\n8,8,9,9\n");
}

TEST(BmpCli, DiffRefusesBadInputClearly) {
  const fs::path a = Write("a.bmp", {});
  const fs::path small = Write("small.bmp", {}, 4, 4);
  // The text keeps the BM signature, so the refusal has to come from what follows it.
  zuv::test::WriteHostFile(Dir() / "bad.bmp", "BMnot really");
  auto size = RunCli("bmp diff " + a.string() + " " + small.string());
  EXPECT_EQ(size.code, 1);
  EXPECT_NE(size.err.find("differ in size (10x10 and 4x4)"), std::string::npos) << size.err;
  auto bad = RunCli("bmp diff " + a.string() + " " + (Dir() / "bad.bmp").string());
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("Bitmap image is not valid"), std::string::npos) << bad.err;
  auto missing = RunCli("bmp diff " + a.string() + " " + (Dir() / "none.bmp").string());
  EXPECT_EQ(missing.code, 1);
  // A missing second file and an unknown sub-command are usage errors, hence 2 rather than 1.
  EXPECT_EQ(RunCli("bmp diff " + a.string()).code, 2);
  EXPECT_EQ(RunCli("bmp frob").code, 2);
}

TEST(BmpCli, InfoShowsSizeDepthAndTheTransparentColour) {
  // The one red pixel is the bottom left corner, (0,9) in a 10 x 10 image. The colour expected
  // below is that red, with red in the low byte; any other corner would give white.
  const fs::path f = Write("info.bmp", {{0, 9}}, 10, 10);
  auto r = RunCli("bmp info " + f.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("size: 10x10\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bits per pixel: 24\n"), std::string::npos);
  EXPECT_NE(r.out.find("default transparent colour: $000000FF\n"), std::string::npos) << r.out;
  auto piped = RunCli("bmp info -", zuv::test::ReadHostFile(f));
  // Equal output for both ways of reading means that the report cannot contain the file's name.
  EXPECT_EQ(piped.out, r.out);
  // Input that ends right after the signature, before any header.
  auto bad = RunCli("bmp info -", "BM");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("Bitmap image is not valid"), std::string::npos);
}

}  // namespace
