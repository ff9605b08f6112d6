/*
 * Checks how a Windows name of whatever form is turned into an absolute path. ParseFullPath
 * resolves a name against a given current directory into a WinPath, holding a root kind and
 * components, and FormatWinPath writes that back as text. The current directory is passed in as an
 * argument, so these tests touch neither the disk nor the process's own directory. Failures come
 * back through the error argument rather than through the last error. IsValidComponent is tested
 * separately, on single names.
 */
#include "zuvedazaro/platform/win/files/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace zuv::win {
namespace {

// Two levels deep, so that one ".." still leaves "C:\work" while four run into the root.
constexpr const char* kCwd = "C:\\work\\dir";

struct FullCase {
  std::string Name;
  const char* Expected;
  PathRoot Root;
};

// Holds no state of its own; each row of the table below runs as a separate test.
class FullPathTest : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullPathTest, NormalisesAgainstTheCurrentDirectory) {
  const FullCase& c = GetParam();
  WinPath parsed;
  DWORD error = 0;
  ASSERT_TRUE(ParseFullPath(c.Name, kCwd, parsed, error)) << c.Name;
  EXPECT_EQ(FormatWinPath(parsed), c.Expected) << c.Name;
  EXPECT_EQ(parsed.Root, c.Root) << c.Name;
  // Components are already resolved: no empty, "." or ".." entry and no separator remains. A
  // trailing backslash that survives in the text is therefore not kept as an empty last component.
  for (const std::string& comp : parsed.Components) {
    EXPECT_FALSE(comp.empty() || comp == "." || comp == "..") << c.Name;
    EXPECT_EQ(comp.find_first_of("\\/"), std::string::npos) << c.Name;
  }
}

// Surplus ".." steps stop at the drive or share root. "C:x" continues from kCwd, which is on the
// same drive, while "D:x" starts at the root of D. Trailing dots and spaces are dropped from the
// last component, so "C:\a\.. " does not step up: the space keeps it from being "..", and trimming
// leaves nothing, giving "C:\a". In the middle of a path "..." stays a name, but at the end it
// vanishes.
INSTANTIATE_TEST_SUITE_P(
    Table, FullPathTest,
    ::testing::Values(FullCase{"C:\\a\\b", "C:\\a\\b", PathRoot::Drive},
                      FullCase{"c:/a/b", "C:\\a\\b", PathRoot::Drive},
                      FullCase{"C:\\a/b\\\\c", "C:\\a\\b\\c", PathRoot::Drive},
                      FullCase{"C:\\", "C:\\", PathRoot::Drive},
                      FullCase{"C:\\a\\.\\b\\", "C:\\a\\b\\", PathRoot::Drive},
                      FullCase{"C:\\a\\..\\..\\etc", "C:\\etc", PathRoot::Drive},
                      FullCase{"C:\\..\\..\\etc\\passwd", "C:\\etc\\passwd", PathRoot::Drive},
                      FullCase{"C:\\a\\..", "C:\\", PathRoot::Drive},
                      FullCase{"C:\\a\\.", "C:\\a", PathRoot::Drive},
                      FullCase{"file.txt", "C:\\work\\dir\\file.txt", PathRoot::Drive},
                      FullCase{".\\file.txt", "C:\\work\\dir\\file.txt", PathRoot::Drive},
                      FullCase{"..\\x", "C:\\work\\x", PathRoot::Drive},
                      FullCase{"..\\..\\..\\..\\x", "C:\\x", PathRoot::Drive},
                      FullCase{"\\x", "C:\\x", PathRoot::Drive},
                      FullCase{"/x", "C:\\x", PathRoot::Drive},
                      FullCase{"C:x", "C:\\work\\dir\\x", PathRoot::Drive},
                      FullCase{"c:", "C:\\work\\dir", PathRoot::Drive},
                      FullCase{"D:x", "D:\\x", PathRoot::Drive},
                      FullCase{"D:", "D:\\", PathRoot::Drive},
                      FullCase{"\\\\?\\C:\\x\\..\\y", "C:\\y", PathRoot::Drive},
                      FullCase{"\\\\?\\c:", "C:\\", PathRoot::Drive},
                      FullCase{"\\\\?\\UNC\\srv\\share\\a", "\\\\srv\\share\\a", PathRoot::Unc},
                      FullCase{"\\\\srv\\share", "\\\\srv\\share", PathRoot::Unc},
                      FullCase{"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b", PathRoot::Unc},
                      FullCase{"//srv/share/a", "\\\\srv\\share\\a", PathRoot::Unc},
                      FullCase{"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0", PathRoot::Device},
                      FullCase{"//./SMARTVSD", "\\\\.\\SMARTVSD", PathRoot::Device},
                      FullCase{"\\\\.\\C:\\x", "C:\\x", PathRoot::Drive},
                      FullCase{"a.txt. . ", "C:\\work\\dir\\a.txt", PathRoot::Drive},
                      FullCase{"C:\\a.\\b", "C:\\a\\b", PathRoot::Drive},
                      FullCase{"C:\\...\\b", "C:\\...\\b", PathRoot::Drive},
                      FullCase{"C:\\a\\.. ", "C:\\a", PathRoot::Drive},
                      FullCase{"C:\\a\\...", "C:\\a", PathRoot::Drive},
                      FullCase{"x\\ ..\\ .", "C:\\work\\dir\\x", PathRoot::Drive},
                      FullCase{"C:\\a.\\", "C:\\a\\", PathRoot::Drive},
                      FullCase{"C:\\a\\*.txt", "C:\\a\\*.txt", PathRoot::Drive}));

