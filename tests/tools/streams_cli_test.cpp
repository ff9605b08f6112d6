// The stream sub-commands: compress and decompress between files and pipes, and the text form
// of a component file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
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
using zuv::test::RunCliLine;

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

// A fresh folder of the sandbox for one test.
fs::path Folder(const char* Name) {
  const fs::path dir = Dir() / "streams-cli" / Name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

#ifndef _WIN32
// Linux only from here to the bomb test: writers killed by POSIX signals, a small full tmpfs,
// symbolic links to files (a privilege on Windows), peak memory through fork and RUSAGE_CHILDREN.

// Bytes that deflate cannot shrink.
std::string Noise(std::size_t Size, unsigned Seed) {
  std::mt19937 rng(Seed);
  std::string s(Size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Runs the program (through the shell) in the child of a killed-writer test; never returns.
[[noreturn]] void ExecCli(const std::string& Args) {
  const std::string line = std::string(ZUV_CLI) + " " + Args + " </dev/null >/dev/null 2>&1";
  ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

// Runs the program in a child process and waits for it; the child's own child is what runs
// the program, so its peak memory comes back in the child's RUSAGE_CHILDREN.
void RunForked(const std::string& Args) {
  const pid_t pid = ::fork();
  if (pid == 0) ExecCli(Args);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// compress and decompress killed at random moments leave the whole old or the whole new OUT,
// and the next run leaves no temporary of theirs.
TEST(StreamsCli, KilledWritersLeaveTheOldOrTheNewOutput) {
  const fs::path dir = Folder("killed");
  const std::string a = Noise(3 << 20, 1), b = Noise(3 << 20, 2);
  WriteHostFile(dir / "a", a);
  WriteHostFile(dir / "b", b);
  ASSERT_EQ(RunCli("compress " + (dir / "a").string() + " " + (dir / "a.z").string()).code, 0);
  ASSERT_EQ(RunCli("compress " + (dir / "b").string() + " " + (dir / "b.z").string()).code, 0);
  const std::string za = ReadHostFile(dir / "a.z"), zb = ReadHostFile(dir / "b.z");
  const std::vector<std::string> keep = {"a", "b", "a.z", "b.z", "out"};
  struct Job {
    const char* Verb;
    std::string From[2];
    std::string Whole[2];
  };
  const Job jobs[] = {
      {"compress", {(dir / "a").string(), (dir / "b").string()}, {za, zb}},
      {"decompress", {(dir / "a.z").string(), (dir / "b.z").string()}, {a, b}},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.Verb);
    const std::string out = (dir / "out").string();
    ASSERT_EQ(RunCli(std::string(job.Verb) + " " + job.From[0] + " " + out).code, 0);
    const auto report = zuv::test::KillWriterAtRandom(
        40, 9, 150000,
        [&](int) {
          ExecCli("-c 'while :; do " + std::string(ZUV_CLI) + " " + job.Verb + " " + job.From[1] +
                  " " + out + "; " + ZUV_CLI + " " + job.Verb + " " + job.From[0] + " " + out +
                  "; done'");
        },
        [&] {
          const std::string now = ReadHostFile(out);
          return now == job.Whole[0] || now == job.Whole[1];
        },
        [&] { RunCli(std::string(job.Verb) + " " + job.From[0] + " " + out); },
        [&] { return zuv::test::LeftoverNames(dir, keep).size(); });
    EXPECT_EQ(report.Torn, 0);
    EXPECT_EQ(report.Leftover, 0);
  }
}

// A full disk leaves OUT whole and says so, naming OUT as it was given.
TEST(StreamsCli, AFullDiskLeavesTheOldOutputAndSaysTheDiskIsFull) {
  const fs::path dir = Folder("full");
  zuv::test::SmallFileSystem small(dir / "small", 256);
  ZUV_NEED_SMALL_FILE_SYSTEM(small);
  const std::string noise = Noise(1 << 20, 3);
  WriteHostFile(dir / "noise", noise);
  ASSERT_EQ(RunCli("compress " + (dir / "noise").string() + " " + (dir / "noise.z").string()).code,
            0);
  const std::string old(1000, 'o');
  for (const auto& [verb, in] : {std::pair<std::string, fs::path>{"compress", dir / "noise"},
                                 {"decompress", dir / "noise.z"}}) {
    WriteHostFile(dir / "small" / "out", old);
    const std::string given = (dir / "small" / "out").string();
    const auto r = RunCli(verb + " " + in.string() + " " + given);
    EXPECT_EQ(r.code, 1) << verb;
    EXPECT_NE(r.err.find("\"" + given + "\""), std::string::npos) << verb << ": " << r.err;
    EXPECT_NE(r.err.find("not enough space on the disk"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Z:\\"), std::string::npos) << r.err;
    EXPECT_EQ(ReadHostFile(dir / "small" / "out"), old) << verb;
    EXPECT_TRUE(zuv::test::LeftoverNames(dir / "small", {"out"}).empty()) << verb;
  }
}

// An OUT that is a link is replaced by the new file; what it pointed to is left alone.
TEST(StreamsCli, AnOutputThatIsALinkIsReplacedNotFollowed) {
  const fs::path dir = Folder("link");
  WriteHostFile(dir / "victim", "precious");
  WriteHostFile(dir / "in", "some text to compress");
  fs::create_symlink(dir / "victim", dir / "out.z");
  ASSERT_EQ(RunCli("compress " + (dir / "in").string() + " " + (dir / "out.z").string()).code, 0);
  EXPECT_EQ(ReadHostFile(dir / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir / "out.z"));
  // The old OUT.part<pid> name planted as a link redirects nothing either.
  for (int pid = 2; pid < 64; ++pid) {
    fs::create_symlink(dir / "victim", dir / ("plain.txt.part" + std::to_string(pid)));
  }
  ASSERT_EQ(RunCli("decompress " + (dir / "out.z").string() + " " + (dir / "plain.txt").string())
                .code,
            0);
  EXPECT_EQ(ReadHostFile(dir / "plain.txt"), "some text to compress");
  EXPECT_EQ(ReadHostFile(dir / "victim"), "precious");
}

// The peak memory (MiB) of the program run with Args, measured in a child process of ours.
int PeakMiB(const std::string& Args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    RunForked(Args);
    rusage use{};
    ::getrusage(RUSAGE_CHILDREN, &use);
    ::_exit(static_cast<int>(std::min<long>(use.ru_maxrss / 1024, 250)));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A small bomb (about 1000 : 1) expands into OUT as it inflates: the program's memory stays far
// below the size of the output (holding it would take 96 MiB, and twice that before).
TEST(StreamsCli, DecompressOfABombKeepsMemorySmall) {
  const fs::path dir = Folder("bomb");
  const std::size_t size = std::size_t{96} << 20;
  {
    std::ofstream ones(dir / "ones", std::ios::binary);
    const std::string piece(1 << 20, 'x');
    for (std::size_t done = 0; done < size; done += piece.size()) ones << piece;
  }
  ASSERT_EQ(RunCli("compress " + (dir / "ones").string() + " " + (dir / "bomb.z").string()).code,
            0);
  fs::remove(dir / "ones");
  ASSERT_LT(fs::file_size(dir / "bomb.z"), 200u * 1024);
  const int base = PeakMiB("--version");
  const int bomb = PeakMiB("decompress " + (dir / "bomb.z").string() + " " + (dir / "out").string());
  EXPECT_LT(bomb, base + 24) << "peak MiB; " << base << " MiB for --version";
  EXPECT_EQ(fs::file_size(dir / "out"), size);
  fs::remove(dir / "out");
}

#endif

// Error lines name files as the user gave them and say what went wrong.
TEST(StreamsCli, ErrorsNameTheFileAsGivenAndSayWhy) {
  const fs::path dir = Folder("errors");
  WriteHostFile(dir / "cut.z", std::string("\x10\x00\x00\x00\x78\xda", 6));
  const auto cut = RunCli("decompress " + (dir / "cut.z").string() + " " + (dir / "o").string());
  EXPECT_EQ(cut.code, 1);
  EXPECT_NE(cut.err.find((dir / "cut.z").string() + ": Stream read error: "), std::string::npos)
      << cut.err;
  const auto missing = RunCli("compress /nonexistent " + (dir / "o").string());
  EXPECT_NE(missing.err.find("/nonexistent: No such file or directory"), std::string::npos)
      << missing.err;
  const auto nofolder = RunCli("compress " + (dir / "cut.z").string() + " /nonexistent/o");
  EXPECT_NE(nofolder.err.find("\"/nonexistent/o\""), std::string::npos) << nofolder.err;
  EXPECT_EQ(nofolder.err.find("Z:"), std::string::npos) << nofolder.err;
  EXPECT_FALSE(fs::exists(dir / "o"));
}

}  // namespace

