#include "zuvedazaro/platform/win/files/atomicfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/win/files/testfolder.h"
#include "support/hostfiles.h"
#include "zuvedazaro/platform/win/files/attrib.h"

#include "support/childprocess.h"
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/filesizelimit.h"
#include "support/tornwrites.h"
#endif

namespace zuv::win {
namespace {

namespace fs = std::filesystem;
using test::ReadHostFile;
using test::WriteHostFile;

// Names in Folder other than Keep: what a write left behind.
std::vector<std::string> Leftovers(const fs::path& Folder, const std::string& Keep) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder)) {
    const std::string name = e.path().filename().string();
    if (name != Keep) names.push_back(name);
  }
  return names;
}

std::string Joined(const std::vector<std::string>& Names) {
  std::string all;
  for (const std::string& n : Names) all += n + " ";
  return all;
}

TEST(AtomicFile, WritesANewFileAndLeavesNothingElse) {
  test::TestFolder drive;
  ASSERT_TRUE(WriteWholeFileA(drive.Name("out.bin").c_str(), "hello", 5));
  EXPECT_EQ(ReadHostFile(drive.Host("out.bin")), "hello");
  EXPECT_TRUE(Leftovers(drive.Folder(), "out.bin").empty());
  // An empty content makes an empty file.
  ASSERT_TRUE(WriteWholeFileA(drive.Name("out.bin").c_str(), nullptr, 0));
  EXPECT_EQ(fs::file_size(drive.Host("out.bin")), 0u);
}

