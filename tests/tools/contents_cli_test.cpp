// The file-contents sub-commands: image types of the shipped samples, and a file carried at the
// end of another and taken out again, named by host and by Windows paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/cli.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"

namespace {

using zuv::test::ReadHostFile;
using zuv::test::WriteHostFile;

namespace fs = std::filesystem;
using zuv::test::RunCli;

// A fresh folder of the sandbox for one test.
fs::path Folder(const char* Name) {
  const fs::path dir = zuv::test::Sandbox::Root() / "contents-cli" / Name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The Windows form of a host path on the Z: drive, which maps the host root, quoted for the
// shell.
std::string ZPath(const fs::path& Host) {
  std::string w = "Z:" + Host.string();
  for (char& c : w) {
    if (c == '/') c = '\\';
  }
  return w;
}

TEST(ContentsCli, ImageTypeNamesEachFileAsGivenWithTheJpegSize) {
  const std::string dir = std::string(ZUV_SAMPLES_DIR) + "/images/";
  const auto r = RunCli("image-type " + dir + "sunset.jpg " + dir + "night.jpg " + dir +
                        "badge.png " + dir + "dot.gif " + dir + "tiles.bmp " + dir + "app.ico " +
                        dir + "pointer.cur " + std::string(ZUV_SAMPLES_DIR) + "/text/notes.txt");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, dir + "sunset.jpg\tftJpg\t64x48\n" +  // baseline: size read
                       dir + "night.jpg\tftJpg\n" +      // progressive: no size
                       dir + "badge.png\tftPNG\n" + dir + "dot.gif\tftGIF\n" + dir +
                       "tiles.bmp\tftBmp\n" + dir + "app.ico\tftIco\n" + dir +
                       "pointer.cur\tftCur\n" + std::string(ZUV_SAMPLES_DIR) +
                       "/text/notes.txt\tftUnknow\n");
}

TEST(ContentsCli, ImageTypeTakesWindowsPathsAndGoesOnPastAMissingFile) {
  const fs::path sample = fs::path(ZUV_SAMPLES_DIR) / "images" / "sunset.jpg";
  const std::string win = ZPath(sample);
  const auto r = RunCli("image-type '" + win + "' /nonexistent/x.png " + sample.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, win + "\tftJpg\t64x48\n" + sample.string() + "\tftJpg\t64x48\n");
  EXPECT_NE(r.err.find("image-type"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("x.png"), std::string::npos) << r.err;
}

TEST(ContentsCli, AppendThenExtractGivesTheFileBackBesideTheHost) {
  const fs::path dir = Folder("roundtrip");
  WriteHostFile(dir / "host.bin", std::string(100, 'H'));
  WriteHostFile(dir / "payload.txt", "carried along\n");
  const auto a =
      RunCli("append " + (dir / "host.bin").string() + " " + (dir / "payload.txt").string());
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, (dir / "host.bin").string() + "\n");
  EXPECT_EQ(fs::file_size(dir / "host.bin"), 100u + 14u + 260u);
  fs::remove(dir / "payload.txt");

  const auto e = RunCli("extract " + (dir / "host.bin").string());
  ASSERT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.out, (dir / "payload.txt").string() + "\n");
  EXPECT_EQ(ReadHostFile(dir / "payload.txt"), "carried along\n");
}

TEST(ContentsCli, WindowsPathsInAndWithWindowsOut) {
  const fs::path dir = Folder("windows");
  WriteHostFile(dir / "host.bin", "HOST");
  WriteHostFile(dir / "a.txt", "abc");
  const auto a =
      RunCli("append --windows '" + ZPath(dir / "host.bin") + "' '" + ZPath(dir / "a.txt") + "'");
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, ZPath(dir / "host.bin") + "\n");

  const auto e = RunCli("extract '" + ZPath(dir / "host.bin") + "' '" + ZPath(dir / "out.txt") +
                        "' --windows");
  ASSERT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.out, ZPath(dir / "out.txt") + "\n");
  EXPECT_EQ(ReadHostFile(dir / "out.txt"), "abc");
}

TEST(ContentsCli, AWindowsHostWithForwardSlashesStillExtractsBesideIt) {
  const fs::path dir = Folder("slashes");
  WriteHostFile(dir / "host.bin", "HOST");
  WriteHostFile(dir / "b.txt", "bee");
  ASSERT_EQ(RunCli("append " + (dir / "host.bin").string() + " " + (dir / "b.txt").string()).code,
            0);
  fs::remove(dir / "b.txt");
  const auto e = RunCli("extract Z:" + (dir / "host.bin").string());
  ASSERT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.out, (dir / "b.txt").string() + "\n");
  EXPECT_EQ(ReadHostFile(dir / "b.txt"), "bee");
}

TEST(ContentsCli, ExtractRefusesAStoredNameWithAFolderAndWritesNothing) {
  const fs::path dir = Folder("unsafe");
  fs::create_directory(dir / "inner");
  std::string field = "..\\escaped.txt";
  field.resize(256, '\0');
  WriteHostFile(dir / "inner" / "host.bin",
                std::string("data") + std::string("\x04\0\0\0", 4) + field);
  const auto e = RunCli("extract " + (dir / "inner" / "host.bin").string());
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(e.out.empty()) << e.out;
  EXPECT_NE(e.err.find("not a plain file name"), std::string::npos) << e.err;
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
  EXPECT_FALSE(fs::exists(dir / "inner" / "escaped.txt"));
  EXPECT_FALSE(fs::exists(dir / "inner" / "..\\escaped.txt"));
}

TEST(ContentsCli, FailuresExitOneAndUsageErrorsTwo) {
  const fs::path dir = Folder("failures");
  WriteHostFile(dir / "short.bin", "too short for a trailer");
  struct Case {
    std::string Args;
    int Code;
  };
  const Case cases[] = {
      {"extract " + (dir / "missing.bin").string(), 1},
      {"extract " + (dir / "short.bin").string(), 1},
      {"append " + (dir / "missing.bin").string() + " " + (dir / "short.bin").string(), 1},
      {"append " + (dir / "short.bin").string() + " " + (dir / "missing.bin").string(), 1},
      {"image-type", 2},
      {"append " + (dir / "short.bin").string(), 2},
      {"extract", 2},
      {"extract a b c", 2},
  };
  for (const Case& c : cases) {
    const auto r = RunCli(c.Args);
    EXPECT_EQ(r.code, c.Code) << c.Args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.Args;
    EXPECT_FALSE(r.err.empty()) << c.Args;
  }
  EXPECT_EQ(ReadHostFile(dir / "short.bin"), "too short for a trailer");
}

}  // namespace
