#include "zuvedazaro/files/contents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/recording_dialogs.h"
#include "support/tempdrive.h"
#include "support/winereadonly.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/kernel/errors.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zuv::kelfunction {
namespace {

namespace fs = std::filesystem;

class ContentsTest : public ::testing::Test {
 protected:
  // Makes the file read-only the way the file layer keeps that attribute.
  void MakeReadOnly(const std::string& Name) {
    ASSERT_TRUE(win::SetFileAttributesA(Name.c_str(), win::FILE_ATTRIBUTE_READONLY));
  }
  // The Windows name of a file of the drive folder.
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  zuv::test::TempDrive drive_;
};

struct TextCase {
  const char* Label;
  std::string File;
  std::string Text;
};

TEST_F(ContentsTest, GetFileTextGivesTheLinesWithCrLfBreaksAndNothingLost) {
  const TextCase cases[] = {
      {"crlf, no final break", "a\r\nb", "a\r\nb"},
      {"crlf, final break", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"empty", "", ""},
      {"one blank line", "\r\n", "\r\n"},
      // Bare LF and CR breaks grow to CR LF; the last line is kept whole.
      {"lf breaks", "one\ntwo\nthree", "one\r\ntwo\r\nthree"},
      {"lf final break", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"cr breaks", "x\ry\r", "x\r\ny\r\n"},
      // Reading ends at a NUL byte, as the string list reads text.
      // Nothing is cut when the list's text is no longer than the file.
      {"crlf, nul", std::string("a\r\nb\0xyz", 8), "a\r\nb\r\n"},
      {"lf, nul", std::string("ab\ncd\0ef", 8), "ab\r\ncd\r\n"},
      {"nul after a break", std::string("ab\n\0cd", 6), "ab\r\n"},
      // Longer than the file: a CR LF file is cut to its size, one with bare breaks only loses
      // the CR LF added after its last line.
      {"crlf, nul at the end", std::string("a\r\nb\0", 5), "a\r\nb\r"},
      {"no break, nul at the end", std::string("abc\0", 4), "abc\r"},
      {"lf, nul at the end", std::string("a\nb\nc\0", 6), "a\r\nb\r\nc"},
  };
  for (const TextCase& c : cases) {
    drive_.Put("t.txt", c.File);
    EXPECT_EQ(GetFileText(N("t.txt")), c.Text) << c.Label;
  }
}

TEST_F(ContentsTest, GetFileTextRaisesForMissingAndReadOnlyFiles) {
  EXPECT_THROW(GetFileText(N("missing.txt")), rtl::EFOpenError);
  drive_.Put("ro.txt", "a\r\n");
  MakeReadOnly(N("ro.txt"));
  if (zuv::test::WineWritesReadOnlyFiles()) {
    // Wine run by root: the read-only attribute is the host's mode, which root's opens ignore,
    // so the file opens for reading and writing and its text is read.
    EXPECT_EQ(GetFileText(N("ro.txt")), "a\r\n");
  } else {
    // Linux and Windows: the file must open for reading and writing, so a read-only file is
    // refused.
    EXPECT_THROW(GetFileText(N("ro.txt")), rtl::EInOutError);
  }
}

TEST_F(ContentsTest, SaveTextFileEndsEveryLineWithCrLf) {
  const TextCase cases[] = {
      {"one line", "x", "x\r\n"},
      {"final break kept", "x\r\n", "x\r\n"},
      {"bare breaks", "a\nb\rc", "a\r\nb\r\nc\r\n"},
      {"empty", "", ""},
  };
  for (const TextCase& c : cases) {
    SaveTextFile(c.File, N("out.txt"));
    EXPECT_EQ(drive_.Get("out.txt"), c.Text) << c.Label;
  }
  // A CR LF text survives a round trip unchanged.
  SaveTextFile("p\r\nq\r\n", N("rt.txt"));
  EXPECT_EQ(GetFileText(N("rt.txt")), "p\r\nq\r\n");
}

TEST_F(ContentsTest, SaveTextFileRaisesWhenTheFileCannotBeCreated) {
  EXPECT_THROW(SaveTextFile("x", N("no such folder\\out.txt")), rtl::EFCreateError);
  drive_.Put("ro.txt", "old");
  MakeReadOnly(N("ro.txt"));
  EXPECT_THROW(SaveTextFile("new", N("ro.txt")), rtl::EFCreateError);
  EXPECT_EQ(drive_.Get("ro.txt"), "old");
}

TEST_F(ContentsTest, GetFileSizeReportsTheTrue64BitSize) {
  drive_.Put("small.bin", std::string(1234, 'z'));
  EXPECT_EQ(GetFileSize(N("small.bin")), 1234);
  drive_.Put("empty.bin", "");
  EXPECT_EQ(GetFileSize(N("empty.bin")), 0);
  // A sparse file beyond 4 GiB costs no disk space.
  const fs::path big = drive_.Host("big.bin");
  const int64_t bigSize = (int64_t{1} << 32) + 17;
#ifdef _WIN32
  drive_.Put("big.bin", "");
  std::error_code ec;
  fs::resize_file(big, static_cast<uintmax_t>(bigSize), ec);
  const bool sized = !ec;
#else
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const bool sized = ::ftruncate(fd, bigSize) == 0;
  ::close(fd);
#endif
  if (!sized) GTEST_FAIL() << "the host file system refuses a sparse file of 4 GiB";
  EXPECT_EQ(GetFileSize(N("big.bin")), bigSize);
}

TEST_F(ContentsTest, GetFileSizeRaisesInOutErrorWithTheWin32Code) {
  struct Case {
    std::string Name;
    uint32_t Code;
  };
  drive_.Put("ro.bin", "abc");
  MakeReadOnly(N("ro.bin"));
  // Wine run by root opens a read-only file for writing (its read-only attribute is the host's
  // mode, which root's opens ignore): the size is given there. Linux and Windows refuse.
  const bool wineWrites = zuv::test::WineWritesReadOnlyFiles();
  if (wineWrites) {
    EXPECT_EQ(GetFileSize(N("ro.bin")), 3);
  }
  std::vector<Case> cases = {
      {N("missing.bin"), win::ERROR_FILE_NOT_FOUND},
      {N("no folder\\x.bin"), win::ERROR_PATH_NOT_FOUND},
  };
  if (!wineWrites) cases.push_back({N("ro.bin"), win::ERROR_ACCESS_DENIED});
  for (const Case& c : cases) {
    try {
      GetFileSize(c.Name);
      ADD_FAILURE() << c.Name << " gave a size";
    } catch (const rtl::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code) << c.Name;
    }
  }
}