TEST(FullPath, RelativeNamesFollowAUncCurrentDirectory) {
  WinPath parsed;
  DWORD error = 0;
  // The share acts as the root: from "x", "a" is entered, two ".." lead back to the share, and "b"
  // is added there.
  ASSERT_TRUE(ParseFullPath("a\\..\\..\\b", "\\\\srv\\share\\x", parsed, error));
  EXPECT_EQ(FormatWinPath(parsed), "\\\\srv\\share\\b");
  ASSERT_TRUE(ParseFullPath("\\c", "\\\\srv\\share\\x", parsed, error));
  EXPECT_EQ(FormatWinPath(parsed), "\\\\srv\\share\\c");
}

TEST(FullPath, MalformedNamesFailWithTheirCode) {
  const struct {
    // A std::string with an explicit length, because a plain literal would end at the embedded
    // null and pass as the valid name "a".
    std::string Name;
    DWORD Error;
  } cases[] = {
      {"", ERROR_PATH_NOT_FOUND},
      {std::string("a\0b", 3), ERROR_INVALID_NAME},
      {"\\\\srv", ERROR_BAD_PATHNAME},
      {"\\\\srv\\", ERROR_BAD_PATHNAME},
      {"\\\\\\share", ERROR_BAD_PATHNAME},
      {"\\\\?\\UNC\\.\\share", ERROR_BAD_PATHNAME},
      {"\\\\srv\\..\\x", ERROR_BAD_PATHNAME},
      {"\\\\?\\foo", ERROR_INVALID_NAME},
      {"\\\\.\\", ERROR_INVALID_NAME},
  };
  // A UNC name lacking a server or share, or with dots in place of one, is a bad path name; a
  // "\\?\" prefix followed by neither a drive nor UNC is an invalid name.
  for (const auto& c : cases) {
    WinPath parsed;
    DWORD error = 0;
    EXPECT_FALSE(ParseFullPath(c.Name, kCwd, parsed, error)) << c.Name;
    EXPECT_EQ(error, c.Error) << c.Name;
  }
}

TEST(FullPath, ReparsingTheResultIsStable) {
  for (const char* name : {"C:\\a\\b\\", "\\\\srv\\share\\x", "C:\\...\\..\\q", "x\\y."}) {
    WinPath first;
    WinPath second;
    DWORD error = 0;
    ASSERT_TRUE(ParseFullPath(name, kCwd, first, error));
    const std::string text = FormatWinPath(first);
    // The second parse gets a different current directory, so the text stays the same only if the
    // first result was fully absolute.
    ASSERT_TRUE(ParseFullPath(text, "D:\\", second, error));
    EXPECT_EQ(FormatWinPath(second), text);
  }
}

TEST(Component, ValidNamesRefuseReservedCharacters) {
  // Bytes above 0x7F must pass, since names in an ANSI code page contain them; a signed char
  // comparison against the control range would refuse them.
  for (const char* good : {"a", "File Name.txt", "...", "a b", "\xC4\xE3.txt"}) {
    EXPECT_TRUE(IsValidComponent(good)) << good;
  }
  // Wildcards are refused here although ParseFullPath lets "C:\a\*.txt" through, so parsing alone
  // does not prove that a name can be stored.
  for (const char* bad :
       {"", "a<b", "a>b", "a:b", "a\"b", "a/b", "a\\b", "a|b", "a?b", "a*b", "a\tb", "\x1f"}) {
    EXPECT_FALSE(IsValidComponent(bad)) << bad;
  }
}

}  // namespace
}  // namespace zuv::win
