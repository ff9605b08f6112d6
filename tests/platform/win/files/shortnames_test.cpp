#include "zuvedazaro/platform/win/files/shortnames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/find.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

TEST(ShortNames, WhatIsAlreadyAnEightDotThreeName) {
  const struct {
    const char* Name;
    bool Short;
  } cases[] = {
      {"README.TXT", true},
      {"readme.txt", true},
      {"A~1", true},
      {"12345678.123", true},
      {"a-b_c!.{}", true},
      {"\xB0\xA1.txt", true},
      {"123456789", false},
      {"a.1234", false},
      {".profile", false},
      {"a.b.c", false},
      {"long name.txt", false},
      {"a.", false},
      {"", false},
      {".", false},
      {"..", false},
      {"a+b", false},
      {"a[1]", false},
      {"a,b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsShortName(c.Name), c.Short) << c.Name;
}

TEST(ShortNames, AliasesFollowTheWindowsForm) {
  const FolderIndex index({"Program Files", "Program Data", "readme.txt", "long name.txt",
                           ".profile", "a.b.c", "x+y=z.html", "...", "Ünïcode.Text"});
  const struct {
    const char* Name;
    const char* Alias;
  } cases[] = {
      {"Program Data", "PROGRA~1"},  // aliases go in byte order of the names
      {"Program Files", "PROGRA~2"},
      {"readme.txt", "readme.txt"},  // an 8.3 name is its own short name
      {"long name.txt", "LONGNA~1.TXT"},
      {".profile", "PROFIL~1"},  // a leading dot starts no extension
      {"a.b.c", "AB~1.C"},       // all dots but the last dropped
      {"x+y=z.html", "X_Y_Z~1.HTM"},
      {"...", "_~1"},
      {"not an entry", "NOT AN ENTRY"},
  };
  for (const auto& c : cases) EXPECT_EQ(index.ShortName(c.Name), c.Alias) << c.Name;
  EXPECT_EQ(index.ShortName("Ünïcode.Text").substr(index.ShortName("Ünïcode.Text").size() - 6),
            "~1.TEX");
}

TEST(ShortNames, FindByNameAnyCaseOrAlias) {
  const FolderIndex index({"Report.TXT", "report.txt", "Long Name.doc", "PROGRA~1", "Program"});
  // Names equal without regard to case stand for the smallest in byte order (the lookups try
  // the exact name on the host first).
  EXPECT_EQ(index.Find("REPORT.TXT"), "Report.TXT");
  EXPECT_EQ(index.Find("report.txt"), "Report.TXT");
  EXPECT_EQ(index.Find("longna~1.doc"), "Long Name.doc");
  EXPECT_EQ(index.Find("LONG NAME.DOC"), "Long Name.doc");
  EXPECT_EQ(index.Find("progra~1"), "PROGRA~1") << "a real entry wins over an alias";
  EXPECT_EQ(index.Find("missing"), std::nullopt);
  EXPECT_EQ(index.Find("LONGNA~2.DOC"), std::nullopt);
}

TEST(ShortNames, AliasesNeverCollideWithNamesOrEachOther) {
  std::vector<std::string> names{"PROGRA~1", "progra~2.txt"};
  for (int i = 0; i < 1500; ++i) names.push_back("Program file " + std::to_string(i) + ".txt");
  names.push_back("Program");
  const FolderIndex index(names);
  std::set<std::string> seen{"PROGRA~1", "PROGRA~2.TXT", "PROGRAM"};
  for (int i = 0; i < 1500; ++i) {
    const std::string alias = index.ShortName("Program file " + std::to_string(i) + ".txt");
    EXPECT_TRUE(IsShortName(alias)) << alias;
    EXPECT_TRUE(seen.insert(alias).second) << alias;
    EXPECT_EQ(index.Find(alias), "Program file " + std::to_string(i) + ".txt");
  }
  // The base is cut further once the number has more digits.
  EXPECT_EQ(index.Find("PROG~100.TXT").has_value(), true);
  EXPECT_EQ(index.Find("PRO~1000.TXT").has_value(), true);
}

TEST(ShortNames, SameContentsSameAliases) {
  const FolderIndex a({"Long B.txt", "Long A.txt", "Long C.txt"});
  const FolderIndex b({"Long C.txt", "Long A.txt", "Long B.txt"});
  for (const char* n : {"Long A.txt", "Long B.txt", "Long C.txt"}) {
    EXPECT_EQ(a.ShortName(n), b.ShortName(n)) << n;
  }
  EXPECT_EQ(a.ShortName("Long A.txt"), "LONGA~1.TXT");
}

class ShortPathTest : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(ShortPathTest, GetShortPathNameAConventions) {
  drive_.Put("My Documents/Annual Report.docx", "x");
  char buffer[MAX_PATH];
  const DWORD n = GetShortPathNameA("c:/my documents/annual report.docx", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, n), "C:\\MYDOCU~1\\ANNUAL~1.DOC");
  char small[8] = "keep";
  EXPECT_EQ(GetShortPathNameA("C:\\My Documents\\Annual Report.docx", small, sizeof small), n + 1);
  EXPECT_STREQ(small, "keep") << "too small a buffer is left alone";
  EXPECT_EQ(GetShortPathNameA("C:\\My Documents\\Annual Report.docx", nullptr, 0), n + 1);
  EXPECT_EQ(GetShortPathNameA("C:\\My Documents\\missing.txt", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetShortPathNameA("C:\\Missing\\x.txt", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetShortPathNameA(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const DWORD root = GetShortPathNameA("C:\\", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, root), "C:\\");
}

TEST_F(ShortPathTest, EveryLookupResolvesAliases) {
  drive_.Put("Program Files/Common Files/data file.bin", "payload");
  EXPECT_NE(GetFileAttributesA("C:\\PROGRA~1\\COMMON~1\\DATAFI~1.BIN"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("C:\\PROGRA~1\\COMMON~1"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\PROGRA~2"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ShortPathTest, TheIndexFollowsChangesOfTheFolder) {
  drive_.Put("d/Long Name B.txt", "");
  char buffer[MAX_PATH];
  DWORD n = GetShortPathNameA("C:\\d\\Long Name B.txt", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, n), "C:\\d\\LONGNA~1.TXT");
  // A new entry that sorts first takes the first number at once, though the folder changed
  // within the same tick as the index was built.
  drive_.Put("d/Long Name A.txt", "");
  n = GetShortPathNameA("C:\\d\\Long Name A.txt", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, n), "C:\\d\\LONGNA~1.TXT");
  n = GetShortPathNameA("C:\\d\\Long Name B.txt", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, n), "C:\\d\\LONGNA~2.TXT");
  EXPECT_NE(GetFileAttributesA("C:\\d\\LONGNA~2.TXT"), INVALID_FILE_ATTRIBUTES);
  fs::remove(drive_.Host("d/Long Name A.txt"));
  EXPECT_EQ(GetFileAttributesA("C:\\d\\LONGNA~2.TXT"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace zuv::win
