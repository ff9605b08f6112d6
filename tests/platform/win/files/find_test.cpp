#include "zuvedazaro/platform/win/files/find.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/files/fileattributes.h"
#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/shortnames.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

TEST(Wildcards, WindowsMatchingRules) {
  const struct {
    const char* Pattern;
    const char* Name;
    bool Match;
  } cases[] = {
      {"*", "anything.at.all", true},
      {"*.*", "noext", true},
      {"*.*", ".profile", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "txt", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"abc?", "abc", true},  // "?" matches nothing at the end
      {"a??", "a", true},
      {"a?.txt", "a.txt", true},  // ... and before a dot
      {"a?.txt", "ab.txt", true},
      {"a?.txt", "abc.txt", false},
      {"*.", "noext", true},  // a trailing dot: names without a dot only
      {"*.", "a.b", false},
      {"Read*.", "README", true},
      {"*.t*", "a.txt", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*a", "bbba", true},
      {"*~1.TXT", "REPORT~1.TXT", true},
      {"DATA.*", "data", true},  // ".*" also matches names without a dot
      {"data.*", "database", false},
      {"exact.txt", "EXACT.TXT", true},
      {"exact.txt", "exact.txt2", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.Pattern, c.Name), c.Match) << c.Pattern << " ~ " << c.Name;
  }
  // Many stars against a long name that almost matches: the cost stays pattern x name.
  const std::string name(4000, 'a');
  EXPECT_FALSE(MatchesPattern("*a*a*a*a*a*a*a*a*a*a*b", name));
}

class FindTest : public ::testing::Test {
 protected:
  // All entries of a listing, by name, with their find data.
  std::vector<WIN32_FIND_DATAA> List(const std::string& Pattern, DWORD* Error = nullptr) {
    std::vector<WIN32_FIND_DATAA> out;
    WIN32_FIND_DATAA data;
    const HANDLE h = FindFirstFileA(Pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      if (Error != nullptr) *Error = GetLastError();
      return out;
    }
    do out.push_back(data);
    while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    if (Error != nullptr) *Error = ERROR_SUCCESS;
    return out;
  }
  std::vector<std::string> Names(const std::string& Pattern) {
    std::vector<std::string> out;
    for (const auto& d : List(Pattern)) out.push_back(d.cFileName);
    return out;
  }
  std::map<std::string, WIN32_FIND_DATAA> ByName(const std::string& Pattern) {
    std::map<std::string, WIN32_FIND_DATAA> out;
    for (const auto& d : List(Pattern)) out[d.cFileName] = d;
    return out;
  }
  static DWORD FileReports(DWORD Set) { return zuv::test::FileReports(Set); }
  // The Windows name of a name relative to the test's folder, given with '/'.
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  // The 8.3 alias the system gives an existing name, the last component alone.
  static std::string Alias(const std::string& Name) {
    char buffer[MAX_PATH];
    const DWORD n = GetShortPathNameA(Name.c_str(), buffer, MAX_PATH);
    const std::string full(buffer, n < MAX_PATH ? n : 0);
    return full.substr(full.find_last_of('\\') + 1);
  }
  zuv::test::TempDrive drive_;
};

