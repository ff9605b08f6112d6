// The file-contents sub-commands: image types of the shipped samples, and a file carried at the
// end of another and taken out again, named by host and by Windows paths.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"
#ifndef _WIN32
#include "support/tornwrites.h"
#endif

namespace {

using zuv::test::ReadHostFile;
using zuv::test::WriteHostFile;

namespace fs = std::filesystem;
using zuv::test::RunCli;

// A fresh folder of the sandbox for one test.
fs::path Folder(const char* Name) {
  const fs::path dir = zuv::test::Sandbox::Root() / "contents-cli" / Name;
  // Starting empty keeps files of an earlier run from meeting a check here. Each test must pass a
  // Name of its own, since a second use would delete the first one's files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The Windows form of a host path: on Linux on the Z: drive, which maps the host root; on
// Windows the path itself.
std::string ZPath(const fs::path& Host) {
#ifndef _WIN32
  // Host must be absolute: "/a/b" becomes "Z:/a/b" here and "Z:\a\b" after the loop, while a
  // relative "a/b" would lose the root after the drive.
  std::string w = "Z:" + Host.string();
#else
  std::string w = Host.string();
#endif
  for (char& c : w) {
    if (c == '/') c = '\\';
  }
  return w;
}

// The whole output is compared, so the order of the eight lines and the lack of a size after all
// but the baseline JPEG are checked too. An unrecognised file is an answer (ftUnknow), not a
// failure: the exit code stays 0.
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
  // The arguments pass through a shell, so single quotes are needed to keep the backslashes of
  // win. The missing file stands between two good ones: the second good line shows that the run
  // went on, while the exit code still reports the failure.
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
  // 100 bytes of host, 14 of payload and a 260-byte trailer (4 for the size, 256 for the name)
  // make 374.
  EXPECT_EQ(fs::file_size(dir / "host.bin"), 100u + 14u + 260u);
  // With the payload gone, the file read at the end can only have come from extract. No output
  // name is given below, so the stored name is used, in the host's folder.
  fs::remove(dir / "payload.txt");

  const auto e = RunCli("extract " + (dir / "host.bin").string());
  ASSERT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.out, (dir / "payload.txt").string() + "\n");
  EXPECT_EQ(ReadHostFile(dir / "payload.txt"), "carried along\n");
}

// The flag stands first in one command and last in the other, so both positions have to be
// accepted. It changes only how the printed path is spelled; the file is still checked through its
// host path.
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
#ifndef _WIN32
  // ZPath is not used here because it would turn the slashes round: this host reads
  // "Z:/.../host.bin". The folder must still be split off at a forward slash, and without
  // --windows the result is printed as a host path.
  const auto e = RunCli("extract Z:" + (dir / "host.bin").string());
#else
  std::string slashed = (dir / "host.bin").string();
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  const auto e = RunCli("extract " + slashed);
#endif
  ASSERT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.out, (dir / "b.txt").string() + "\n");
  EXPECT_EQ(ReadHostFile(dir / "b.txt"), "bee");
}

TEST(ContentsCli, ExtractRefusesAStoredNameWithAFolderAndWritesNothing) {
  const fs::path dir = Folder("unsafe");
  fs::create_directory(dir / "inner");
  // The trailer is built by hand to carry a name that append is not asked to store. The size bytes
  // 04 00 00 00 match the four bytes of "data", so only the name can be the reason for refusal.
  // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
  std::string field = "..\\escaped.txt";
  field.resize(256, '\0');
  WriteHostFile(dir / "inner" / "host.bin",
                std::string("data") + std::string("\x04\0\0\0", 4) + field);
  const auto e = RunCli("extract " + (dir / "inner" / "host.bin").string());
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(e.out.empty()) << e.out;
  EXPECT_NE(e.err.find("not a plain file name"), std::string::npos) << e.err;
  // Three places a wrong extract could write to: the parent folder if ".." is followed, the host's
  // folder if only the last part of the name is kept, and, where a backslash is an ordinary
  // character, a file with the whole stored name.
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
  EXPECT_FALSE(fs::exists(dir / "inner" / "escaped.txt"));
  EXPECT_FALSE(fs::exists(dir / "inner" / "..\\escaped.txt"));
}

