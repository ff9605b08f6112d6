// TIniFile: the typed readers and their defaults, section listings and refused writes.
#include "zuvedazaro/platform/rtl/inifiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/locale.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/locale/lcid.h"

namespace zuv::rtl {
namespace {

// Copies the list into a vector so that a whole listing is compared at once and a mismatch prints
// every item.
std::vector<std::string> Lines(TStrings& S) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < S.Count(); ++i) out.push_back(S.Strings(i));
  return out;
}

TEST(IniFile, TypedReadersFallBackToTheDefault) {
  test::TempDrive drive;
  // The key is present twice, as hex (31) and HEX (16). The 31 expected below means that the first
  // one in the file wins.
  drive.Put(
      "t.ini",
      "[N]\r\nhex=0x1F\r\nHEX=0X10\r\ndollar=$ff\r\nbad=12abc\r\nneg=-5\r\nbig=99999999999\r\n"
      "x=0x\r\nf=2.5\r\nfbad=2.5x\r\nempty=\r\nyes=1\r\nno=0\r\n");
  TIniFile ini(drive.Name("t.ini"));
  struct Case {
    const char* Key;
    int32_t Want;
  };
  // The default of -1 differs from the valid negative -5, so a fallback can't pass for a value
  // that was read. Trailing letters (12abc), a number beyond 32 bits, a bare 0x and an empty value
  // each count as no integer.
  const Case ints[] = {{"hex", 31}, {"dollar", 255}, {"bad", -1},   {"neg", -5},
                       {"big", -1}, {"x", -1},       {"empty", -1}, {"none", -1}};
  for (const Case& c : ints) EXPECT_EQ(ini.ReadInteger("N", c.Key, -1), c.Want) << c.Key;
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "f", 9), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "fbad", 9), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "empty", 9), 9);
  // Each default here is the opposite of the stored value, so the result can only come from the
  // file.
  EXPECT_TRUE(ini.ReadBool("N", "yes", false));
  EXPECT_FALSE(ini.ReadBool("N", "no", true));
  EXPECT_TRUE(ini.ReadBool("N", "bad", true));  // no integer: the default's ordinal
  EXPECT_FALSE(ini.ReadBool("N", "none", false));
  EXPECT_EQ(ini.ReadString("N", "none", "dflt"), "dflt");
}

TEST(IniFile, FloatsUseTheUsersDecimalSeparator) {
  test::TempDrive drive;
  test::ScopedLocale german(0, 1031);
  FormatSettings().DecimalSeparator = ',';
  TIniFile ini(drive.Name("t.ini"));
  ini.WriteFloat("S", "f", 1.25);
  EXPECT_EQ(drive.Get("t.ini"), "[S]\r\nf=1,25\r\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 1.25);
  // The same object is still in use, so the separator has to be looked up at each read and not
  // kept from construction. The file still holds 1,25, which no longer parses.
  FormatSettings().DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 7), 7);  // the stated format: another one fails
}

TEST(IniFile, SectionsAndKeysAreListedAndErased) {
  test::TempDrive drive;
  drive.Put("t.ini", "[A]\r\nx=1\r\ny=\"q\"\r\n[Empty]\r\n; only a comment\r\n[B]\r\nz=2\r\n");
  TIniFile ini(drive.Name("t.ini"));
  TStringList list;
  // Left over on purpose: a listing has to replace what the list holds, not append to it.
  list.Add("stale");
  ini.ReadSections(&list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"A", "Empty", "B"}));
  ini.ReadSection("a", &list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"x", "y"}));
  // The quotes around q are stripped here, although the file stores them.
  ini.ReadSectionValues("A", &list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"x=1", "y=q"}));
  EXPECT_TRUE(ini.SectionExists("A"));
  // A section with no keys is still listed by ReadSections, but SectionExists needs at least one
  // key.
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("A", "X"));
  EXPECT_FALSE(ini.ValueExists("A", "w"));
  ini.DeleteKey("A", "x");
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  ini.EraseSection("B");
  ini.ReadSections(&list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"A", "Empty"}));
}

TEST(IniFile, RefusedWritesRaiseTheWriteError) {
  test::TempDrive drive;
  TIniFile missingFolder(drive.Name("no/such/t.ini"));
  EXPECT_EQ(test::MessageOf<EIniFileException>([&] { missingFolder.WriteString("S", "k", "v"); }),
            "Unable to write to " + drive.Name("no/such/t.ini"));
  TIniFile ini(drive.Name("t.ini"));
  // The explicit lengths keep the NUL inside the string; built from a plain literal it would end
  // there and the write would be an ordinary one. The other rows would change the file's
  // structure: a line break followed by [X] starts another section, an equals sign moves the end
  // of the key, and a leading semicolon turns the line into a comment.
  const std::string injections[][3] = {
      {"S", "k", std::string("a\0b", 3)},
      {std::string("S\0T", 3), "k", "v"},
      {"S", "k", "v\r\n[X]"},
      {"S", "k=", "v"},
      {"[S]", "k", "v"},
      {"S", ";k", "v"},
  };
  for (const auto& c : injections) {
    EXPECT_THROW(ini.WriteString(c[0], c[1], c[2]), EIniFileException) << c[0] << c[1] << c[2];
  }
  // The refusal has to come before the file is touched, so not even an empty one may exist.
  EXPECT_FALSE(std::filesystem::exists(drive.Host("t.ini")));
  EXPECT_THROW(ini.EraseSection("a]b"), EIniFileException);
}

}  // namespace
}  // namespace zuv::rtl
