#include "zuvedazaro/platform/win/files/find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"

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
  std::vector<WIN32_FIND_DATAA> List(const char* Pattern, DWORD* Error = nullptr) {
    std::vector<WIN32_FIND_DATAA> out;
    WIN32_FIND_DATAA data;
    const HANDLE h = FindFirstFileA(Pattern, &data);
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
  std::vector<std::string> Names(const char* Pattern) {
    std::vector<std::string> out;
    for (const auto& d : List(Pattern)) out.push_back(d.cFileName);
    return out;
  }
  std::map<std::string, WIN32_FIND_DATAA> ByName(const char* Pattern) {
    std::map<std::string, WIN32_FIND_DATAA> out;
    for (const auto& d : List(Pattern)) out[d.cFileName] = d;
    return out;
  }
  zuv::test::TempDrive drive_;
};

TEST_F(FindTest, DotsComeFirstExceptAtADriveRoot) {
  drive_.Put("d/a.txt", "");
  drive_.Put("d/b.log", "");
  const std::vector<std::string> names = Names("C:\\d\\*");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
  const std::vector<std::string> root = Names("C:\\*");
  EXPECT_EQ(root, std::vector<std::string>{"d"});
  EXPECT_EQ(Names("C:\\d\\*.txt"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(Names("c:/D/*.LOG"), std::vector<std::string>{"b.log"}) << "either separator, any case";
}

TEST_F(FindTest, ErrorsOfAFailedSearch) {
  drive_.Put("d/a.txt", "");
  const struct {
    const char* Pattern;
    DWORD Error;
  } cases[] = {
      {"C:\\d\\*.none", ERROR_FILE_NOT_FOUND},  {"C:\\d\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\missing\\*", ERROR_PATH_NOT_FOUND}, {"C:\\d\\a.txt\\*", ERROR_PATH_NOT_FOUND},
      {"Q:\\*", ERROR_PATH_NOT_FOUND},          {"C:\\d\\a<b", ERROR_INVALID_NAME},
      {"C:\\d\\", ERROR_FILE_NOT_FOUND},        {"C:\\d\\..", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_TRUE(List(c.Pattern, &error).empty()) << c.Pattern;
    EXPECT_EQ(error, c.Error) << c.Pattern;
  }
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FindTest, APlainNameFindsTheEntryAsStoredByAnySpellingOrAlias) {
  drive_.Put("d/Long File Name.txt", "x");
  EXPECT_EQ(Names("C:\\d\\long file name.TXT"), std::vector<std::string>{"Long File Name.txt"});
  EXPECT_EQ(Names("C:\\d\\LONGFI~1.TXT"), std::vector<std::string>{"Long File Name.txt"});
  EXPECT_EQ(Names("C:\\d\\LONGFI~?.TXT"), std::vector<std::string>{"Long File Name.txt"})
      << "patterns match aliases too";
  EXPECT_EQ(Names("C:\\D\\NO-SUCH\\..\\*.txt"), std::vector<std::string>{"Long File Name.txt"})
      << "\"..\" is taken from the name before any lookup";
}

TEST_F(FindTest, FindDataDescribesEachEntry) {
  drive_.Put("d/short.txt", "12345");
  drive_.Put("d/Long Name.text", "");
  drive_.Put("d/.hidden", "");
  fs::create_directory(drive_.Host("d/sub"));
  drive_.Put("d/ro.txt", "");
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\ro.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(
      SetFileAttributesA("C:\\d\\short.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  fs::create_directory_symlink(drive_.Host("d/sub"), drive_.Host("d/dirlink"));
  fs::create_symlink(drive_.Host("d/nowhere"), drive_.Host("d/dangling"));
  // A sparse file beyond 4 GiB reports both halves of its size.
  {
    const fs::path big = drive_.Host("d/big.bin");
    drive_.Put("d/big.bin", "");
    fs::resize_file(big, (uint64_t{5} << 30) + 7);
  }
  auto all = ByName("C:\\d\\*");
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all["short.txt"].dwFileAttributes, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(all["short.txt"].nFileSizeLow, 5u);
  EXPECT_STREQ(all["short.txt"].cAlternateFileName, "") << "already an 8.3 name";
  EXPECT_STREQ(all["Long Name.text"].cAlternateFileName, "LONGNA~1.TEX");
  EXPECT_EQ(all["Long Name.text"].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(all[".hidden"].dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(all["sub"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(all["ro.txt"].dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(all["dirlink"].dwFileAttributes,
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(all["dangling"].dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(all["big.bin"].nFileSizeHigh, 1u);
  EXPECT_EQ(all["big.bin"].nFileSizeLow, (1u << 30) + 7);
  EXPECT_EQ(all["sub"].nFileSizeLow, 0u);
  EXPECT_NE(all["short.txt"].ftLastWriteTime.dwHighDateTime, 0u);
  SetFileAttributesA("C:\\d\\ro.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FindTest, TheListingIsTakenWhenTheSearchStarts) {
  for (const char* n : {"a", "b", "c"}) drive_.Put(std::string("d/") + n, "");
  WIN32_FIND_DATAA data;
  const HANDLE h = FindFirstFileA("C:\\d\\?", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  drive_.Put("d/e", "");
  std::vector<std::string> seen{data.cFileName};
  fs::remove(drive_.Host("d/c"));
  while (FindNextFileA(h, &data)) seen.push_back(data.cFileName);
  EXPECT_TRUE(FindClose(h));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "e"), 0) << "made meanwhile";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "c"), seen.front() == "c" ? 1 : 0)
      << "a removed entry is skipped";
  EXPECT_FALSE(FindNextFileA(h, &data)) << "a closed handle";
  EXPECT_FALSE(FindClose(h));
}

// Attributes changed right after a listing show in the next one: kept attributes are checked
// against the entry's change time.
TEST_F(FindTest, ChangedAttributesShowAtOnce) {
  drive_.Put("d/f.txt", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // long settled
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ByName("C:\\d\\*")["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  }
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\f.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ByName("C:\\d\\*")["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\f.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ByName("C:\\d\\*")["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  // A change made on the host, not through the layer.
  ASSERT_EQ(::chmod(drive_.Host("d/f.txt").c_str(), 0644), 0);
  const unsigned char sys = FILE_ATTRIBUTE_SYSTEM;
  ASSERT_EQ(::setxattr(drive_.Host("d/f.txt").c_str(), "user.zuvedazaro.attrib", &sys, 1, 0), 0);
  EXPECT_EQ(ByName("C:\\d\\*")["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_SYSTEM);
  // A new file under an old inode number is a new entry.
  fs::remove(drive_.Host("d/f.txt"));
  drive_.Put("d/f.txt", "");
  EXPECT_EQ(ByName("C:\\d\\*")["f.txt"].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FindTest, FolderEntriesAnswerAsTheSearchDoes) {
  drive_.Put("d/short.txt", "");
  drive_.Put("d/Long Name.text", "");
  drive_.Put("d/.hidden", "");
  drive_.Put("d/sub/x", "");
  fs::create_directory_symlink(drive_.Host("d/sub"), drive_.Host("d/dirlink"));
  fs::create_symlink(drive_.Host("d/short.txt"), drive_.Host("d/filelink"));
  fs::create_symlink(drive_.Host("d/nowhere"), drive_.Host("d/dangling"));
  ASSERT_TRUE(SetFileAttributesA("C:\\d\\sub", FILE_ATTRIBUTE_SYSTEM));
  auto expected = ByName("C:\\d\\*");
  expected.erase(".");
  expected.erase("..");
  FolderEntries read;
  ASSERT_TRUE(read.Read("c:/D"));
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
    for (const char* pattern : {"*.TXT", "LONGNA~1.*", "*~1.TEX", "?????", "*link"}) {
      DWORD error = 0;
      const auto hits = List((std::string("C:\\d\\") + pattern).c_str(), &error);
      const bool listed =
          std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return name == h.cFileName; });
      EXPECT_EQ(read.Matches(i, pattern), listed) << pattern;
    }
  }
  EXPECT_FALSE(read.Read("C:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(read.Count(), 0u);
  EXPECT_FALSE(read.Read("C:\\d\\short.txt")) << "a file is no folder";
  ASSERT_TRUE(read.Read("C:\\d\\sub\\"));
  EXPECT_EQ(read.Count(), 1u);
  SetFileAttributesA("C:\\d\\sub", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FindTest, FolderEntriesOfTheCurrentFolder) {
  drive_.Put("cwd/inside", "");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\cwd"));
  FolderEntries read;
  ASSERT_TRUE(read.Read(""));
  ASSERT_EQ(read.Count(), 1u);
  EXPECT_EQ(read.Name(0), "inside");
}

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

}  // namespace
}  // namespace zuv::win
