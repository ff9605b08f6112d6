/*
 * Runs the conversions between ANSI text files and UTF-16 files on a temporary drive. Tests store
 * raw bytes with Put, call the library with the Windows name of the file and compare the raw bytes
 * read back with Get; expected UTF-16 is built by hand in Utf16Le. The code page decides how bytes
 * and characters map, so tests that need one other than 1252 set it before the call. Later tests
 * cover what must survive a rewrite: the old contents when it fails, attributes, permissions, and
 * a folder with no extra files.
 */
#include "zuvedazaro/text/codepages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include "support/filesizelimit.h"
#endif
#include "support/locale.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/attrib.h"

namespace zuv::kelfunction {
namespace {

#ifndef _WIN32
using test::FileSizeLimit;
#endif

using test::ScopedLocale;
using test::TempDrive;

std::string Utf16Le(std::u16string_view Text, bool Mark = true) {
  std::string out = Mark ? "\xFF\xFE" : "";
  for (char16_t u : Text) {
    // The low byte goes first: U+4E2D becomes 2D 4E.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// The names in the drive's root folder, to see that no temporary file is left behind.
std::vector<std::string> Names(const TempDrive& Drive) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Drive.Folder())) {
    names.push_back(e.path().filename().string());
  }
  // A directory iterator gives entries in no fixed order, so sorting is what lets callers compare
  // with a written list.
  std::sort(names.begin(), names.end());
  return names;
}

// Googletest builds a new fixture for each test, so a test starts with its own drive and code page
// 1252, whatever another test has set.
class CodePageFiles : public ::testing::Test {
 protected:
  // A Windows name of the drive (ASCII) as UTF-16.
  static std::u16string Wide(const std::string& Name) { return {Name.begin(), Name.end()}; }
  TempDrive drive_;
  ScopedLocale locale_{1252, 1033};
};

TEST_F(CodePageFiles, IsUnicodeTestsTheLittleEndianMark) {
  struct Case {
    std::string content;
    bool want;
  } cases[] = {
      {"\xFF\xFE", true},
      {"\xFF\xFE"
       "a\0",
       true},
      {"\xFE\xFF\0a", false},
      {"\xFF", false},
      {"", false},
      {"ab", false},
      {"\xEF\xBB\xBF"
       "a",
       false},
  };
  for (const Case& c : cases) {
    drive_.Put("f.txt", c.content);
    EXPECT_EQ(isunicode(drive_.Name("f.txt")), c.want) << testing::PrintToString(c.content);
  }
  // A file that cannot be opened is an error, not a plain false.
  EXPECT_THROW(isunicode(drive_.Name("missing.txt")), rtl::EFOpenError);
}

TEST_F(CodePageFiles, GetFileTextWDropsTheFirstUnitAndAnOddByte) {
  struct Case {
    std::string content;
    std::u16string want;
  } cases[] = {
      {Utf16Le(u"h\u00e9llo \u4E2D"), u"h\u00e9llo \u4E2D"},
      {Utf16Le(u"ab") + "x", u"ab"},
      {"\xFF\xFE", u""},
      {"\xFF", u""},
      {"", u""},
      {Utf16Le(u"XYZ", false), u"YZ"},  // the first unit goes unchecked
  };
  for (const Case& c : cases) {
    drive_.Put("w.txt", c.content);
    EXPECT_EQ(GetFileTextW(Wide(drive_.Name("w.txt"))), c.want)
        << testing::PrintToString(c.content);
  }
  EXPECT_THROW(GetFileTextW(Wide(drive_.Name("none.txt"))), rtl::EFOpenError);
}

TEST_F(CodePageFiles, GetFileTextWOpensAWideNameThroughTheCodePage) {
  // The code page must be set before the file is opened, because off Windows the wide name becomes
  // bytes through it and must match the GBK name given to Put.
  locale::SetACP(936);
  const std::u16string name = u"\u4E2D\u6587.txt";
#ifdef _WIN32
  // The system's names are UTF-16 already.
  std::ofstream(drive_.Folder() / std::filesystem::path(std::wstring(name.begin(), name.end())),
                std::ios::binary)
      << Utf16Le(u"ok");
#else
  drive_.Put(locale::WideToMultiByte(936, name), Utf16Le(u"ok"));
#endif
  // Wide only widens ASCII, so the folder part is taken from the name of a dummy file x, less its
  // last letter, and the Chinese name is appended as UTF-16.
  EXPECT_EQ(GetFileTextW(Wide(drive_.Name("x")).substr(0, drive_.Name("x").size() - 1) + name),
            u"ok");
}

TEST_F(CodePageFiles, SaveAsUnicodeWritesTheMarkAndUnits) {
  SaveAsUnicode(u"A\u4E2D\r\n", drive_.Name("s.txt"));
  EXPECT_EQ(drive_.Get("s.txt"), Utf16Le(u"A\u4E2D\r\n"));
  // Saving again over a longer file must leave only the two mark bytes, with nothing of the old
  // text.
  SaveAsUnicode(u"", drive_.Name("s.txt"));
  EXPECT_EQ(drive_.Get("s.txt"), "\xFF\xFE");
  EXPECT_EQ(Names(drive_), std::vector<std::string>{"s.txt"});
}

TEST_F(CodePageFiles, Ansi2UnicodeJoinsLinesWithCrLf) {
  // CR, LF and CR LF each end one line, and each line is written with CR LF, the last one too: x
  // LF LF y gives three lines, the second empty. Text stops at the first NUL, and an empty file
  // has no line, so only the mark is written.
  struct Case {
    std::string content;
    std::u16string want;
  } cases[] = {
      {"a\rb\nc\r\nd", u"a\r\nb\r\nc\r\nd\r\n"},
      {"one\r\n", u"one\r\n"},
      {"x\n\ny", u"x\r\n\r\ny\r\n"},
      {std::string("cut\0here", 8), u"cut\r\n"},
      {"", u""},
      {"caf\xE9", u"caf\u00e9\r\n"},
  };
  for (const Case& c : cases) {
    drive_.Put("a.txt", c.content);
    ansi2unicode(drive_.Name("a.txt"));
    EXPECT_EQ(drive_.Get("a.txt"), Utf16Le(c.want)) << testing::PrintToString(c.content);
  }
}

TEST_F(CodePageFiles, Ansi2UnicodeConvertsFromTheCodePageAndDoesNotTestTheMark) {
  locale::SetACP(936);
  drive_.Put("zh.txt", "\xD6\xD0\xCE\xC4 ok");  // 中文 ok
  ansi2unicode(drive_.Name("zh.txt"));
  EXPECT_EQ(drive_.Get("zh.txt"), Utf16Le(u"\u4E2D\u6587 ok\r\n"));
  // A UTF-16 file is taken as ANSI text again: its NUL bytes end the text.
  locale::SetACP(1252);
  drive_.Put("u.txt", Utf16Le(u"A"));
  ansi2unicode(drive_.Name("u.txt"));
  // The bytes are FF FE 41 00: code page 1252 reads the mark as U+00FF and U+00FE, then comes A,
  // and the 00 stops the text before CR LF is added.
  EXPECT_EQ(drive_.Get("u.txt"), Utf16Le(u"\u00FF\u00FEA\r\n"));
  EXPECT_THROW(ansi2unicode(drive_.Name("missing.txt")), rtl::EFOpenError);
}

TEST_F(CodePageFiles, Unicode2AnsiRewritesUtf16AndLeavesOtherFilesAlone) {
  // A missing file is skipped without an error, unlike in ansi2unicode, and must not be created.
  unicode2ansi(drive_.Name("missing.txt"), false);
  unicode2ansi(drive_.Name("missing.txt"), true);
  EXPECT_TRUE(Names(drive_).empty());

  const std::string ansi = "plain \xE9t\xE9\r\n\x01\xFF";
  drive_.Put("plain.txt", ansi);
  unicode2ansi(drive_.Name("plain.txt"), false);
  EXPECT_EQ(drive_.Get("plain.txt"), ansi);

  // 中 has no place in code page 1252 and becomes a question mark. The line end is kept as it is.
  drive_.Put("w.txt", Utf16Le(u"caf\u00e9 \u4E2D\r\n"));
  unicode2ansi(drive_.Name("w.txt"), false);
  EXPECT_EQ(drive_.Get("w.txt"), "caf\xE9 ?\r\n");
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"plain.txt", "w.txt"}));
}

