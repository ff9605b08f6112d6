// The stream sub-commands: compress and decompress between files and pipes, and the text form
// of a component file.
#include <gtest/gtest.h>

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

fs::path Dir() { return zuv::test::Sandbox::Root(); }

TEST(StreamsCli, CompressThenDecompressThroughAPipeGivesTheFileBack) {
  const fs::path sample = fs::path(ZUV_SAMPLES_DIR) / "streams" / "report.txt";
  const fs::path packed = Dir() / "report.z";
  auto c = RunCli("compress " + sample.string() + " " + packed.string());
  ASSERT_EQ(c.code, 0) << c.err;
  const std::string z = ReadHostFile(packed);
  const std::string original = ReadHostFile(sample);
  ASSERT_GE(z.size(), 6u);
  // The 4-byte little-endian size, then a zlib header of level 9.
  EXPECT_EQ(static_cast<unsigned char>(z[0]) | static_cast<unsigned char>(z[1]) << 8 |
                static_cast<unsigned char>(z[2]) << 16 | static_cast<unsigned char>(z[3]) << 24,
            original.size());
  EXPECT_EQ(static_cast<unsigned char>(z[4]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(z[5]), 0xda);

  auto d = RunCli("decompress - -", z);
  ASSERT_EQ(d.code, 0) << d.err;
  EXPECT_EQ(d.out, original);
}

TEST(StreamsCli, BadInputFailsAndLeavesNoOutput) {
  const fs::path out = Dir() / "never.txt";
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"short", std::string("\x01\x00", 2)},
      {"claims 2 GiB", std::string("\x00\x00\x00\x80xxxx", 8)},
      {"not zlib", std::string("\x05\x00\x00\x00hello", 9)},
  };
  for (const Case& c : cases) {
    const fs::path in = Dir() / "bad.z";
    WriteHostFile(in, c.data);
    auto r = RunCli("decompress " + in.string() + " " + out.string());
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.err.find("decompress"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
  auto missing = RunCli("compress " + (Dir() / "missing").string() + " " + out.string());
  EXPECT_EQ(missing.code, 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(RunCli("compress onlyone").code, 2);
}

// A component stream written byte by byte: class TButton, name OK, a string and a small
// integer property, no children.
const std::string kButton = std::string("TPF0\x07TButton\x02OK", 15) +
                            std::string(
                                "\x07"
                                "Caption\x06\x02Hi",
                                12) +
                            std::string("\x03Tag\x02\x05", 6) + std::string("\x00\x00", 2);

TEST(StreamsCli, ComponentPrintsTheTextForm) {
  const fs::path file = Dir() / "button.bin";
  WriteHostFile(file, kButton);
  auto r = RunCli("component " + file.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "object OK: TButton\n  Caption = 'Hi'\n  Tag = 5\nend\n");

  WriteHostFile(file, kButton.substr(0, kButton.size() - 5));
  auto cut = RunCli("component " + file.string());
  EXPECT_EQ(cut.code, 1);
  EXPECT_NE(cut.err.find("component"), std::string::npos) << cut.err;
}

}  // namespace
