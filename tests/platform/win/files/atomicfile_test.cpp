#include "zuvedazaro/platform/win/files/atomicfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/filesizelimit.h"
#include "support/hostfiles.h"
#include "support/tempdrive.h"
#include "support/tornwrites.h"
#include "zuvedazaro/platform/win/files/attrib.h"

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

TEST(AtomicFile, WritesANewFileAndLeavesNothingElse) {
  test::TempDrive drive;
  ASSERT_TRUE(WriteWholeFileA("C:\\out.bin", "hello", 5));
  EXPECT_EQ(ReadHostFile(drive.Host("out.bin")), "hello");
  EXPECT_TRUE(Leftovers(drive.Folder(), "out.bin").empty());
  // An empty content makes an empty file.
  ASSERT_TRUE(WriteWholeFileA("C:\\out.bin", nullptr, 0));
  EXPECT_EQ(fs::file_size(drive.Host("out.bin")), 0u);
}

TEST(AtomicFile, KeepsTheReplacedFilesModeAndAttributes) {
  test::TempDrive drive;
  drive.Put("keep.txt", "old");
  fs::permissions(drive.Host("keep.txt"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(SetFileAttributesA("C:\\keep.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(WriteWholeFileA("C:\\KEEP.TXT", "new", 3));  // found without regard to case
  EXPECT_EQ(ReadHostFile(drive.Host("keep.txt")), "new");
  EXPECT_TRUE(Leftovers(drive.Folder(), "keep.txt").empty());
  struct stat st;
  ASSERT_EQ(::stat(drive.Host("keep.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const DWORD attrs = GetFileAttributesA("C:\\keep.txt");
  EXPECT_EQ(attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt) {
  test::TempDrive drive;
  const fs::path victim = drive.Folder().parent_path() / (drive.Folder().filename().string() + "-victim");
  WriteHostFile(victim, "precious");
  fs::create_symlink(victim, drive.Host("evil"));
  ASSERT_TRUE(WriteWholeFileA("C:\\evil", "payload", 7));
  EXPECT_EQ(ReadHostFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(drive.Host("evil")));
  EXPECT_EQ(ReadHostFile(drive.Host("evil")), "payload");
  fs::remove(victim);
}

TEST(AtomicFile, RefusesWhatItCannotReplace) {
  test::TempDrive drive;
  drive.Put("ro.txt", "old");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  fs::create_directory(drive.Host("dir"));
  const struct {
    const char* Name;
    DWORD Error;
  } cases[] = {
      {"C:\\ro.txt", ERROR_ACCESS_DENIED},
      {"C:\\dir", ERROR_ACCESS_DENIED},
      {"C:\\missing\\a.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\bad|name", ERROR_INVALID_NAME},
      {"\\\\.\\NUL", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(WriteWholeFileA(c.Name, "x", 1));
    EXPECT_EQ(GetLastError(), c.Error);
  }
  EXPECT_EQ(drive.Get("ro.txt"), "old");
  SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST(AtomicFile, ADiscardedWriterLeavesTheOldFile) {
  test::TempDrive drive;
  drive.Put("a.txt", "old");
  {
    auto writer = AtomicFileWriter::Open("C:\\a.txt");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write("new content", 11));
  }
  EXPECT_EQ(drive.Get("a.txt"), "old");
  EXPECT_TRUE(Leftovers(drive.Folder(), "a.txt").empty());
  auto writer = AtomicFileWriter::Open("C:\\a.txt");
  ASSERT_TRUE(writer->Commit());
  EXPECT_FALSE(writer->Commit());  // once only
  EXPECT_FALSE(writer->Write("x", 1));
  EXPECT_EQ(drive.Get("a.txt"), "");
}

TEST(AtomicFile, AFileSizeLimitLeavesTheOldFileAndSaysWhy) {
  test::TempDrive drive;
  const std::string old(3000, 'o');
  drive.Put("big.bin", old);
  const std::string content(64 * 1024, 'n');
  {
    test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Ok());
    EXPECT_FALSE(WriteWholeFileA("C:\\big.bin", content.data(), content.size()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
  }
  EXPECT_EQ(drive.Get("big.bin"), old);
  EXPECT_TRUE(Leftovers(drive.Folder(), "big.bin").empty());
}

TEST(AtomicFile, ACopyTakesItsSourcesModeTimesAndAttributes) {
  test::TempDrive drive;
  drive.Put("src.txt", "content");
  drive.Put("dst.txt", "old");
  ASSERT_TRUE(SetFileAttributesA("C:\\src.txt", FILE_ATTRIBUTE_SYSTEM));
  fs::permissions(drive.Host("src.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read);
  const auto old_time = fs::last_write_time(drive.Host("src.txt")) - std::chrono::hours(24);
  fs::last_write_time(drive.Host("src.txt"), old_time);
  auto writer = AtomicFileWriter::Open("C:\\dst.txt");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->CopyFrom(drive.Host("src.txt").string()));
  ASSERT_TRUE(writer->Commit());
  EXPECT_EQ(drive.Get("dst.txt"), "content");
  EXPECT_EQ(fs::last_write_time(drive.Host("dst.txt")), old_time);
  EXPECT_EQ(fs::status(drive.Host("dst.txt")).permissions(), fs::status(drive.Host("src.txt")).permissions());
  EXPECT_EQ(GetFileAttributesA("C:\\dst.txt") & FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(Leftovers(drive.Folder(), "dst.txt").size() == 1);  // src.txt
}

TEST(AtomicFile, ACopyOfASpecialFileIsRefusedWithoutBlocking) {
  test::TempDrive drive;
  ASSERT_EQ(::mkfifo(drive.Host("pipe").c_str(), 0600), 0);
  auto writer = AtomicFileWriter::Open("C:\\out");
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->CopyFrom(drive.Host("pipe").string()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(writer->Commit());
  EXPECT_FALSE(fs::exists(drive.Host("out")));
}

TEST(AtomicFile, CommitNewLeavesAnExistingFileAlone) {
  test::TempDrive drive;
  auto writer = AtomicFileWriter::Open("C:\\n.txt");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Write("new", 3));
  drive.Put("n.txt", "someone else's");  // appears meanwhile
  EXPECT_FALSE(writer->CommitNew());
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(drive.Get("n.txt"), "someone else's");
  writer.reset();
  EXPECT_TRUE(Leftovers(drive.Folder(), "n.txt").empty());
}

// A small file system that fills up (needs the right to mount, as in CI).
TEST(AtomicFile, AFullDiskLeavesTheOldFileAndSaysTheDiskIsFull) {
  test::TempDrive drive;
  const fs::path mnt = drive.Host("small");
  test::SmallFileSystem small(mnt, 64);
  ZUV_NEED_SMALL_FILE_SYSTEM(small);
  const std::string old(4000, 'o');
  WriteHostFile(mnt / "f.bin", old);
  const std::string content(256 * 1024, 'n');
  EXPECT_FALSE(WriteWholeFileA("C:\\small\\f.bin", content.data(), content.size()));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(ReadHostFile(mnt / "f.bin"), old);
  EXPECT_TRUE(Leftovers(mnt, "f.bin").empty());
}

// Writers killed at random moments leave the whole old or the whole new file, and the next
// write leaves no temporary of theirs behind.
TEST(AtomicFile, AKilledWriterLeavesTheOldOrTheNewFile) {
  test::TempDrive drive;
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
        auto writer = AtomicFileWriter::Open("C:\\t.bin");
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
    auto writer = AtomicFileWriter::Open("C:\\t.bin");
    ASSERT_TRUE(writer);
    writer.reset();
    EXPECT_TRUE(Leftovers(drive.Folder(), "t.bin").empty()) << "round " << round;
  }
  EXPECT_EQ(torn, 0);
}

// A writer that was killed but not yet reaped (a zombie) has ended: its temporary goes too.
TEST(AtomicFile, TheTemporaryOfAnUnreapedDeadWriterIsRemoved) {
  test::TempDrive drive;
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
  auto writer = AtomicFileWriter::Open("C:\\t.bin");
  ASSERT_TRUE(writer);
  EXPECT_FALSE(fs::exists(temp));
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace zuv::win