TEST_F(ContentsTest, UnReadonlyFileClearsOnlyTheReadOnlyBit) {
  drive_.Put("f.txt", "x");
  ASSERT_TRUE(win::SetFileAttributesA(N("f.txt").c_str(),
                                      win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
  UnReadonlyFile(N("f.txt"));
  const win::DWORD attrs = win::GetFileAttributesA(N("f.txt").c_str());
  EXPECT_EQ(attrs & win::FILE_ATTRIBUTE_READONLY, 0u);
  // Hidden survives where the host keeps extended attributes.
  drive_.Put("probe", "");
  if (win::StoreAttributes(drive_.Host("probe").string(), win::FILE_ATTRIBUTE_HIDDEN)) {
    EXPECT_NE(attrs & win::FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  UnReadonlyFile(N("missing.txt"));
  EXPECT_FALSE(fs::exists(drive_.Host("missing.txt")));
}

TEST_F(ContentsTest, DeleteFileExDeletesAReadOnlyHiddenFile) {
  drive_.Put("f.txt", "x");
  ASSERT_TRUE(win::SetFileAttributesA(N("f.txt").c_str(), win::FILE_ATTRIBUTE_READONLY |
                                                              win::FILE_ATTRIBUTE_HIDDEN |
                                                              win::FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(DeleteFileEx(N("f.txt")));
  EXPECT_FALSE(fs::exists(drive_.Host("f.txt")));
  EXPECT_FALSE(DeleteFileEx(N("f.txt")));
}

TEST_F(ContentsTest, CopyFileExReplacesAndMoveFileExRefusesAnExistingTarget) {
  drive_.Put("a.txt", "new");
  drive_.Put("b.txt", "old");
  EXPECT_TRUE(CopyFileEx(N("a.txt"), N("b.txt")));
  EXPECT_EQ(drive_.Get("b.txt"), "new");
  EXPECT_FALSE(CopyFileEx(N("missing.txt"), N("c.txt")));

  drive_.Put("b.txt", "keep");
  EXPECT_FALSE(MoveFileEx(N("a.txt"), N("b.txt")));
  EXPECT_EQ(drive_.Get("b.txt"), "keep");
  EXPECT_TRUE(MoveFileEx(N("a.txt"), N("c.txt")));
  EXPECT_FALSE(fs::exists(drive_.Host("a.txt")));
  EXPECT_EQ(drive_.Get("c.txt"), "new");
}

TEST_F(ContentsTest, CheckFileExistsReturnsForAFileAndStopsSilentlyOtherwise) {
  zuv::test::RecordingDialogs dialogs;
  drive_.Put("here.txt", "x");
  EXPECT_NO_THROW(CheckFileExists(N("here.txt"), "Missing: %s"));
  EXPECT_TRUE(dialogs.Requests().empty());

  fs::create_directory(drive_.Host("folder"));
  for (const std::string& name : {N("gone.txt"), N("folder")}) {
    EXPECT_THROW(CheckFileExists(name, "Missing: %s"), rtl::EAbort) << name;
  }
  ASSERT_EQ(dialogs.Requests().size(), 2u);
  const vcl::TDialogRequest& r = dialogs.Requests()[0];
  EXPECT_EQ(r.Text, "Missing: " + N("gone.txt"));
  EXPECT_EQ(r.Style, vcl::MB_OK | vcl::MB_ICONHAND | vcl::MB_DEFBUTTON1 | vcl::MB_TOPMOST);
  // A message format that takes no string is the caller's fault and says so.
  EXPECT_THROW(CheckFileExists(N("gone.txt"), "Missing: %d"), rtl::EConvertError);
}

// Sets the host's last-write time of Name to the given local time.
void SetLocalMTime(const fs::path& Name, int Year, int Month, int Day, int H, int M, int S) {
  std::tm tm{};
  tm.tm_year = Year - 1900;
  tm.tm_mon = Month - 1;
  tm.tm_mday = Day;
  tm.tm_hour = H;
  tm.tm_min = M;
  tm.tm_sec = S;
  tm.tm_isdst = -1;
#ifdef _WIN32
  std::error_code ec;
  fs::last_write_time(
      Name,
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&tm))),
      ec);
  ASSERT_FALSE(ec) << ec.message();
#else
  const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), times, 0), 0);
#endif
}

