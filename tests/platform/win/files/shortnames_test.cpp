#include "zuvedazaro/platform/win/files/shortnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/find.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// The alias generator stands in for the file system's short names on Linux only: Windows keeps
// its own (the tests of GetShortPathNameA below hold on both).
#ifndef _WIN32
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

// The index as its rules read, with maps of upper-cased strings, to check the compact index
// against: the same entry for every lookup and the same alias for every name.
struct PlainIndex {
  std::vector<std::string> Names;
  std::map<std::string, size_t> ByUpper, ByAlias;
  std::map<std::string, std::string> AliasOf;
  static std::string Upper(std::string_view S) {
    std::string u(S);
    for (char& c : u) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return u;
  }
  explicit PlainIndex(std::vector<std::string> N) : Names(std::move(N)) {
    for (size_t i = 0; i < Names.size(); ++i) {
      auto [it, added] = ByUpper.try_emplace(Upper(Names[i]), i);
      if (!added && Names[i] < Names[it->second]) it->second = i;
    }
    std::vector<size_t> need;
    for (size_t i = 0; i < Names.size(); ++i) {
      if (!IsShortName(Names[i])) need.push_back(i);
    }
    std::sort(need.begin(), need.end(), [&](size_t A, size_t B) { return Names[A] < Names[B]; });
    for (size_t i : need) {
      const std::string& name = Names[i];
      size_t dot = name.rfind('.');
      if (dot != std::string::npos && name.find_first_not_of('.') > dot) dot = std::string::npos;
      auto clean = [](std::string_view P, size_t Max) {
        std::string out;
        for (char ch : P) {
          if (out.size() == Max) break;
          const auto c = static_cast<unsigned char>(ch);
          if (c == ' ' || c == '.') continue;
          const bool ok = c >= 128 || std::isalnum(c) || std::strchr("!#$%&'()-@^_`{}~", c);
          out += ok ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '_';
        }
        return out;
      };
      std::string base = clean(dot == std::string::npos ? name : name.substr(0, dot), 6);
      const std::string ext = dot == std::string::npos ? "" : clean(name.substr(dot + 1), 3);
      if (base.empty()) base = "_";
      for (uint32_t n = 1;; ++n) {
        std::string number = "~";
        number += std::to_string(n);
        const size_t keep = number.size() >= 8 ? 0 : std::min(base.size(), 8 - number.size());
        std::string alias = base.substr(0, keep) + number + (ext.empty() ? "" : "." + ext);
        if (ByUpper.count(alias) == 0 && ByAlias.count(alias) == 0) {
          ByAlias.emplace(alias, i);
          AliasOf.emplace(name, alias);
          break;
        }
      }
    }
  }
  std::optional<std::string> Find(std::string_view N) const {
    if (auto it = ByUpper.find(Upper(N)); it != ByUpper.end()) return Names[it->second];
    if (auto it = ByAlias.find(Upper(N)); it != ByAlias.end()) return Names[it->second];
    return std::nullopt;
  }
  std::string ShortName(std::string_view N) const {
    if (IsShortName(N)) return std::string(N);
    auto it = AliasOf.find(std::string(N));
    return it != AliasOf.end() ? it->second : Upper(N);
  }
};

TEST(ShortNames, TheIndexAnswersAsThePlainRulesDo) {
  std::mt19937 rng(3);
  const std::string alphabet = "aAbB~. _-x1Q\xC3\xA9";
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    const int count = 1 + static_cast<int>(rng() % 300);
    for (int k = 0; k < count; ++k) {
      std::string n;
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {
        n = "progra~" + std::to_string(rng() % 4);  // 8.3 names that look like aliases
      } else if (kind == 1) {
        n = "Long File Name " + std::to_string(rng() % 40) + ".text";
      } else {
        const size_t len = 1 + rng() % 14;
        for (size_t c = 0; c < len; ++c) n += alphabet[rng() % alphabet.size()];
      }
      if (n == "." || n == ".." || !seen.insert(n).second) continue;
      names.push_back(n);
    }
    const FolderIndex index(names);
    const PlainIndex plain(names);
    std::vector<std::string> queries = names;
    for (const std::string& n : names) {
      queries.push_back(plain.ShortName(n));
      queries.push_back(PlainIndex::Upper(n));
    }
    queries.push_back("NOSUCH~1.TXT");
    queries.push_back("");
    for (const std::string& q : queries) {
      EXPECT_EQ(index.Find(q), plain.Find(q)) << round << " " << q;
    }
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& n = names[i];
      EXPECT_EQ(index.ShortName(n), plain.ShortName(n)) << n;
      // A hint is only a hint: right, wrong or out of range, the answer is the same.
      for (size_t hint : {i, i + 1, size_t{0}, SIZE_MAX}) {
        EXPECT_EQ(index.ShortName(n, hint), plain.ShortName(n)) << n << " " << hint;
      }
    }
    EXPECT_EQ(index.ShortName("not there"), "NOT THERE");
  }
}