TEST(ContentsCli, FailuresExitOneAndUsageErrorsTwo) {
  const fs::path dir = Folder("failures");
  // 23 bytes, fewer than the 260 of a trailer, so extract has nothing it could read as one.
  WriteHostFile(dir / "short.bin", "too short for a trailer");
  struct Case {
    std::string Args;
    int Code;
  };
  // The first four are well formed and fail on the files they name, which gives 1. The last four
  // have too few or too many arguments, which gives 2 whether or not the files exist.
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
  // This file was the host of the append whose payload is missing, so a failed append must not
  // have added even a part of a trailer.
  EXPECT_EQ(ReadHostFile(dir / "short.bin"), "too short for a trailer");
}

// A trailer block: the data, its size as 4 bytes little-endian, the 256-byte name field.
std::string Block(const std::string& Data, const std::string& Name) {
  std::string b = Data;
  const auto n = static_cast<uint32_t>(Data.size());
  // The lowest byte goes first: a size of 4 MiB, 0x00400000, is stored as 00 00 40 00.
  for (int i = 0; i < 4; ++i) b += static_cast<char>((n >> (8 * i)) & 0xFF);
  std::string field = Name;
  // Fills the name up to 256 bytes with zeros. A longer Name would be cut without notice, so
  // callers keep it short.
  field.resize(256, '\0');
  return b + field;
}