TEST_F(ContentsTest, FileDateIsTheLocalLastWriteTimeInEvenSeconds) {
  drive_.Put("f.txt", "x");
  SetLocalMTime(drive_.Host("f.txt"), 2023, 5, 6, 7, 8, 9);
  const rtl::TDateTime expected = rtl::EncodeDate(2023, 5, 6) + rtl::EncodeTime(7, 8, 8, 0);
  EXPECT_NEAR(FileDate(N("f.txt")), expected, 1e-9);
  SetLocalMTime(drive_.Host("f.txt"), 2001, 12, 31, 23, 59, 58);
  EXPECT_NEAR(FileDate(N("f.txt")), rtl::EncodeDate(2001, 12, 31) + rtl::EncodeTime(23, 59, 58, 0),
              1e-9);
  EXPECT_EQ(FileDate(N("missing.txt")), 0);
}

TEST_F(ContentsTest, FileCreateDateIsNowForANewFileAndZeroWhenItCannotBeOpened) {
  drive_.Put("new.txt", "x");
  const double oneMinute = 1.0 / (24 * 60);
  EXPECT_NEAR(FileCreateDate(N("new.txt")), rtl::Now(), oneMinute);
  // The creation time is read through a handle opened for writing.
  drive_.Put("ro.txt", "x");
  MakeReadOnly(N("ro.txt"));
  if (zuv::test::WineWritesReadOnlyFiles()) {
    // Wine run by root opens the read-only file for writing (root ignores the host's mode that
    // holds the attribute), so its creation time is read.
    EXPECT_NEAR(FileCreateDate(N("ro.txt")), rtl::Now(), oneMinute);
  } else {
    // Linux and Windows refuse to open it for writing.
    EXPECT_EQ(FileCreateDate(N("ro.txt")), 0);
  }
  EXPECT_EQ(FileCreateDate(N("missing.txt")), 0);
}

TEST(FileVersion, NumbersComeFromTheHighAndLowWords) {
  const TFileVersion v = FileVersionFromFixed(0x0001000C, 0x0003002D);
  EXPECT_EQ(v.Major, 1);
  EXPECT_EQ(v.Minor, 12);
  EXPECT_EQ(v.Release, 3);
  EXPECT_EQ(v.Build, 45);
  const TFileVersion top = FileVersionFromFixed(0xFFFFFFFE, 0x80000001);
  EXPECT_EQ(FileVersionText(top, 4), "65535.65534.32768.1");
}

TEST(FileVersion, TextHasTheRequestedNumberOfParts) {
  const TFileVersion v{1, 2, 3, 45};
  struct Case {
    int32_t Parts;
    const char* Text;
  };
  const Case cases[] = {{1, "1"},        {2, "1.2"},      {3, "1.2.3"},    {4, "1.2.3.45"},
                        {0, "1.2.3.45"}, {7, "1.2.3.45"}, {-1, "1.2.3.45"}};
  for (const Case& c : cases) EXPECT_EQ(FileVersionText(v, c.Parts), c.Text) << c.Parts;
}

TEST(FileVersion, NumberIsTheTextWithoutDots) {
  struct Case {
    const char* Text;
    int32_t Number;
  };
  const Case cases[] = {
      {"1.2.3.45", 12345},
      {"1.23.4", 1234},
      {"12.3.4", 1234},
      {"", 0},
      {"0.0.0.0", 0},
      {"65535.65535.65535.65535", 0},  // beyond 32 bits
      {"2147.483.647", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionTextToInt(c.Text), c.Number) << c.Text;
}

}  // namespace
}  // namespace zuv::kelfunction