TEST(AtomicFile, KeepsTheReplacedFilesModeAndAttributes) {
  test::TestFolder drive;
  drive.Put("keep.txt", "old");
  fs::permissions(drive.Host("keep.txt"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(SetFileAttributesA(drive.Name("keep.txt").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Found without regard to case.
  ASSERT_TRUE(WriteWholeFileA(drive.Name("KEEP.TXT").c_str(), "new", 3));
  EXPECT_EQ(ReadHostFile(drive.Host("keep.txt")), "new");
  EXPECT_TRUE(Leftovers(drive.Folder(), "keep.txt").empty())
      << Joined(Leftovers(drive.Folder(), "keep.txt"));
#ifndef _WIN32
  // POSIX permission bits are the Linux host's.
  struct stat st;
  ASSERT_EQ(::stat(drive.Host("keep.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  const DWORD attrs = GetFileAttributesA(drive.Name("keep.txt").c_str());
  EXPECT_EQ(attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

#ifndef _WIN32
// The link is made with the host's symlink(); on Windows std::filesystem cannot make one with
// this compiler, and Wine 8.0's CreateSymbolicLinkW is a stub that reports success and makes
// nothing.
TEST(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt) {
  test::TestFolder drive;
  const fs::path victim =
      drive.Folder().parent_path() / (drive.Folder().filename().string() + "-victim");
  WriteHostFile(victim, "precious");
  fs::create_symlink(victim, drive.Host("evil"));
  ASSERT_TRUE(WriteWholeFileA(drive.Name("evil").c_str(), "payload", 7));
  EXPECT_EQ(ReadHostFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(drive.Host("evil")));
  EXPECT_EQ(ReadHostFile(drive.Host("evil")), "payload");
  fs::remove(victim);
}
#endif

TEST(AtomicFile, RefusesWhatItCannotReplace) {
  test::TestFolder drive;
  drive.Put("ro.txt", "old");
  ASSERT_TRUE(SetFileAttributesA(drive.Name("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(drive.Host("dir"));
  const struct {
    std::string Name;
    DWORD Error;
  } cases[] = {
      {drive.Name("ro.txt"), ERROR_ACCESS_DENIED},
      {drive.Name("dir"), ERROR_ACCESS_DENIED},
      {drive.Name("missing\\a.txt"), ERROR_PATH_NOT_FOUND},
      {drive.Name("bad|name"), ERROR_INVALID_NAME},
      {"\\\\.\\NUL", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(WriteWholeFileA(c.Name.c_str(), "x", 1));
    EXPECT_EQ(GetLastError(), c.Error);
  }
  EXPECT_EQ(drive.Get("ro.txt"), "old");
  SetFileAttributesA(drive.Name("ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(AtomicFile, ADiscardedWriterLeavesTheOldFile) {
  test::TestFolder drive;
  drive.Put("a.txt", "old");
  {
    auto writer = AtomicFileWriter::Open(drive.Name("a.txt").c_str());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write("new content", 11));
  }
  EXPECT_EQ(drive.Get("a.txt"), "old");
  EXPECT_TRUE(Leftovers(drive.Folder(), "a.txt").empty());
  auto writer = AtomicFileWriter::Open(drive.Name("a.txt").c_str());
  ASSERT_TRUE(writer->Commit());
  EXPECT_FALSE(writer->Commit());  // once only
  EXPECT_FALSE(writer->Write("x", 1));
  EXPECT_EQ(drive.Get("a.txt"), "");
}

#ifndef _WIN32
// A file-size limit is the POSIX host's (RLIMIT_FSIZE).
TEST(AtomicFile, AFileSizeLimitLeavesTheOldFileAndSaysWhy) {
  test::TestFolder drive;
  const std::string old(3000, 'o');
  drive.Put("big.bin", old);
  const std::string content(64 * 1024, 'n');
  {
    test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Ok());
    EXPECT_FALSE(WriteWholeFileA(drive.Name("big.bin").c_str(), content.data(), content.size()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
  }
  EXPECT_EQ(drive.Get("big.bin"), old);
  EXPECT_TRUE(Leftovers(drive.Folder(), "big.bin").empty());
}
#endif

TEST(AtomicFile, ACopyTakesItsSourcesModeTimesAndAttributes) {
  test::TestFolder drive;
  drive.Put("src.txt", "content");
  drive.Put("dst.txt", "old");
  ASSERT_TRUE(SetFileAttributesA(drive.Name("src.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
  fs::permissions(drive.Host("src.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read);
  const auto old_time = fs::last_write_time(drive.Host("src.txt")) - std::chrono::hours(24);
  fs::last_write_time(drive.Host("src.txt"), old_time);
  auto writer = AtomicFileWriter::Open(drive.Name("dst.txt").c_str());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->CopyFrom(drive.Host("src.txt").string()));
  ASSERT_TRUE(writer->Commit());
  EXPECT_EQ(drive.Get("dst.txt"), "content");
  EXPECT_EQ(fs::last_write_time(drive.Host("dst.txt")), old_time);
  EXPECT_EQ(fs::status(drive.Host("dst.txt")).permissions(),
            fs::status(drive.Host("src.txt")).permissions());
  EXPECT_EQ(GetFileAttributesA(drive.Name("dst.txt").c_str()) & FILE_ATTRIBUTE_SYSTEM,
            FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(Leftovers(drive.Folder(), "dst.txt").size() == 1);  // src.txt
}

TEST(AtomicFile, ACopyOfASpecialFileIsRefusedWithoutBlocking) {
  test::TestFolder drive;
#ifdef _WIN32
  const std::string special = "\\\\.\\NUL";  // the system's null device
#else
  ASSERT_EQ(::mkfifo(drive.Host("pipe").c_str(), 0600), 0);
  const std::string special = drive.Host("pipe").string();
#endif
  auto writer = AtomicFileWriter::Open(drive.Name("out").c_str());
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->CopyFrom(special));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(writer->Commit());
  EXPECT_FALSE(fs::exists(drive.Host("out")));
}

TEST(AtomicFile, CommitNewLeavesAnExistingFileAlone) {
  test::TestFolder drive;
  auto writer = AtomicFileWriter::Open(drive.Name("n.txt").c_str());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Write("new", 3));
  drive.Put("n.txt", "someone else's");  // appears meanwhile
  EXPECT_FALSE(writer->CommitNew());
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(drive.Get("n.txt"), "someone else's");
  writer.reset();
  EXPECT_TRUE(Leftovers(drive.Folder(), "n.txt").empty());
}

#ifndef _WIN32
// A small file system that fills up (needs the right to mount, as in CI); a Linux host's mount.
TEST(AtomicFile, AFullDiskLeavesTheOldFileAndSaysTheDiskIsFull) {
  test::TestFolder drive;
  const fs::path mnt = drive.Host("small");
  test::SmallFileSystem small(mnt, 64);
  ZUV_NEED_SMALL_FILE_SYSTEM(small);
  const std::string old(4000, 'o');
  WriteHostFile(mnt / "f.bin", old);
  const std::string content(256 * 1024, 'n');
  EXPECT_FALSE(WriteWholeFileA(drive.Name("small\\f.bin").c_str(), content.data(), content.size()));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(ReadHostFile(mnt / "f.bin"), old);
  EXPECT_TRUE(Leftovers(mnt, "f.bin").empty());
}

#endif

// Writers killed at random moments leave the whole old or the whole new file, and the next
// write leaves no temporary of theirs behind.
#ifdef _WIN32
// The writer: replaces the file named by the child argument, alternately with 256 KiB of 'b'
// and of 'a', until it is killed (TerminateProcess).
TEST(AtomicFileChild, DISABLED_KeepsWriting) {
  std::string target;
  if (!test::EnterChild(target)) return;
  const std::string a(256 * 1024, 'a');
  const std::string b(256 * 1024, 'b');
  for (int i = 0;; ++i) {
    const std::string& next = i % 2 == 0 ? b : a;
    auto writer = AtomicFileWriter::Open(target);
    if (!writer) std::_Exit(2);
    for (size_t at = 0; at < next.size(); at += 4096) writer->Write(next.data() + at, 4096);
    writer->Commit();
  }
}

// Makes the named temporary file of its own process id in the folder of the child argument,
// then ends.
TEST(AtomicFileChild, DISABLED_LeavesATemporary) {
  std::string folder;
  if (!test::EnterChild(folder)) return;
  test::WriteHostFile(std::filesystem::path(folder) /
                          (".zuvtmp-" + std::to_string(::_getpid()) + "-0123456789abcdef"),
                      "x");
}

TEST(AtomicFile, AKilledWriterLeavesTheOldOrTheNewFile) {
  test::TestFolder drive;
  const std::string a(256 * 1024, 'a');
  const std::string b(256 * 1024, 'b');
  drive.Put("t.bin", a);
  std::mt19937 rng(7);
  int torn = 0;
  int writing = 0;  // rounds in which the writer was seen at work before it was killed
  for (int round = 0; round < 20; ++round) {
    test::ChildProcess child;
    ASSERT_TRUE(child.Start("AtomicFileChild.DISABLED_KeepsWriting", drive.Name("t.bin")));
    // A process start under Wine takes a while: wait for the first temporary or a new content.
    if (test::WaitUntil(
            [&] {
              return Leftovers(drive.Folder(), "t.bin").size() > 0 || drive.Get("t.bin") != a;
            },
            20000)) {
      ++writing;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    child.Kill();
    const std::string now = drive.Get("t.bin");
    if (now != a && now != b) ++torn;
    // The next write removes what the killed one may have left.
    auto writer = AtomicFileWriter::Open(drive.Name("t.bin"));
    ASSERT_TRUE(writer);
    writer.reset();
    EXPECT_TRUE(Leftovers(drive.Folder(), "t.bin").empty())
        << "round " << round << ": " << Joined(Leftovers(drive.Folder(), "t.bin"));
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(writing, 20);
}

// A writer that has ended while a handle still holds its process object (its id is not free
// yet) has ended all the same: its temporary goes too.
TEST(AtomicFile, TheTemporaryOfAnEndedWriterIsRemoved) {
  test::TestFolder drive;
  drive.Put("t.bin", "old");
  test::ChildProcess child;
  ASSERT_TRUE(child.Start("AtomicFileChild.DISABLED_LeavesATemporary", drive.Folder().string()));
  const std::filesystem::path temp =
      drive.Host(".zuvtmp-" + std::to_string(child.Pid()) + "-0123456789abcdef");
  ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(temp); }, 20000));
  // The child ends just after; the next writer then removes its temporary, while the handle
  // the test holds keeps the process object (and its id) alive.
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        auto writer = AtomicFileWriter::Open(drive.Name("t.bin"));
        return writer && !std::filesystem::exists(temp);
      },
      20000));
  EXPECT_EQ(child.Finish(), 0);
}
#else
TEST(AtomicFile, AKilledWriterLeavesTheOldOrTheNewFile) {
  test::TestFolder drive;
  const std::string a(256 * 1024, 'a');
  const std::string b(256 * 1024, 'b');
  drive.Put("t.bin", a);
  std::mt19937 rng(7);
  int torn = 0;
  for (int round = 0; round < 60; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) {
        const std::string& next = i % 2 == 0 ? b : a;
        auto writer = AtomicFileWriter::Open(drive.Name("t.bin").c_str());
        if (!writer) ::_exit(2);
        for (size_t at = 0; at < next.size(); at += 4096) writer->Write(next.data() + at, 4096);
        writer->Commit();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string now = drive.Get("t.bin");
    if (now != a && now != b) ++torn;
    // The next write removes what the killed one may have left.
    auto writer = AtomicFileWriter::Open(drive.Name("t.bin").c_str());
    ASSERT_TRUE(writer);
    writer.reset();
    EXPECT_TRUE(Leftovers(drive.Folder(), "t.bin").empty()) << "round " << round;
  }
  EXPECT_EQ(torn, 0);
}

// A writer that was killed but not yet reaped (a zombie) has ended: its temporary goes too.
TEST(AtomicFile, TheTemporaryOfAnUnreapedDeadWriterIsRemoved) {
  test::TestFolder drive;
  drive.Put("t.bin", "old");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    WriteHostFile(drive.Host(".zuvtmp-" + std::to_string(::getpid()) + "-0123456789abcdef"), "x");
    ::_exit(0);
  }
  // Not reaped yet: the child stays a zombie until waitpid below.
  const fs::path temp = drive.Host(".zuvtmp-" + std::to_string(pid) + "-0123456789abcdef");
  for (int i = 0; i < 500 && !fs::exists(temp); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(temp));
  auto writer = AtomicFileWriter::Open(drive.Name("t.bin").c_str());
  ASSERT_TRUE(writer);
  EXPECT_FALSE(fs::exists(temp));
  int status = 0;
  ::waitpid(pid, &status, 0);
}
#endif

}  // namespace
}  // namespace zuv::win

