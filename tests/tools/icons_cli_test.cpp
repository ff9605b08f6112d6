// The icon sub-commands on the sample icon, cursor and bitmap, and file-icon with the built-in
// icons forced (read back by icotool when it is there).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#ifndef _WIN32
#include "support/hostprogram.h"  // Debian's icotool, the independent reader
#endif
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using zuv::test::RunCli;
using zuv::test::RunCliArgs;

fs::path Folder(const char* Name) {
  // As the folder is emptied first, an icon found in it later was written by the test that is
  // running.
  const fs::path dir = zuv::test::Sandbox::Root() / "icons-cli" / Name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

const std::string kImages = std::string(ZUV_SAMPLES_DIR) + "/images/";

TEST(IconsCli, ListToCurToIcoAndFromBmp) {
  const fs::path dir = Folder("jobs");
  const auto ico = RunCliArgs({"icon", "list", kImages + "app.ico"});
  EXPECT_EQ(ico.code, 0) << ico.err;
  // The last column is the picture's size in bytes: a 40-byte header, 16 x 16 pixels of 4 bytes
  // (1024) and a mask of 16 rows of 4 bytes (64) make 1128.
  EXPECT_EQ(ico.out, "type\ticon\n1\t16x16\t32\tdib\t1128\n");
  const auto three =
      RunCliArgs({"icon", "list", std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico"});
  // Only the third picture is checked, and its byte count is left open.
  EXPECT_NE(three.out.find("3\t256x256\t32\tpng\t"), std::string::npos) << three.out;
  const std::string cur = (dir / "a.cur").string(), back = (dir / "b.ico").string();
  // An icon has no hotspot, so it is given as x,y and must come back from the list of the new
  // cursor.
  EXPECT_EQ(RunCliArgs({"icon", "to-cur", kImages + "app.ico", cur, "3,7"}).code, 0);
  EXPECT_EQ(RunCliArgs({"icon", "list", cur}).out,
            "type\tcursor\n1\t16x16\t32\tdib\t1128\thotspot 3,7\n");
  EXPECT_EQ(RunCliArgs({"icon", "to-ico", cur, back}).code, 0);
  // The first ten characters are the whole type line, enough to show that the cursor became an
  // icon again.
  EXPECT_EQ(RunCliArgs({"icon", "list", back}).out.substr(0, 10), "type\ticon\n");
  const std::string made = (dir / "tiles.ico").string();
  EXPECT_EQ(RunCliArgs({"icon", "from-bmp", kImages + "tiles.bmp", made}).code, 0);
  // The same sum for 32 x 32: 40 + 4096 + 128 = 4264.
  EXPECT_EQ(RunCliArgs({"icon", "list", made}).out, "type\ticon\n1\t32x32\t32\tdib\t4264\n");
  // Errors: not an icon (1), bad arguments (2).
  const auto bad = RunCliArgs({"icon", "list", kImages + "tiles.bmp"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("Icon image is not valid"), std::string::npos) << bad.err;
  // A cursor file keeps each hotspot coordinate in 16 bits, at most 65535, so 70000 is refused as
  // a bad argument.
  EXPECT_EQ(RunCliArgs({"icon", "to-cur", kImages + "app.ico", cur, "70000,1"}).code, 2);
  EXPECT_EQ(RunCliArgs({"icon", "shrink", "a"}).code, 2);
  EXPECT_EQ(RunCliArgs({"icon", "list"}).code, 2);
}

// The type's icon chosen through the stand-in's setting (ZUV_FILE_ICONS=builtin) and read back
// by icotool: Linux only (Windows gives the system's icon of the type).
#ifndef _WIN32
TEST(IconsCli, FileIconWritesTheTypesIcon) {
  const fs::path dir = Folder("file-icon");
  const std::string out = (dir / "txt.ico").string();
  // The setting goes in through the environment of this one run, so the result does not depend on
  // the icons installed on the machine.
  const auto small = RunCli("file-icon x.txt --small --out " + out, {}, "ZUV_FILE_ICONS=builtin");
  EXPECT_EQ(small.code, 0) << small.err;
  EXPECT_NE(small.out.find("size\t16x16\npicture\tbuilt-in\n"), std::string::npos) << small.out;
  EXPECT_EQ(RunCliArgs({"icon", "list", out}).out, "type\ticon\n1\t16x16\t32\tdib\t1128\n");
  // Without icotool this check is skipped and the program's own list above is the only reading of
  // the file.
  if (zuv::test::HostHas("icotool")) {
    EXPECT_EQ(zuv::test::RunHost("icotool -l " + zuv::test::ShellQuote(out)).out,
              "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0\n");
  }
  // Without --small the size is 32x32. The run writes to the same path, so the earlier icon has to
  // be replaced.
  const auto large = RunCli("file-icon x.txt --out " + out, {}, "ZUV_FILE_ICONS=builtin");
  EXPECT_NE(large.out.find("size\t32x32\n"), std::string::npos) << large.out;
  // Leaving out --out is a usage error, and so is an unknown flag even when --out is given.
  EXPECT_EQ(RunCliArgs({"file-icon", "x.txt"}).code, 2);
  EXPECT_EQ(RunCliArgs({"file-icon", "x.txt", "--big", "--out", out}).code, 2);
}
#endif

}  // namespace