TEST_F(FindTest, DotsComeFirstExceptAtADriveRoot) {
  drive_.Put("d/a.txt", "");
  drive_.Put("d/b.log", "");
  const std::vector<std::string> names = Names(N("d/*"));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
#ifndef _WIN32
  // Only on Linux is the test's folder the root of a drive.
  const std::vector<std::string> root = Names("C:\\*");
  EXPECT_EQ(root, std::vector<std::string>{"d"});
#endif
  EXPECT_EQ(Names(N("d/*.txt")), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(Names(N("") + "/D/*.LOG"), std::vector<std::string>{"b.log"})
      << "either separator, any case";
}

TEST_F(FindTest, ErrorsOfAFailedSearch) {
  drive_.Put("d/a.txt", "");
  const struct {
    std::string Pattern;
    DWORD Error;
  } cases[] = {
      {N("d/*.none"), ERROR_FILE_NOT_FOUND},  {N("d/missing.txt"), ERROR_FILE_NOT_FOUND},
      {N("missing/*"), ERROR_PATH_NOT_FOUND}, {"Q:\\*", ERROR_PATH_NOT_FOUND},
      {N("d/"), ERROR_FILE_NOT_FOUND},
#ifndef _WIN32
      {N("d/a.txt/*"), ERROR_PATH_NOT_FOUND}, {N("d/a<b"), ERROR_INVALID_NAME},
      {N("d/.."), ERROR_FILE_NOT_FOUND},
#else
      // On Windows "<" is one of the system's own wildcards (as ">" and '"' are).
      {N("d/a<b"), ERROR_FILE_NOT_FOUND},
      // A file taken for a folder: Wine reports the name as invalid.
      {N("d/a.txt/*"), zuv::test::UnderWine() ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND},
#endif
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_TRUE(List(c.Pattern, &error).empty()) << c.Pattern;
    EXPECT_EQ(error, c.Error) << c.Pattern;
  }
#ifdef _WIN32
  // The system takes ".." before it lists: the name is the folder that holds "d".
  EXPECT_EQ(Names(N("d/..")), std::vector<std::string>{N("").substr(N("").rfind('\\') + 1)});
#endif
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FindTest, APlainNameFindsTheEntryAsStoredByAnySpellingOrAlias) {
  drive_.Put("d/Long File Name.txt", "x");
  EXPECT_EQ(Names(N("d/long file name.TXT")), std::vector<std::string>{"Long File Name.txt"});
  const std::string alias = Alias(N("d/Long File Name.txt"));
  // Linux and Windows make the alias of the Windows form; Wine keeps four characters of the
  // name and puts three of a hash of it after the "~" (LONG~5R1.TXT).
  if (zuv::test::UnderWine()) {
    EXPECT_EQ(alias.size(), 12u) << alias;
    EXPECT_EQ(alias.substr(0, 5), "LONG~") << alias;
    EXPECT_EQ(alias.substr(8), ".TXT") << alias;
  } else {
    EXPECT_EQ(alias, "LONGFI~1.TXT");
  }
  EXPECT_EQ(Names(N("d/") + alias), std::vector<std::string>{"Long File Name.txt"});
  EXPECT_EQ(Names(N("d/") + alias.substr(0, alias.size() - 5) + "?.TXT"),
            std::vector<std::string>{"Long File Name.txt"})
      << "patterns match aliases too";
  EXPECT_EQ(Names(N("D/NO-SUCH/../*.txt")), std::vector<std::string>{"Long File Name.txt"})
      << "\"..\" is taken from the name before any lookup";
}

TEST_F(FindTest, FindDataDescribesEachEntry) {
  drive_.Put("d/short.txt", "12345");
  drive_.Put("d/Long Name.text", "");
  fs::create_directory(drive_.Host("d/sub"));
  drive_.Put("d/ro.txt", "");
  ASSERT_TRUE(SetFileAttributesA(N("d/ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(
      SetFileAttributesA(N("d/short.txt").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  // A sparse file beyond 4 GiB reports both halves of its size.
  {
    const fs::path big = drive_.Host("d/big.bin");
    drive_.Put("d/big.bin", "");
#ifndef _WIN32
    fs::resize_file(big, (uint64_t{5} << 30) + 7);
#else
    // The system's own end of file (the C run-time's resize writes the zeros out); a hole on
    // Linux under Wine.
    OwnedHandle file(CreateFileA(N("d/big.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(SetFilePointerEx(file.Get(), (int64_t{5} << 30) + 7, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
#endif
  }
#ifndef _WIN32
  // Links (Wine 8's CreateSymbolicLinkW makes none) and the hidden dot name of the Linux build
  // (on Windows a dot name is a name).
  drive_.Put("d/.hidden", "");
  fs::create_directory_symlink(drive_.Host("d/sub"), drive_.Host("d/dirlink"));
  fs::create_symlink(drive_.Host("d/nowhere"), drive_.Host("d/dangling"));
  constexpr size_t kEntries = 10;
  // A new file has no attribute of its own on Linux; Windows marks it for archiving.
  constexpr DWORD kNewFile = FILE_ATTRIBUTE_NORMAL;
#else
  constexpr size_t kEntries = 7;
  constexpr DWORD kNewFile = FILE_ATTRIBUTE_ARCHIVE;
#endif
  auto all = ByName(N("d/*"));
  ASSERT_EQ(all.size(), kEntries);
  EXPECT_EQ(all["short.txt"].dwFileAttributes, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(all["short.txt"].nFileSizeLow, 5u);
  EXPECT_STREQ(all["short.txt"].cAlternateFileName, "") << "already an 8.3 name";
  EXPECT_EQ(all["Long Name.text"].cAlternateFileName, Alias(N("d/Long Name.text")));
  EXPECT_NE(all["Long Name.text"].cAlternateFileName[0], '\0');
  EXPECT_EQ(all["Long Name.text"].dwFileAttributes, kNewFile);
  EXPECT_EQ(all["sub"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(all["ro.txt"].dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY);
#ifndef _WIN32
  EXPECT_STREQ(all["Long Name.text"].cAlternateFileName, "LONGNA~1.TEX");
  EXPECT_EQ(all[".hidden"].dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(all["ro.txt"].dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(all["dirlink"].dwFileAttributes,
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(all["dangling"].dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
#endif
  EXPECT_EQ(all["big.bin"].nFileSizeHigh, 1u);
  EXPECT_EQ(all["big.bin"].nFileSizeLow, (1u << 30) + 7);
  EXPECT_EQ(all["sub"].nFileSizeLow, 0u);
  EXPECT_NE(all["short.txt"].ftLastWriteTime.dwHighDateTime, 0u);
  SetFileAttributesA(N("d/ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FindTest, TheListingIsTakenWhenTheSearchStarts) {
  for (const char* n : {"a", "b", "c"}) drive_.Put(std::string("d/") + n, "");
  WIN32_FIND_DATAA data;
  const HANDLE h = FindFirstFileA(N("d/?").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  drive_.Put("d/e", "");
  std::vector<std::string> seen{data.cFileName};
  fs::remove(drive_.Host("d/c"));
  while (FindNextFileA(h, &data)) seen.push_back(data.cFileName);
  EXPECT_TRUE(FindClose(h));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "e"), 0) << "made meanwhile";
#ifndef _WIN32
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "c"), seen.front() == "c" ? 1 : 0)
      << "a removed entry is skipped";
#else
  // The system reports what it read when the search started, a removed entry too.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "c"), 1);
#endif
  EXPECT_FALSE(FindNextFileA(h, &data)) << "a closed handle";
#ifndef _WIN32
  // On Windows closing a closed handle again is the caller's fault the system may not catch.
  EXPECT_FALSE(FindClose(h));
#endif
}

// Attributes changed right after a listing show in the next one: kept attributes are checked
// against the entry's change time.
TEST_F(FindTest, ChangedAttributesShowAtOnce) {
  drive_.Put("d/f.txt", "");
  ASSERT_TRUE(SetFileAttributesA(N("d/f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // long settled
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ByName(N("d/*"))["f.txt"].dwFileAttributes, FileReports(FILE_ATTRIBUTE_NORMAL));
  }
  ASSERT_TRUE(SetFileAttributesA(N("d/f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ByName(N("d/*"))["f.txt"].dwFileAttributes, FileReports(FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(N("d/f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ByName(N("d/*"))["f.txt"].dwFileAttributes, FileReports(FILE_ATTRIBUTE_READONLY));
#ifndef _WIN32
  // A change made on the host, not through the layer: the permission bits and the extended
  // attribute that hold the attributes on Linux.
  ASSERT_EQ(::chmod(drive_.Host("d/f.txt").c_str(), 0644), 0);
  const unsigned char sys = FILE_ATTRIBUTE_SYSTEM;
  ASSERT_EQ(::setxattr(drive_.Host("d/f.txt").c_str(), "user.zuvedazaro.attrib", &sys, 1, 0), 0);
  EXPECT_EQ(ByName(N("d/*"))["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_SYSTEM);
  // A new file under an old inode number is a new entry.
  fs::remove(drive_.Host("d/f.txt"));
  drive_.Put("d/f.txt", "");
  EXPECT_EQ(ByName(N("d/*"))["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
#endif
  SetFileAttributesA(N("d/f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FindTest, FolderEntriesAnswerAsTheSearchDoes) {
  drive_.Put("d/short.txt", "");
  drive_.Put("d/Long Name.text", "");
  drive_.Put("d/.hidden", "");
  drive_.Put("d/sub/x", "");
#ifndef _WIN32
  fs::create_directory_symlink(drive_.Host("d/sub"), drive_.Host("d/dirlink"));
  fs::create_symlink(drive_.Host("d/short.txt"), drive_.Host("d/filelink"));
  fs::create_symlink(drive_.Host("d/nowhere"), drive_.Host("d/dangling"));
#endif
  ASSERT_TRUE(SetFileAttributesA(N("d/sub").c_str(), FILE_ATTRIBUTE_SYSTEM));
  auto expected = ByName(N("d/*"));
  expected.erase(".");
  expected.erase("..");
  const std::string alias = Alias(N("d/Long Name.text"));
  FolderEntries read;
  ASSERT_TRUE(read.Read(N("") + "/D"));
  ASSERT_EQ(read.Count(), expected.size());
  for (size_t i = 0; i < read.Count(); ++i) {
    const std::string& name = read.Name(i);
    SCOPED_TRACE(name);
    ASSERT_EQ(expected.count(name), 1u);
    const WIN32_FIND_DATAA& d = expected[name];
    EXPECT_EQ(read.Attributes(i), d.dwFileAttributes);
    EXPECT_EQ(read.ShortName(i), d.cAlternateFileName);
    EXPECT_EQ(read.IsDirectory(i), (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    EXPECT_EQ(read.IsLink(i), (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
    for (const std::string& pattern : {std::string("*.TXT"), alias.substr(0, alias.size() - 3) + "*",
                                       std::string("*~?.TEX"), std::string("?????"),
                                       std::string("*link")}) {
      DWORD error = 0;
      const auto hits = List(N("d/") + pattern, &error);
      const bool listed =
          std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return name == h.cFileName; });
      if (zuv::test::UnderWine() && pattern == "?????" && name.size() < 5) {
        // Wine's "?" always takes one character, where the Windows rules (MatchesPattern) let
        // it match nothing at the end of a name: Wine lists no shorter name.
        EXPECT_TRUE(read.Matches(i, pattern));
        EXPECT_FALSE(listed);
        continue;
      }
      EXPECT_EQ(read.Matches(i, pattern), listed) << pattern;
    }
  }
  EXPECT_FALSE(read.Read(N("missing")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(read.Count(), 0u);
  EXPECT_FALSE(read.Read(N("d/short.txt"))) << "a file is no folder";
  ASSERT_TRUE(read.Read(N("d/sub/")));
  EXPECT_EQ(read.Count(), 1u);
  SetFileAttributesA(N("d/sub").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A name outside ASCII goes to the system in UTF-16 and comes back in the ANSI code page, byte
// for byte (on Linux the host keeps the bytes as given).
TEST_F(FindTest, NamesOutsideAsciiRoundTripThroughTheAnsiCodePage) {
  const std::string name = "caf" + locale::WideToMultiByte(locale::CP_ACP, u"\u00e9") + ".txt";
  ASSERT_NE(name, "caf?.txt") << "the ANSI code page holds the letter";
  ASSERT_TRUE(CreateDirectoryA(N("d").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((N("d/") + name).c_str(), nullptr));
  EXPECT_EQ(Names(N("d/caf*")), std::vector<std::string>{name});
  FolderEntries read;
  ASSERT_TRUE(read.Read(N("d")));
  ASSERT_EQ(read.Count(), 1u);
  EXPECT_EQ(read.Name(0), name);
  EXPECT_TRUE(read.IsDirectory(0));
  EXPECT_EQ(read.Attributes(0), FILE_ATTRIBUTE_DIRECTORY);
#ifdef _WIN32
  EXPECT_TRUE(fs::is_directory(drive_.Host("d") / fs::path(u"caf\u00e9.txt")))
      << "the system holds the letter itself";
#endif
}

TEST_F(FindTest, FolderEntriesOfTheCurrentFolder) {
  drive_.Put("cwd/inside", "");
  ASSERT_TRUE(SetCurrentDirectoryA(N("cwd").c_str()));
  FolderEntries read;
  ASSERT_TRUE(read.Read(""));
  ASSERT_EQ(read.Count(), 1u);
  EXPECT_EQ(read.Name(0), "inside");
}

// The cache of generated aliases exists on Linux only: Windows keeps the short names itself.
#ifndef _WIN32
// A listing read before the folder changed gives its own aliases, but must not stand in the
// cache for the changed folder: an entry made after the reading is still found by its alias.
TEST_F(FindTest, AListingOlderThanTheFolderIsNotCachedForIt) {
  drive_.Put("d/first long name.txt", "");
  FolderEntries read;
  ASSERT_TRUE(read.Read("C:\\d"));
  drive_.Put("d/second long name.txt", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the change has settled
  ASSERT_EQ(read.Count(), 1u);
  EXPECT_EQ(read.ShortName(0), "FIRSTL~1.TXT");
  EXPECT_NE(GetFileAttributesA("C:\\d\\SECOND~1.TXT"), INVALID_FILE_ATTRIBUTES);
}
#endif  // !_WIN32

}  // namespace
}  // namespace zuv::win
