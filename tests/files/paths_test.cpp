/*
 * Checks the path helpers against tables of inputs and expected results, first those that work on
 * text alone and then those that ask the file system. The text tests touch no disk, except that
 * the absolute-name test takes a temporary drive for its empty base. The later tests share a
 * fixture whose drive gives two views of one file: Host and Put create it on the host side, and
 * Name gives the Windows spelling that the helpers receive. In most tables the backslash and the
 * drive colon split a path, while the forward slash is an ordinary character.
 */
#include "zuvedazaro/files/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/files_system.h"

namespace zuv::kelfunction {
namespace {

namespace fs = std::filesystem;

struct StringCase {
  const char* In;
  const char* Out;
};

// An empty path stays empty, as a lone backslash would turn "no folder" into the root of the
// current drive. A backslash that is already there is not doubled.
TEST(PathParts, AddDirChar) {
  const StringCase cases[] = {
      {"", ""},
      {"C:", "C:\\"},
      {"C:\\", "C:\\"},
      {"a", "a\\"},
      {"a/b", "a/b\\"},
      // Byte-wise: the trail byte 0x5C of a double-byte character counts as a backslash.
      {"\x81\x5C", "\x81\x5C"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddDirChar(c.In), c.Out) << c.In;
}

// One trailing backslash is dropped, then the text is cut at the last one left. "C:\a\\" therefore
// loses one backslash, is cut at the other and gives "C:\a", not "C:". For "C:\" nothing is left
// to cut at after the drop, so the result is empty.
TEST(PathParts, GetParentPath) {
  const StringCase cases[] = {
      {"C:\\a\\b\\", "C:\\a"},
      {"C:\\a\\b", "C:\\a"},
      {"C:\\a", "C:"},
      {"C:\\", ""},
      {"C:", ""},
      {"abc", ""},
      {"", ""},
      {"a/b/c", ""},
      {"\\\\srv\\share\\x", "\\\\srv\\share"},
      {"C:\\a\\\\", "C:\\a"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetParentPath(c.In), c.Out) << c.In;
}

// ExtractDirectory gives the name of the innermost folder, not its path. The rows fit three steps:
// cut off the file name, drop one character, keep what follows the last separator. "C:\x.txt" goes
// to "C:\", "C:" and then nothing, while "C:b.txt" goes to "C:" and then "C".
TEST(PathParts, ExtractDirectoryAndPureFileName) {
  const StringCase dirs[] = {
      {"C:\\a\\b\\x.txt", "b"}, {"C:\\a\\b\\", "b"}, {"C:\\x.txt", ""}, {"x.txt", ""},
      {"C:b.txt", "C"},         {"a/b/c.txt", ""},
  };
  for (const auto& c : dirs) EXPECT_EQ(ExtractDirectory(c.In), c.Out) << c.In;
  // The cut is at the last dot of the name part. ".profile" is all extension and leaves nothing,
  // and the dot in "dir.x\file" belongs to the folder, so "file" stays whole.
  const StringCase names[] = {
      {"C:\\a\\report.v2.doc", "report.v2"},
      {".profile", ""},
      {"dir.x\\file", "file"},
      {"C:\\a\\x", "x"},
      {"C:x.tar.gz", "x.tar"},
      {"a/b.c", "a/b"},
  };
  for (const auto& c : names) EXPECT_EQ(PureFileName(c.In), c.Out) << c.In;
}

// The extension runs from the last dot of the name part and includes that dot. "a.tar.gz" thus has
// ".gz" and not ".tar.gz", and an empty extension matches only a name without one.
TEST(PathTests, SameExtNeedsTheDotAndIgnoresCase) {
  const struct {
    const char* Name;
    const char* Ext;
    bool Same;
  } cases[] = {
      {"a.TXT", ".txt", true},        {"a.txt", "txt", false},   {"noext", "", true},
      {"dir.x\\file", "", true},      {"a.tar.gz", ".gz", true}, {"a.tar.gz", ".tar.gz", false},
      {".profile", ".PROFILE", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SameExt(c.Name, c.Ext), c.Same) << c.Name << " " << c.Ext;
}

// This is a comparison of text: dot segments are not resolved and slashes are not converted, so
// two spellings of one folder can count as different. Only a single trailing backslash is
// forgiven; a doubled one still differs.
TEST(PathTests, SameDirFoldsCaseAndTheTrailingBackslashOnly) {
  const struct {
    const char* A;
    const char* B;
    bool Same;
  } cases[] = {
      {"C:\\Data", "c:\\data\\", true},
      {"c:\\windows", "C:\\WINDOWS\\", true},
      {"C:\\a\\..\\b", "C:\\b", false},
      {"C:/a", "C:\\a", false},
      {"", "", true},
      {"C:\\a\\\\", "C:\\a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameDir(c.A, c.B), c.Same) << c.A << " " << c.B;
}

// Only the characters are judged. The reserved device name "con" and a tab pass, so true does not
// promise that Windows can create the file. Blanks are fine around a name but not as the whole of
// it.
TEST(PathTests, IsValidFileName) {
  const struct {
    const char* Name;
    bool Valid;
  } cases[] = {
      {"   ", false},
      {"", false},
      {"a:b", false},
      {"a/b", false},
      {"a\\b", false},
      {"a\"b", false},
      {"a*", false},
      {"a?", false},
      {"<a>", false},
      {"a|b", false},
      {"con", true},
      {"a\tb", true},
      {" x ", true},
      {"\xB0\xA1.txt", true},
      // Every byte is tested, also the trail byte of a double-byte character.
      {"\x81\x5C", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.Name), c.Valid) << c.Name;
}

// The name part starts after the last backslash or colon, so a wildcard in a folder is ignored.
TEST(PathTests, IsWildcardFileLooksAtTheNamePartOnly) {
  EXPECT_TRUE(IsWildcardFile("C:\\*.txt"));
  EXPECT_TRUE(IsWildcardFile("x?"));
  EXPECT_TRUE(IsWildcardFile("C:a*"));
  EXPECT_FALSE(IsWildcardFile("C:\\a?b\\x"));
  EXPECT_FALSE(IsWildcardFile("C:\\a*\\x.txt"));
  EXPECT_TRUE(IsWildcardFile("a*/x.txt")) << "the slash is no separator here";
}

// The colon in second place decides. "C:rel" counts although Windows resolves it against the
// drive's current folder, and a network path does not count. Names shorter than two characters
// must give false.
TEST(PathTests, IsAbsoluteNameWantsADriveColon) {
  EXPECT_TRUE(IsAbsoluteName(u"C:"));
  EXPECT_TRUE(IsAbsoluteName(u"C:rel"));
  EXPECT_FALSE(IsAbsoluteName(u"C"));
  EXPECT_FALSE(IsAbsoluteName(u""));
  EXPECT_FALSE(IsAbsoluteName(u"\\\\srv\\x"));
  EXPECT_FALSE(IsAbsoluteName(u"\\a"));
}

// The base names a file, so its last part goes first: "C:\doc\page.htm" leaves "C:\doc\", and
// "..\a.png" then climbs to "C:\a.png". Climbing stops at the root. An empty name stays empty
// whatever the base, and a name with a drive comes back as given, its ".." included.
TEST(PathTests, GetAbsoluteNameResolvesAgainstTheBaseFilesFolder) {
  zuv::test::TempDrive drive;  // the current directory (C:\ on Linux) for the empty base
  const std::string here = drive.Name("a.txt");
  const std::u16string hereA(here.begin(), here.end());  // ASCII
  const struct {
    const char16_t* Name;
    const char16_t* Base;
    std::u16string Out;
  } cases[] = {
      {u".\\img\\a.png", u"C:\\doc\\page.htm", u"C:\\doc\\img\\a.png"},
      {u"..\\a.png", u"C:\\doc\\page.htm", u"C:\\a.png"},
      {u"img/a.png", u"C:\\doc\\page.htm", u"C:\\doc\\img\\a.png"},
      {u"", u"C:\\doc\\page.htm", u""},
      {u"", u"", u""},
      {u"D:\\x\\..\\y", u"C:\\doc\\page.htm", u"D:\\x\\..\\y"},
      {u"a.txt", u"", hereA},
      {u"..\\..\\..\\a", u"C:\\doc\\page.htm", u"C:\\a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetAbsoluteName(c.Name, c.Base), c.Out);
  }
}

// GoogleTest builds a new fixture object for each test, so every test has a drive_ of its own and
// sees no files of another.
class PathFilesTest : public ::testing::Test {
 protected:
  // The Windows name of a file in the folder ("C:\\a\\x.txt" on Linux).
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  // The folder itself with its backslash ("C:\\" on Linux).
  std::string Root() const {
    std::string r = drive_.Name("");
    if (r.back() != '\\') r += '\\';
    return r;
  }
  zuv::test::TempDrive drive_;
};

TEST_F(PathFilesTest, AppPathIsTheExecutablesFolder) {
  char module[win::MAX_PATH * 4];
  // Module 0 stands for the running program. The result is the length without the closing null,
  // and 0 means failure.
  const win::DWORD n = win::GetModuleFileNameA(0, module, sizeof module);
  ASSERT_GT(n, 0u);
  const AnsiString app = AppPath();
  // This must stop the test, because back() on an empty string is undefined.
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.back(), '\\');
  EXPECT_EQ(app, rtl::ExtractFilePath(AnsiString(module, n)));
  EXPECT_TRUE(rtl::DirectoryExists(app));
}

// Without Deep the parent must be the folder directly above the child: the root is refused for
// a\b, and a folder is refused for itself. With Deep both are accepted. A missing folder on either
// side, or a file as the child, gives false even where the text would match.
TEST_F(PathFilesTest, IsParentDirNeedsBothFolders) {
  fs::create_directories(drive_.Host("a/b"));
  fs::create_directories(drive_.Host("ab"));
  fs::create_directories(drive_.Host("abc"));
  drive_.Put("a/file", "");
  // "C:/a" on Linux: a forward slash is no separator here.
  std::string slashed = N("a");
  // Only the last separator changes. Windows would still find the folder under this name, so the
  // false expected below comes from comparing the text.
  slashed[slashed.rfind('\\')] = '/';
  std::string upper = N("A");
#ifndef _WIN32
  upper[0] = 'c';  // the drive letter in any case too
#endif
  const struct {
    std::string Parent;
    std::string Child;
    bool Deep;
    bool Result;
  } cases[] = {
      {N("a"), N("a"), true, true},         {N("a"), N("a"), false, false},
      {N("a"), N("a\\b"), false, true},     {upper, N("a\\b"), false, true},
      {N("a\\"), N("a\\b\\"), false, true}, {Root(), N("a\\b"), false, false},
      {Root(), N("a\\b"), true, true},      {N("ab"), N("abc"), true, true},
      {N("ab"), N("abc"), false, false},    {N("a"), N("missing"), true, false},
      {N("missing"), N("a"), true, false},  {N("a"), N("a\\file"), true, false},
      {slashed, N("a\\b"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsParentDir(c.Parent, c.Child, c.Deep), c.Result)
        << c.Parent << " " << c.Child << " " << c.Deep;
  }
}

// The steps build on each other: each file put here takes the name that the call before it
// returned, which pushes the number up by one. Numbering starts at 2, and the result keeps the
// caller's own spelling.
TEST_F(PathFilesTest, MakeSaveFileNameCountsPastTakenFilesOnly) {
  EXPECT_EQ(MakeSaveFileName(N("a\\x.txt")), N("a\\x.txt")) << "no such file";
  drive_.Put("a/x.txt", "1");
  EXPECT_EQ(MakeSaveFileName(N("a\\x.txt")), N("a\\x(2).txt"));
  drive_.Put("a/x(2).txt", "2");
  EXPECT_EQ(MakeSaveFileName(N("a\\x.txt")), N("a\\x(3).txt"));
  fs::create_directories(drive_.Host("a/x(3).txt"));
  EXPECT_EQ(MakeSaveFileName(N("a\\x.txt")), N("a\\x(3).txt")) << "a folder is not taken";
  EXPECT_EQ(MakeSaveFileName(N("A\\X.TXT")), N("A\\X(3).TXT")) << "files are found in any case";
  drive_.Put("a/.cfg", "");
  // The whole name is extension here, so the number lands in front of the dot.
  EXPECT_EQ(MakeSaveFileName(N("a\\.cfg")), N("a\\(2).cfg"));
  drive_.Put("a/noext", "");
  EXPECT_EQ(MakeSaveFileName(N("a\\noext")), N("a\\noext(2)"));
  EXPECT_EQ(MakeSaveFileName(N("a")), N("a")) << "a folder is no file";
}

#ifdef _WIN32
// Windows: the short names are the file system's (Wine makes them another way than Windows,
// and the sandbox's own folders have them too), so the test checks their form and the way
// back rather than their letters.
TEST_F(PathFilesTest, ShortAndLongNamesRoundTrip) {
  drive_.Put("Program Files/Common Files/x.txt", "x");
  drive_.Put("Program Files/readme.txt", "r");
  const std::string longName = N("Program Files\\Common Files\\x.txt");
  const AnsiString shortName = GetShortName(longName);
  ASSERT_FALSE(shortName.empty());
  EXPECT_EQ(shortName.find(' '), std::string::npos) << shortName;
  size_t start = 3;  // after "C:\\"
  // Checks the 8.3 form part by part: at most eight characters before the first dot and three
  // after it.
  while (start < shortName.size()) {
    // After the last backslash find returns npos, which min turns into the end of the text. For
    // "C:\PROGRA~1\x.txt", 17 long, the parts are 3 to 11 and 12 to 17; start then becomes 18 and
    // the loop ends.
    const size_t end = std::min(shortName.find('\\', start), shortName.size());
    const std::string part = shortName.substr(start, end - start);
    const size_t dot = part.find('.');
    EXPECT_LE(dot == std::string::npos ? part.size() : dot, 8u) << shortName;
    if (dot != std::string::npos) {
      EXPECT_LE(part.size() - dot - 1, 3u) << shortName;
    }
    start = end + 1;
  }
  EXPECT_EQ(GetLongName(shortName), longName);
  // The backslash is kept on purpose, since the long name must come back with it too.
  const AnsiString shortFolder = shortName.substr(0, shortName.rfind('\\') + 1);
  EXPECT_EQ(GetLongName(shortFolder), N("Program Files\\Common Files\\"));
  EXPECT_EQ(GetLongName(GetShortName(N("program files\\READme.TXT"))),
            N("Program Files\\readme.txt"))
      << "each component as the file system holds it";
  EXPECT_EQ(GetLongName(N("nothing\\here")), N("nothing\\here")) << "no tilde: untouched";
  EXPECT_EQ(GetLongName("C:\\"), "C:\\");
  EXPECT_EQ(GetLongName("C:"), "C:");
  EXPECT_EQ(GetLongName(""), "");
  // A missing file gives an empty short name, whereas GetLongName hands back its input.
  EXPECT_EQ(GetShortName(N("missing.txt")), "");
  EXPECT_EQ(GetShortName("C:\\"), "C:\\");
}
#else
// Linux: the short names are the drive map's generated aliases.
TEST_F(PathFilesTest, ShortAndLongNamesRoundTrip) {
  // Both folder names are too long for 8.3 and get an alias; the two file names fit already and
  // stay as they are.
  drive_.Put("Program Files/Common Files/x.txt", "x");
  drive_.Put("Program Files/readme.txt", "r");
  const AnsiString shortName = GetShortName("C:\\Program Files\\Common Files\\x.txt");
  EXPECT_EQ(shortName, "C:\\PROGRA~1\\COMMON~1\\x.txt");
  // GetShortName turns slashes into backslashes and raises the drive letter, while GetLongName
  // below leaves the drive letter alone.
  EXPECT_EQ(GetShortName("c:/program files/readme.txt"), "C:\\PROGRA~1\\readme.txt");
  EXPECT_EQ(GetLongName(shortName), "C:\\Program Files\\Common Files\\x.txt");
  EXPECT_EQ(GetLongName("C:\\progra~1\\COMMON~1\\"), "C:\\Program Files\\Common Files\\");
  EXPECT_EQ(GetLongName("c:\\PROGRA~1\\readme.TXT"), "c:\\Program Files\\readme.txt")
      << "each component as the file system holds it, the drive as given";
  // One part that cannot be found leaves the whole name unchanged, even the folder that could be
  // expanded.
  EXPECT_EQ(GetLongName("C:\\PROGRA~1\\missing~1.txt"), "C:\\PROGRA~1\\missing~1.txt");
  EXPECT_EQ(GetLongName("C:\\nothing\\here"), "C:\\nothing\\here") << "no tilde: untouched";
  EXPECT_EQ(GetLongName("C:\\"), "C:\\");
  EXPECT_EQ(GetLongName("C:"), "C:");
  EXPECT_EQ(GetLongName(""), "");
  EXPECT_EQ(GetShortName("C:\\missing.txt"), "");
  EXPECT_EQ(GetShortName("C:\\"), "C:\\");
}
#endif  // _WIN32

TEST_F(PathFilesTest, GetShortNameOfAnOverlongNameIsEmpty) {
  // Components that are short names already, under the folder's own short name ("C:\\" on
  // Linux; on Windows the sandbox's folders have short names of their own): the short name is
  // as long as the name built here.
  std::string rel;
  std::string win = GetShortName(Root());
  ASSERT_FALSE(win.empty());
  win.pop_back();  // "C:" on Linux
  // Both strings grow together so that they name the same folder, rel for the host and win for the
  // helper. From "C:" each round adds nine characters, so 29 rounds reach 263.
  while (win.size() < 262) {
    rel += "abcdefgh/";
    win += "\\abcdefgh";
  }
  fs::create_directories(drive_.Host(rel));
  EXPECT_EQ(GetShortName(win), "");
  // Cutting at 250 can split a part, so the name is cut back to the last backslash. Starting from
  // "C:" that leaves 27 folders and 245 characters, which must come back unchanged.
  const std::string fits = win.substr(0, 250);
  EXPECT_EQ(GetShortName(fits.substr(0, fits.rfind('\\'))), fits.substr(0, fits.rfind('\\')));
}

}  // namespace
}  // namespace zuv::kelfunction