TEST_F(CodePageFiles, Unicode2AnsiToSimplifiedInAChineseLocale) {
  locale::SetACP(936);
  locale::SetUserDefaultLCID(2052);
  // 電腦 in UTF-16 and in GBK both become 电脑 in GBK.
  drive_.Put("w.txt", Utf16Le(u"\u96FB\u8166 1"));
  unicode2ansi(drive_.Name("w.txt"), true);
  EXPECT_EQ(drive_.Get("w.txt"), "\xB5\xE7\xC4\xD4 1");
  // This file has no mark, yet ToSimplified rewrites it too. The second byte of 腦 is 0x58, an
  // ASCII X on its own, so the bytes must be mapped in pairs.
  drive_.Put("a.txt", "\xEB\x8A\xC4\x58 2");
  unicode2ansi(drive_.Name("a.txt"), true);
  EXPECT_EQ(drive_.Get("a.txt"), "\xB5\xE7\xC4\xD4 2");
  // Without ToSimplified a UTF-16 file keeps its traditional characters.
  drive_.Put("t.txt", Utf16Le(u"\u96FB"));
  unicode2ansi(drive_.Name("t.txt"), false);
  EXPECT_EQ(drive_.Get("t.txt"), "\xEB\x8A");
}

TEST_F(CodePageFiles, ReadOnlyFilesAreRefusedAndKept) {
  const std::string ansi = "keep me\r\n";
  const std::string wide = Utf16Le(u"keep me too");
  drive_.Put("r1.txt", ansi);
  drive_.Put("r2.txt", wide);
  drive_.Put("r3.txt", wide);
  for (const char* name : {"r1.txt", "r2.txt", "r3.txt"}) {
    ASSERT_TRUE(win::SetFileAttributesA(drive_.Name(name).c_str(), win::FILE_ATTRIBUTE_READONLY));
  }
  EXPECT_THROW(ansi2unicode(drive_.Name("r1.txt")), rtl::EFCreateError);
  EXPECT_THROW(unicode2ansi(drive_.Name("r2.txt"), false), rtl::EFCreateError);
  EXPECT_THROW(SaveAsUnicode(u"new", drive_.Name("r3.txt")), rtl::EFCreateError);
  EXPECT_EQ(drive_.Get("r1.txt"), ansi);
  EXPECT_EQ(drive_.Get("r2.txt"), wide);
  EXPECT_EQ(drive_.Get("r3.txt"), wide);
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"r1.txt", "r2.txt", "r3.txt"}));
}

