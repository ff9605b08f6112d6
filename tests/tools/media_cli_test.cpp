// The media sub-commands: WAV format and time, PCM wrapped as WAV (read back by soxi), and the
// resources, version, icon and removal jobs on a copy of the sample executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#ifndef _WIN32
#include "support/hostprogram.h"  // Debian's soxi, the independent reader
#endif
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using zuv::test::RunCliArgs;

fs::path Folder(const char* Name) {
  // Emptying the folder first lets a test run again over what an earlier run left; two tests must
  // not share a Name, or one would delete the other's files.
  const fs::path dir = zuv::test::Sandbox::Root() / "media-cli" / Name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(MediaCli, WavInfoAndFromPcm) {
  const fs::path dir = Folder("wav");
  const auto info = RunCliArgs({"wav", "info", std::string(ZUV_SAMPLES_DIR) + "/media/tone.wav"});
  EXPECT_EQ(info.code, 0) << info.err;
  // One channel of 8 bits makes a 1-byte block, 8000 blocks a second make 8000 bytes, and 2000 /
  // 8000 is the 0.25 s duration.
  EXPECT_EQ(info.out,
            "format\t1\nchannels\t1\nrate\t8000\nbytes/sec\t8000\nblock\t1\nbits\t8\n"
            "data\t2000\nduration\t0.250000\n");
  // No sample width is passed below, so the default has to be 16 bits: 44100 bytes / (22050 * 2)
  // is the one second soxi reports. With 8 bits it would be two.
  zuv::test::WriteHostFile(dir / "in.pcm", std::string(44100, '\0'));
  const auto made = RunCliArgs({"wav", "from-pcm", (dir / "in.pcm").string(), (dir / "out.wav").string(),
                                "--rate", "22050", "--channels", "1"});
  EXPECT_EQ(made.code, 0) << made.err;
#ifndef _WIN32  // soxi is a program of the Linux host
  if (zuv::test::HostHas("soxi")) {
    EXPECT_EQ(zuv::test::RunHost("soxi -D " + (dir / "out.wav").string()).out, "1.000000\n");
  }
#endif
  EXPECT_EQ(RunCliArgs({"wav", "info", (dir / "in.pcm").string()}).code, 1);
  EXPECT_EQ(RunCliArgs({"wav", "from-pcm", "a", "b", "--rate", "x"}).code, 2);
  EXPECT_EQ(RunCliArgs({"wav", "play", "a"}).code, 2);
}

TEST(MediaCli, ExeJobs) {
  const fs::path dir = Folder("exe");
  const std::string exe = (dir / "app.exe").string();
  // The jobs below rewrite the executable, so they work on a copy. copy_file throws if the target
  // exists, which is why Folder has to clear the directory first.
  fs::copy_file(std::string(ZUV_SAMPLES_DIR) + "/media/app.exe", exe);
  const auto list = RunCliArgs({"exe", "resources", exe});
  EXPECT_EQ(list.code, 0) << list.err;
  // The columns are type, name, language and size. Type 14 is an icon group: a 6-byte header and
  // 14 bytes for each image, so 20 means one image.
  EXPECT_NE(list.out.find("#14\tMAINICON\t0\t20\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("#10\tGREETING\t1031\t5\n"), std::string::npos) << list.out;
  const auto version = RunCliArgs({"exe", "version", exe});
  EXPECT_EQ(version.out,
            "file version\t1.2.3.45\nproduct version\t6.7.8.9\nFileVersion\t1.2.3.45\n"
            "ProductName\tFixture\n");
  const std::string ico = std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico";
  EXPECT_EQ(RunCliArgs({"exe", "replace-icon", exe, ico}).code, 0);
  // Three images now: 6 + 3 * 14 = 48.
  EXPECT_NE(RunCliArgs({"exe", "resources", exe}).out.find("#14\tMAINICON\t0\t48\n"),
            std::string::npos);
  // From another executable: back to the sample's one-image group.
  EXPECT_EQ(RunCliArgs({"exe", "replace-icon", exe, std::string(ZUV_SAMPLES_DIR) + "/media/app.exe"}).code, 0);
  EXPECT_NE(RunCliArgs({"exe", "resources", exe}).out.find("#14\tMAINICON\t0\t20\n"),
            std::string::npos);
  zuv::test::WriteHostFile(dir / "bad.ico", std::string(6, '\0'));
  const auto bad = RunCliArgs({"exe", "replace-icon", exe, (dir / "bad.ico").string()});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("the icon was not replaced"), std::string::npos) << bad.err;
  EXPECT_EQ(RunCliArgs({"exe", "remove-version", exe}).code, 0);
  // The whole listing is expected to be empty, icon group and GREETING included, so the icon
  // checks have to come before remove-version.
  EXPECT_EQ(RunCliArgs({"exe", "resources", exe}).out, "");
  EXPECT_EQ(RunCliArgs({"exe", "version", exe}).code, 1);
  EXPECT_EQ(RunCliArgs({"exe", "resources", (dir / "bad.ico").string()}).code, 1);
  EXPECT_EQ(RunCliArgs({"exe", "replace-icon", exe}).code, 2);
}

}  // namespace