TEST(ShortNames, SameContentsSameAliases) {
  const FolderIndex a({"Long B.txt", "Long A.txt", "Long C.txt"});
  const FolderIndex b({"Long C.txt", "Long A.txt", "Long B.txt"});
  for (const char* n : {"Long A.txt", "Long B.txt", "Long C.txt"}) {
    EXPECT_EQ(a.ShortName(n), b.ShortName(n)) << n;
  }
  EXPECT_EQ(a.ShortName("Long A.txt"), "LONGA~1.TXT");
}

#endif  // !_WIN32

class ShortPathTest : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(ShortPathTest, GetShortPathNameAConventions) {
  drive_.Put("My Documents/Annual Report.docx", "x");
  char buffer[MAX_PATH];
  std::string given = drive_.Name("my documents/annual report.docx");
#ifndef _WIN32
  std::replace(given.begin(), given.end(), '\\', '/');  // either separator
#endif
  const DWORD n = GetShortPathNameA(given.c_str(), buffer, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string shortName(buffer, n);
#ifndef _WIN32
  EXPECT_EQ(shortName, "C:\\MYDOCU~1\\ANNUAL~1.DOC");
#else
  // The system answers with the test's folder in its own short form, then the two aliases
  // (keeping the separators as given). Windows makes them of the form MYDOCU~1 and
  // ANNUAL~1.DOC; Wine keeps four characters (a blank becomes "_") and puts three of a hash of
  // the name after the "~" (MY_D~D41, ANNU~JRP.DOC).
  const std::string folder = drive_.Name("");
  char folderShort[MAX_PATH];
  const DWORD f = GetShortPathNameA(folder.c_str(), folderShort, MAX_PATH);
  ASSERT_GT(f, 0u);
  ASSERT_EQ(shortName.substr(0, f + 1), std::string(folderShort, f) + "\\") << shortName;
  const std::string tail = shortName.substr(f + 1);
  if (zuv::test::UnderWine()) {
    ASSERT_EQ(tail.size(), 21u) << tail;
    EXPECT_EQ(tail.substr(0, 5), "MY_D~") << tail;
    EXPECT_EQ(tail.substr(8, 6), "\\ANNU~") << tail;
    EXPECT_EQ(tail.substr(17), ".DOC") << tail;
  } else {
    EXPECT_EQ(tail, "MYDOCU~1\\ANNUAL~1.DOC");
  }
#endif
  EXPECT_NE(GetFileAttributesA(shortName.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the short name names the file";
  char small[8] = "keep";
  const std::string stored = drive_.Name("My Documents/Annual Report.docx");
  EXPECT_EQ(GetShortPathNameA(stored.c_str(), small, sizeof small), n + 1);
  EXPECT_STREQ(small, "keep") << "too small a buffer is left alone";
  EXPECT_EQ(GetShortPathNameA(stored.c_str(), nullptr, 0), n + 1);
  EXPECT_EQ(GetShortPathNameA(drive_.Name("My Documents/missing.txt").c_str(), buffer, MAX_PATH),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetShortPathNameA(drive_.Name("Missing/x.txt").c_str(), buffer, MAX_PATH), 0u);
  // A missing folder on the way: Linux and Windows say so; Wine reports the file as missing.
  EXPECT_EQ(GetLastError(),
            zuv::test::UnderWine() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetShortPathNameA(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const DWORD root = GetShortPathNameA("C:\\", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, root), "C:\\");
}

TEST_F(ShortPathTest, GetLongPathNameAGivesTheNamesTheFileSystemHolds) {
  drive_.Put("My Documents/Annual Report.docx", "x");
  const std::string stored = drive_.Name("My Documents/Annual Report.docx");
  char shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(stored.c_str(), shortName, MAX_PATH), 0u);
  ASSERT_NE(std::string(shortName).find('~'), std::string::npos) << shortName;
  char buffer[MAX_PATH];
  const DWORD n = GetLongPathNameA(shortName, buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, n), stored);
  char small[8] = "keep";
  EXPECT_EQ(GetLongPathNameA(shortName, small, sizeof small), n + 1);
  EXPECT_STREQ(small, "keep") << "too small a buffer is left alone";
  EXPECT_EQ(GetLongPathNameA(shortName, nullptr, 0), n + 1);
  EXPECT_EQ(GetLongPathNameA(drive_.Name("My Documents/missing.txt").c_str(), buffer, MAX_PATH),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLongPathNameA(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ShortPathTest, EveryLookupResolvesAliases) {
  drive_.Put("Program Files/Common Files/data file.bin", "payload");
  char buffer[MAX_PATH];
  const DWORD n = GetShortPathNameA(
      drive_.Name("Program Files/Common Files/data file.bin").c_str(), buffer, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string file(buffer, n);
  const std::string folder = file.substr(0, file.rfind('\\'));
#ifndef _WIN32
  EXPECT_EQ(file, "C:\\PROGRA~1\\COMMON~1\\DATAFI~1.BIN");
  EXPECT_EQ(GetFileAttributesA("C:\\PROGRA~2"), INVALID_FILE_ATTRIBUTES);
#endif
  EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(folder.find('~'), std::string::npos) << folder;
}

// The generated aliases follow the folder's contents on Linux; Windows gives an alias once and
// keeps it.
#ifndef _WIN32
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
#endif  // !_WIN32

}  // namespace
}  // namespace zuv::win