#ifndef _WIN32
// Linux (host): the limit is the process's file-size resource limit, which Windows lacks.
TEST_F(CodePageFiles, AWriteFailingPartWayLeavesTheFileUntouched) {
  // The old contents fit under the limit; the rewritten ones (twice as large) do not.
  std::string ansi;
  for (int i = 0; i < 200; ++i) ansi += "line " + std::to_string(i) + "\r\n";
  // Each line already ends in CR LF, so ansi2unicode adds nothing and a plain widening is the
  // expected result.
  const std::string wide = Utf16Le(std::u16string(ansi.begin(), ansi.end()));
  const std::string big(ansi.size(), 'x');
  drive_.Put("a.txt", ansi);
  drive_.Put("s.txt", ansi);
  drive_.Put("w.txt", Utf16Le(std::u16string(big.begin(), big.end())));
  {
    // ansi is 1890 bytes, so the limit is 2402. UTF-16 needs 2 + 2 * 1890 = 3782 bytes and fails,
    // while w.txt, stored at 3782 bytes before the limit, shrinks to 1890 and fits. The braces end
    // the limit before the last conversion.
    FileSizeLimit limit(ansi.size() + 512);
    ASSERT_TRUE(limit.Ok());
    EXPECT_THROW(ansi2unicode(drive_.Name("a.txt")), rtl::EStreamError);
    EXPECT_THROW(SaveAsUnicode(std::u16string(ansi.begin(), ansi.end()), drive_.Name("s.txt")),
                 rtl::EStreamError);
    // Shrinking fits: the ANSI text of w.txt is half its size.
    unicode2ansi(drive_.Name("w.txt"), false);
  }
  EXPECT_EQ(drive_.Get("a.txt"), ansi);
  EXPECT_EQ(drive_.Get("s.txt"), ansi);
  EXPECT_EQ(drive_.Get("w.txt"), big);
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"a.txt", "s.txt", "w.txt"}));
  // Without the limit the same calls go through.
  ansi2unicode(drive_.Name("a.txt"));
  EXPECT_EQ(drive_.Get("a.txt"), wide);
}
#endif  // _WIN32

TEST_F(CodePageFiles, ARewrittenFileKeepsItsHiddenAndArchiveAttributes) {
  drive_.Put("h.txt", "hidden\r\n");
  const win::DWORD want = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(win::SetFileAttributesA(drive_.Name("h.txt").c_str(), want));
  // The attributes are read back because a file system may not keep them; the test then says
  // nothing about the library and is skipped.
  if (win::GetFileAttributesA(drive_.Name("h.txt").c_str()) != want) {
    GTEST_SKIP() << "this file system keeps no extended attributes";
  }
  ansi2unicode(drive_.Name("h.txt"));
  EXPECT_EQ(drive_.Get("h.txt"), Utf16Le(u"hidden\r\n"));
  EXPECT_EQ(win::GetFileAttributesA(drive_.Name("h.txt").c_str()), want);
  unicode2ansi(drive_.Name("h.txt"), false);
  EXPECT_EQ(drive_.Get("h.txt"), "hidden\r\n");
  EXPECT_EQ(win::GetFileAttributesA(drive_.Name("h.txt").c_str()), want);
}

#ifndef _WIN32
// Linux (host): POSIX permission bits; Windows files have none (std::filesystem maps only the
// read-only attribute onto them, which ReadOnlyFilesAreRefusedAndKept covers).
// A private file stays private when its text is rewritten.
TEST_F(CodePageFiles, ARewrittenFileKeepsItsPermissions) {
  namespace fs = std::filesystem;
  drive_.Put("private.txt", "mine\r\n");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write;
  // std::filesystem needs the host path, as Name gives the Windows one.
  fs::permissions(drive_.Host("private.txt"), mode);
  ansi2unicode(drive_.Name("private.txt"));
  EXPECT_EQ(drive_.Get("private.txt"), Utf16Le(u"mine\r\n"));
  EXPECT_EQ(fs::status(drive_.Host("private.txt")).permissions(), mode);
  unicode2ansi(drive_.Name("private.txt"), false);
  EXPECT_EQ(fs::status(drive_.Host("private.txt")).permissions(), mode);
  EXPECT_EQ(Names(drive_), std::vector<std::string>{"private.txt"});
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::kelfunction
