#include "zuvedazaro/files/appendix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/hostfiles.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"

#ifndef _WIN32
#include "support/filesizelimit.h"
#include "support/tornwrites.h"
#endif

namespace zuv::kelfunction {
namespace {

#ifndef _WIN32
using test::FileSizeLimit;
#endif

namespace fs = std::filesystem;

// A trailer block written independently of the code under test: the data, N as 4 bytes
// little-endian, the name field of 256 bytes.
std::string Block(const std::string& Data, const std::string& Name, int64_t StoredSize = -1) {
  const auto n = static_cast<uint32_t>(StoredSize < 0 ? Data.size() : StoredSize);
  std::string b = Data;
  for (int i = 0; i < 4; ++i) b += static_cast<char>((n >> (8 * i)) & 0xFF);
  std::string field = Name.substr(0, 256);
  field.resize(256, '\0');
  return b + field;
}

std::set<std::string> Entries(const fs::path& Folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(Folder)) {
    names.insert(e.path().lexically_relative(Folder).string());
  }
  return names;
}

class AppendixTest : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(AppendixTest, AppendWritesTheDataTheSizeAndTheNameField) {
  const std::string host(100, 'H');
  const std::string data = "0123456789";
  drive_.Put("host.exe", host);
  fs::create_directory(drive_.Host("in"));
  drive_.Put("in/a.bin", data);
  EXPECT_TRUE(AddEndFile(drive_.Name("host.exe"), drive_.Name("in\\a.bin")));
  const std::string after = drive_.Get("host.exe");
  ASSERT_EQ(after.size(), 370u);
  EXPECT_EQ(after.substr(0, 100), host);
  EXPECT_EQ(after.substr(100, 10), data);
  EXPECT_EQ(after.substr(110, 4), std::string("\x0A\x00\x00\x00", 4));
  EXPECT_EQ(after.substr(114, 5), "a.bin");
  EXPECT_EQ(after.substr(119), std::string(251, '\0'));
  EXPECT_EQ(after, host + Block(data, "a.bin"));
}

TEST_F(AppendixTest, ExtractWritesBesideTheHostOrToTheGivenFile) {
  fs::create_directory(drive_.Host("dir"));
  drive_.Put("dir/host.exe", std::string(100, 'H'));
  drive_.Put("a.bin", "0123456789");
  ASSERT_TRUE(AddEndFile(drive_.Name("dir\\host.exe"), drive_.Name("a.bin")));
  fs::remove(drive_.Host("a.bin"));

  AnsiString written;
  EXPECT_TRUE(ExtractEndFile(drive_.Name("dir\\host.exe"), "", &written));
  EXPECT_EQ(written, drive_.Name("dir\\a.bin"));
  EXPECT_EQ(drive_.Get("dir/a.bin"), "0123456789");
  EXPECT_TRUE(ExtractEndFile(drive_.Name("dir\\host.exe"), drive_.Name("copy.dat"), &written));
  EXPECT_EQ(written, drive_.Name("copy.dat"));
  EXPECT_EQ(drive_.Get("copy.dat"), "0123456789");
  // The host keeps its trailer: extracting reads, it does not cut.
  EXPECT_EQ(fs::file_size(drive_.Host("dir/host.exe")), 370u);
}

TEST_F(AppendixTest, AnEmptyFileAddsExactlyTheTrailer) {
  drive_.Put("host", "xyz");
  drive_.Put("empty.txt", "");
  ASSERT_TRUE(AddEndFile(drive_.Name("host"), drive_.Name("empty.txt")));
  EXPECT_EQ(fs::file_size(drive_.Host("host")), 3u + 260u);
  fs::remove(drive_.Host("empty.txt"));
  EXPECT_TRUE(ExtractEndFile(drive_.Name("host"), ""));
  ASSERT_TRUE(fs::exists(drive_.Host("empty.txt")));
  EXPECT_EQ(fs::file_size(drive_.Host("empty.txt")), 0u);
}

TEST_F(AppendixTest, OnlyTheLastAppendedFileIsReachable) {
  drive_.Put("host", "h");
  drive_.Put("first.txt", "first");
  drive_.Put("second.txt", "second!");
  ASSERT_TRUE(AddEndFile(drive_.Name("host"), drive_.Name("first.txt")));
  ASSERT_TRUE(AddEndFile(drive_.Name("host"), drive_.Name("second.txt")));
  EXPECT_TRUE(ExtractEndFile(drive_.Name("host"), drive_.Name("out")));
  EXPECT_EQ(drive_.Get("out"), "second!");
}

TEST_F(AppendixTest, TheHostMayCarryItself) {
  drive_.Put("self.bin", "abc");
  ASSERT_TRUE(AddEndFile(drive_.Name("self.bin"), drive_.Name("self.bin")));
  EXPECT_EQ(drive_.Get("self.bin"), "abc" + Block("abc", "self.bin"));
}

TEST_F(AppendixTest, ALongNameFillsTheWholeField) {
  const std::string name(255, 'n');
  drive_.Put("host", "h");
  drive_.Put(name, "data");
  ASSERT_TRUE(AddEndFile(drive_.Name("host"), drive_.Name(name)));
  EXPECT_EQ(drive_.Get("host"), "h" + Block("data", name));
  fs::remove(drive_.Host(name));
  EXPECT_TRUE(ExtractEndFile(drive_.Name("host"), ""));
  EXPECT_EQ(drive_.Get(name), "data");
}

TEST_F(AppendixTest, MissingFilesRaiseOpenErrorsAndWriteNothing) {
  drive_.Put("host", "unchanged");
  drive_.Put("add", "x");
  EXPECT_THROW(AddEndFile(drive_.Name("host"), drive_.Name("missing")), rtl::EFOpenError);
  EXPECT_THROW(AddEndFile(drive_.Name("new-host"), drive_.Name("add")), rtl::EFOpenError);
  EXPECT_EQ(drive_.Get("host"), "unchanged");
  EXPECT_FALSE(fs::exists(drive_.Host("new-host")));

  const auto before = Entries(drive_.Folder());
  EXPECT_FALSE(ExtractEndFile(drive_.Name("missing"), ""));
  EXPECT_FALSE(ExtractEndFile(drive_.Name("missing"), drive_.Name("out")));
  EXPECT_EQ(Entries(drive_.Folder()), before);
}

TEST_F(AppendixTest, StoredNamesThatAreNotPlainFileNamesAreRefused) {
  const std::string unsafe[] = {
      "..\\evil.txt",
      "../evil.txt",
      "sub\\x.txt",
      "sub/x.txt",
      "C:x.txt",
      drive_.Name("x.txt"),
      "\\\\srv\\share\\x",
      "\\x.txt",
      ".",
      "..",
      "...",
      " ",
      "",
      "a\x01"
      "b",
      "a*b",
      "a?b",
      "a|b",
      "a<b",
      "a>b",
      "a\"b",
      // A separator byte counts even where it would be the second byte of a double-byte
      // character.
      "\x95\x5C.txt",
  };
  fs::create_directory(drive_.Host("dir"));
  fs::create_directory(drive_.Host("dir/sub"));
  for (const std::string& name : unsafe) {
    drive_.Put("dir/host", "HOST" + Block("payload", name));
    const auto before = Entries(drive_.Folder());
    const std::string message =
        zuv::test::MessageOf<rtl::Exception>([&] { ExtractEndFile(drive_.Name("dir\\host"), ""); });
    EXPECT_NE(message.find("not a plain file name"), std::string::npos) << name << ": " << message;
    EXPECT_EQ(Entries(drive_.Folder()), before) << name;
    // The caller's own output name is used as given.
    EXPECT_TRUE(ExtractEndFile(drive_.Name("dir\\host"), drive_.Name("dir\\chosen.out"))) << name;
    EXPECT_EQ(drive_.Get("dir/chosen.out"), "payload");
    fs::remove(drive_.Host("dir/chosen.out"));
  }
}

// A host that carries a file under its own name (in any case, or as its short name) keeps its
// contents: extracting beside it would overwrite the host with the payload.
TEST_F(AppendixTest, AStoredNameOfTheHostItselfIsRefused) {
  drive_.Put("carrier host.data", "x");
  const std::string alias = rtl::ExtractFileName(GetShortName(drive_.Name("carrier host.data")));
  ASSERT_NE(alias.find('~'), std::string::npos) << alias;
  for (const std::string& name :
       {std::string("carrier host.data"), std::string("CARRIER HOST.DATA"), alias}) {
    const std::string host = "HOST" + Block("payload", name);
    drive_.Put("carrier host.data", host);
    const std::string message = zuv::test::MessageOf<rtl::Exception>(
        [&] { ExtractEndFile(drive_.Name("carrier host.data"), ""); });
    EXPECT_NE(message.find("names the host itself"), std::string::npos) << name << ": " << message;
    EXPECT_EQ(drive_.Get("carrier host.data"), host) << name;
  }
}

TEST_F(AppendixTest, ControlBytesOfARefusedNameAreShownEscaped) {
  drive_.Put("host", Block("x", "\x1b[31mred"));
  const std::string message =
      zuv::test::MessageOf<rtl::Exception>([&] { ExtractEndFile(drive_.Name("host"), ""); });
  EXPECT_NE(message.find("\\x1B[31mred"), std::string::npos) << message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
}

TEST(AppendixNames, PlainNamesAreAccepted) {
  for (const char* name :
       {"a.bin", "report v2.txt", ".profile", "a.", "x", "\xe9t\xe9.txt", "\xb1\xed.txt"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
}

TEST_F(AppendixTest, SizesPointingOutsideTheHostRaiseTheStreamErrorAndWriteNothing) {
  struct Case {
    const char* Label;
    std::string Host;
  };
  const Case cases[] = {
      {"shorter than a trailer", std::string(259, 'x')},
      {"empty host", ""},
      {"size one beyond the start", "ab" + Block("cd", "a.bin", 5)},
      {"largest size", Block("", "a.bin", 0xFFFFFFFF)},
      {"size of a sign bit", std::string(10, 'z') + Block("", "a.bin", 0x80000000)},
  };
  for (const Case& c : cases) {
    drive_.Put("host", c.Host);
    const auto before = Entries(drive_.Folder());
    EXPECT_THROW(ExtractEndFile(drive_.Name("host"), ""), rtl::EReadError) << c.Label;
    EXPECT_THROW(ExtractEndFile(drive_.Name("host"), drive_.Name("out")), rtl::EReadError)
        << c.Label;
    EXPECT_EQ(Entries(drive_.Folder()), before) << c.Label;
  }
  // A size that reaches exactly the start of the host is the whole prefix.
  drive_.Put("host", Block("whole", "w.txt"));
  EXPECT_TRUE(ExtractEndFile(drive_.Name("host"), ""));
  EXPECT_EQ(drive_.Get("w.txt"), "whole");
}

TEST(AppendixTrailer, ReaderReportsOffsetSizeAndName) {
  const std::string bytes = "prefix" + Block("data", "n.txt");
  rtl::TStringStream s(bytes);
  const TEndFileTrailer t = ReadEndFileTrailer(&s);
  EXPECT_EQ(t.DataOffset, 6);
  EXPECT_EQ(t.DataSize, 4u);
  EXPECT_EQ(t.Name, "n.txt");
  // A field without a NUL gives all of its 256 bytes.
  rtl::TStringStream full(Block("", std::string(300, 'q')));
  EXPECT_EQ(ReadEndFileTrailer(&full).Name, std::string(256, 'q'));
}

TEST_F(AppendixTest, AFileTooLargeForTheSizeFieldIsRefusedBeforeAnyWrite) {
  drive_.Put("host", "h");
  drive_.Put("huge", "");
  std::error_code ec;
  fs::resize_file(drive_.Host("huge"), uintmax_t{1} << 32, ec);  // sparse
  if (ec) GTEST_FAIL() << "the host file system refuses a sparse file of 4 GiB";
  const std::string message = zuv::test::MessageOf<rtl::Exception>(
      [&] { AddEndFile(drive_.Name("host"), drive_.Name("huge")); });
  EXPECT_NE(message.find("4294967296 bytes exceed"), std::string::npos) << message;
  EXPECT_EQ(drive_.Get("host"), "h");
}

#ifndef _WIN32
// Linux (host): the limit is the process's file-size resource limit, which Windows lacks.
TEST_F(AppendixTest, AFailedAppendCutsTheHostBackToItsOldSize) {
  const std::string host(1000, 'H');
  drive_.Put("host", host);
  drive_.Put("big", std::string(200000, 'b'));
  {
    FileSizeLimit limit(100000);
    if (!limit.Ok()) GTEST_FAIL() << "cannot limit the file size";
    EXPECT_THROW(AddEndFile(drive_.Name("host"), drive_.Name("big")), rtl::EWriteError);
  }
  EXPECT_EQ(drive_.Get("host"), host);
}
#endif  // _WIN32

#ifndef _WIN32
// Linux (host): the writer is a forked child killed with SIGKILL; on Windows the atomic writer
// underneath is tested the same way with a child process (platform/win/files).
// Extracting again and again, killed at random moments, leaves the whole old or the whole new
// output every time and no temporary behind.
TEST_F(AppendixTest, AKilledExtractLeavesTheOldOrTheNewFile) {
  const std::string a(3 << 20, 'a'), b(3 << 20, 'b');
  drive_.Put("ha", "H" + Block(a, "out.bin"));
  drive_.Put("hb", "H" + Block(b, "out.bin"));
  ASSERT_TRUE(ExtractEndFile(drive_.Name("ha"), ""));
  const auto report = zuv::test::KillWriterAtRandom(
      150, 5, 40000,
      [&](int I) { ExtractEndFile(I % 2 ? drive_.Name("ha") : drive_.Name("hb"), ""); },
      [&] {
        const std::string now = drive_.Get("out.bin");
        return now == a || now == b;
      },
      [&] { ExtractEndFile(drive_.Name("ha"), drive_.Name("out.bin")); },
      [&] {
        return zuv::test::LeftoverNames(drive_.Folder(), {"ha", "hb", "out.bin"}).size();
      });
  EXPECT_EQ(report.Torn, 0);
  EXPECT_EQ(report.Leftover, 0);
}
#endif  // _WIN32

#ifndef _WIN32
// Linux (host): a small mounted file system and the file-size resource limit.
TEST_F(AppendixTest, AFullDiskLeavesTheOldOutputAndSaysTheDiskIsFull) {
  const std::string old(4000, 'o');
  drive_.Put("host", "H" + Block(std::string(256 * 1024, 'n'), "f.bin"));
  {
    zuv::test::SmallFileSystem small(drive_.Host("small"), 64);
    if (small.Ok()) {
      drive_.Put("small/f.bin", old);
      const std::string message = zuv::test::MessageOf<rtl::EWriteError>(
          [&] { ExtractEndFile(drive_.Name("host"), drive_.Name("small\\f.bin")); });
      EXPECT_NE(message.find(drive_.Name("small\\f.bin")), std::string::npos) << message;
      EXPECT_NE(message.find("not enough space on the disk"), std::string::npos) << message;
      EXPECT_TRUE(drive_.Get("small/f.bin") == old);
      EXPECT_TRUE(zuv::test::LeftoverNames(drive_.Host("small"), {"f.bin"}).empty());
    }
  }
  drive_.Put("f.bin", old);
  {
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Ok());
    const std::string message =
        zuv::test::MessageOf<rtl::EWriteError>([&] { ExtractEndFile(drive_.Name("host"), ""); });
    EXPECT_NE(message.find(drive_.Name("f.bin")), std::string::npos) << message;
    EXPECT_NE(message.find("exceeds the limit"), std::string::npos) << message;
  }
  EXPECT_TRUE(drive_.Get("f.bin") == old);
  EXPECT_TRUE(zuv::test::LeftoverNames(drive_.Folder(), {"host", "f.bin", "small"}).empty());
}
#endif  // _WIN32

#ifndef _WIN32
// Linux (host): the links are made with the host's symlink(); Wine 8.0's CreateSymbolicLinkW
// reports success and makes nothing, so there is no link to replace there.
// A link beside the host with the stored name (in any case, named by any path form) is
// replaced by the extracted file; what it pointed to is never written.
TEST_F(AppendixTest, ALinkOfTheStoredNameIsReplacedNeverFollowed) {
  const fs::path victim = drive_.Folder().string() + "-victim";
  zuv::test::WriteHostFile(victim, "precious");
  fs::create_directory(drive_.Host("dir"));
  std::string hostZ = "Z:" + drive_.Host("dir/host").string();
  for (char& c : hostZ) c = c == '/' ? '\\' : c;
  for (const auto& [stored, hostName] :
       {std::pair<std::string, std::string>{"evil", drive_.Name("dir\\host")},
        {"EVIL", drive_.Name("dir\\host")},
        {"evil", drive_.Name("DIR\\HOST")},
        {"EVIL", hostZ}}) {
    SCOPED_TRACE(stored + " via " + hostName);
    fs::remove(drive_.Host("dir/evil"));
    fs::create_symlink(victim, drive_.Host("dir/evil"));
    drive_.Put("dir/host", "H" + Block("payload", stored));
    AnsiString written;
    ASSERT_TRUE(ExtractEndFile(hostName, "", &written));
    EXPECT_EQ(zuv::test::ReadHostFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(drive_.Host("dir/evil")));
    EXPECT_EQ(drive_.Get("dir/evil"), "payload");
    EXPECT_EQ(Entries(drive_.Host("dir")), (std::set<std::string>{"evil", "host"}));
  }
  // A link named as the output is replaced as well.
  fs::create_symlink(victim, drive_.Host("out"));
  ASSERT_TRUE(ExtractEndFile(drive_.Name("dir\\host"), drive_.Name("OUT")));
  EXPECT_EQ(zuv::test::ReadHostFile(victim), "precious");
  EXPECT_EQ(drive_.Get("out"), "payload");
  fs::remove(victim);
}
#endif  // _WIN32

TEST_F(AppendixTest, AStoredNameOfAHardLinkToTheHostIsRefused) {
  const std::string host = "HOST" + Block("payload", "twin.bin");
  drive_.Put("host.bin", host);
  fs::create_hard_link(drive_.Host("host.bin"), drive_.Host("twin.bin"));
  const std::string message =
      zuv::test::MessageOf<rtl::Exception>([&] { ExtractEndFile(drive_.Name("host.bin"), ""); });
  EXPECT_NE(message.find("names the host itself"), std::string::npos) << message;
  EXPECT_EQ(drive_.Get("host.bin"), host);
  EXPECT_EQ(drive_.Get("twin.bin"), host);
#ifndef _WIN32
  // Linux (host): the host named through a symbolic link (Wine 8.0 makes none): the stored
  // name is still the host itself.
  drive_.Put("real.bin", "R" + Block("payload", "real.bin"));
  fs::create_symlink(drive_.Host("real.bin"), drive_.Host("alias.bin"));
  EXPECT_THROW(ExtractEndFile(drive_.Name("alias.bin"), ""), rtl::Exception);
  EXPECT_EQ(drive_.Get("real.bin"), "R" + Block("payload", "real.bin"));
#endif
}

// Sizes the format cannot hold (the block is found N + 260 bytes back with a signed 32-bit
// offset) are refused even where the host is large enough to hold them.
TEST_F(AppendixTest, StoredSizesBeyondTheFormatsLimitAreRefused) {
  const std::string tail = Block("", "big.bin", kMaxEndFileSize + 1);
  drive_.Put("host", "");
  std::error_code ec;
  fs::resize_file(drive_.Host("host"), uintmax_t{kMaxEndFileSize} + 1, ec);  // sparse
  if (ec) GTEST_FAIL() << "the host file system refuses a sparse file of 2 GiB";
  {
    std::ofstream out(drive_.Host("host"), std::ios::binary | std::ios::app);
    out << tail;
  }
  EXPECT_THROW(ExtractEndFile(drive_.Name("host"), ""), rtl::EReadError);
  EXPECT_FALSE(fs::exists(drive_.Host("big.bin")));
  fs::remove(drive_.Host("host"));
}

TEST_F(AppendixTest, ALargeFileComesOutWholeInPieces) {
  std::string data(5 * (1 << 20) + 123, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  drive_.Put("host", "H" + Block(data, "large.bin"));
  ASSERT_TRUE(ExtractEndFile(drive_.Name("host"), ""));
  EXPECT_TRUE(drive_.Get("large.bin") == data);
}

}  // namespace
}  // namespace zuv::kelfunction