#ifndef _WIN32
// Linux only: the writer is killed by POSIX signals and the full disk is a small tmpfs.
TEST(ContentsCli, AKilledExtractLeavesTheOldOrTheNewFile) {
  const fs::path dir = Folder("killed");
  const std::string a(4 << 20, 'a'), b(4 << 20, 'b');
  WriteHostFile(dir / "ha", "H" + Block(a, "out.bin"));
  WriteHostFile(dir / "hb", "H" + Block(b, "out.bin"));
  // Puts a complete out.bin in place before the first kill, so the check has an old file to find
  // even if the writer dies before finishing anything.
  ASSERT_EQ(RunCli("extract " + (dir / "ha").string()).code, 0);
  const std::string cli = ZUV_CLI;
  const std::string loop = "while :; do " + cli + " extract " + (dir / "hb").string() + "; " + cli +
                           " extract " + (dir / "ha").string() + "; done";
  // The writer becomes a shell that extracts hb and ha in turn, so the content changes with each
  // extract. _exit(127) is reached only if execl fails, and ends the child without running the
  // exit handlers of the test program. The last two callbacks extract once more undisturbed and
  // count the names in the folder beyond the three that belong there.
  const auto report = zuv::test::KillWriterAtRandom(
      40, 4, 60000,
      [&](int) {
        ::execl("/bin/sh", "sh", "-c", (loop + " >/dev/null 2>&1").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
      },
      [&] {
        // Each payload is one letter repeated, so a shortened file or a mix of both equals neither
        // string.
        const std::string now = ReadHostFile(dir / "out.bin");
        return now == a || now == b;
      },
      [&] { RunCli("extract " + (dir / "ha").string()); },
      [&] { return zuv::test::LeftoverNames(dir, {"ha", "hb", "out.bin"}).size(); });
  EXPECT_EQ(report.Torn, 0);
  EXPECT_EQ(report.Leftover, 0);
}

TEST(ContentsCli, AFullDiskLeavesTheOldOutputAndSaysTheDiskIsFull) {
  const fs::path dir = Folder("full");
  zuv::test::SmallFileSystem small(dir / "small", 128);
  ZUV_NEED_SMALL_FILE_SYSTEM(small);
  // The host lies outside the small file system, so space can run out only while the 512 KiB
  // output is written.
  WriteHostFile(dir / "host", "H" + Block(std::string(512 * 1024, 'n'), "f.bin"));
  WriteHostFile(dir / "small" / "f.bin", "old");
  const auto r =
      RunCli("extract " + (dir / "host").string() + " " + (dir / "small" / "f.bin").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("\"" + (dir / "small" / "f.bin").string() + "\""), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("not enough space on the disk"), std::string::npos) << r.err;
  // The old content must survive and no partly written file may stay behind, so the output cannot
  // be emptied before the new data is complete.
  EXPECT_EQ(ReadHostFile(dir / "small" / "f.bin"), "old");
  EXPECT_TRUE(zuv::test::LeftoverNames(dir / "small", {"f.bin"}).empty());
}

#endif

#ifndef _WIN32
// Linux only: a symbolic link to a file needs a privilege on Windows.
// A stored name beside a link of that name (in any case, the host named by host or Windows
// path) replaces the link; the file it pointed to is never written.
TEST(ContentsCli, ExtractReplacesALinkOfTheStoredNameAndNeverFollowsIt) {
  const fs::path dir = Folder("links");
  const fs::path victim = Folder("links-victim") / "victim";
  WriteHostFile(victim, "precious");
  for (const char* stored : {"evil", "EVIL"}) {
    for (const std::string& host : {(dir / "host.bin").string(), ZPath(dir / "host.bin")}) {
      SCOPED_TRACE(std::string(stored) + " via " + host);
      // The round before left a plain file here, and create_symlink fails on an existing name.
      // Removing a link does not touch its target.
      fs::remove(dir / "evil");
      fs::create_symlink(victim, dir / "evil");
      WriteHostFile(dir / "host.bin", "HOST" + Block("payload", stored));
      const auto r = RunCli("extract '" + host + "'");
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(ReadHostFile(victim), "precious");
      // Reading dir / "evil" follows a link, so the content check below would also pass if the
      // payload had gone through to the victim. This check and the one on the victim rule that
      // out.
      EXPECT_FALSE(fs::is_symlink(dir / "evil"));
      EXPECT_EQ(ReadHostFile(dir / "evil"), "payload");
    }
  }
}

#endif

TEST(ContentsCli, ExtractRefusesAStoredNameThatIsTheHostItself) {
  const fs::path dir = Folder("self");
  const std::string host = "HOST" + Block("payload", "twin.bin");
  WriteHostFile(dir / "host.bin", host);
  // The second name leads to the same file, so comparing names would not show that the output is
  // the host. Writing into it would destroy the data being read.
  fs::create_hard_link(dir / "host.bin", dir / "twin.bin");
  const auto r = RunCli("extract " + (dir / "host.bin").string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("names the host itself"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"" + (dir / "host.bin").string() + "\""), std::string::npos) << r.err;
  EXPECT_EQ(ReadHostFile(dir / "host.bin"), host);
}

// Error lines name a file the way the user gave it, never by its Windows form on Z:.
TEST(ContentsCli, ErrorsNameFilesAsTheUserGaveThem) {
  const fs::path dir = Folder("names");
  WriteHostFile(dir / "add.txt", "x");
  const auto append = RunCli("append /nonexistent " + (dir / "add.txt").string());
  EXPECT_NE(append.err.find("\"/nonexistent\""), std::string::npos) << append.err;
  const auto image = RunCli("image-type /nonexistent");
  EXPECT_NE(image.err.find("\"/nonexistent\""), std::string::npos) << image.err;
  const auto windows = RunCli("append 'Z:\\nonexistent' " + (dir / "add.txt").string());
  EXPECT_NE(windows.err.find("\"Z:\\nonexistent\""), std::string::npos) << windows.err;
  // The third run is left out because its user typed the Z: form, which must then appear in the
  // message.
  for (const auto* r : {&append, &image}) {
    EXPECT_EQ(r->code, 1);
    EXPECT_EQ(r->err.find("Z:\\"), std::string::npos) << r->err;
  }
  // 300 bytes are long enough to hold a trailer, unlike short.bin above. Its size field would
  // start at byte 40 and read 0x70707070, about 1.9 billion, far more than the 40 bytes before it.
  WriteHostFile(dir / "plain.bin", std::string(300, 'p'));
  const auto noTrailer = RunCli("extract " + (dir / "plain.bin").string());
  EXPECT_NE(noTrailer.err.find((dir / "plain.bin").string() + ": Stream read error: "),
            std::string::npos)
      << noTrailer.err;
}

}  // namespace

