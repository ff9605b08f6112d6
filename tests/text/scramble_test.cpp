// XOR with a key and the fixed digit and upper-case mirror: each is its own inverse.
#include "zuvedazaro/text/scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace kf = zuv::kelfunction;
using zuv::rtl::AnsiString;

namespace {

// The key is fitted to the text's length: a longer one is cut, a shorter one is filled with blanks
// (0x20). So "abc" with "\x01" gives 0x61^0x01=0x60, 0x62^0x20=0x42 and 0x63^0x20=0x43. An empty
// key is blanks throughout, which flips the case of letters.
TEST(XorString, CombinesWithTheAdjustedKey) {
  EXPECT_EQ(kf::XorString("secret", "secret"), AnsiString(6, '\0'));
  EXPECT_EQ(kf::XorString("Hello World", ""), AnsiString("hELLO\0wORLD", 11));
  EXPECT_EQ(kf::XorString("", "key"), "");
  EXPECT_EQ(kf::XorString("ab", "\x01\x02\x03"), "\x60\x60");
  EXPECT_EQ(kf::XorString("abc", "\x01"), AnsiString("\x60\x42\x43"));
}

TEST(XorString, TwiceWithTheSameKeyGivesTheText) {
  // The explicit length 22 keeps the bytes after the NUL; without it the text would end at 13.
  const AnsiString text("plain \xD6\xD0 text\0with nul", 22);
  for (const AnsiString key : {"", "k", "a much longer key than the text itself", "\xFF\x80"}) {
    EXPECT_EQ(kf::XorString(kf::XorString(text, key), key), text) << key;
    EXPECT_EQ(kf::XorString(text, key).size(), text.size());
  }
}

// A character maps to first + last - itself within its range: 'P' gives 65 + 90 - 80 = 75, 'K'.
TEST(SimpleEncryptStr, MirrorsDigitsAndUpperCaseLetters) {
  EXPECT_EQ(kf::SimpleEncryptStr("0123456789"), "9876543210");
  EXPECT_EQ(kf::SimpleEncryptStr("ABCXYZ"), "ZYXCBA");
  EXPECT_EQ(kf::SimpleEncryptStr("Pass 42!"), "Kass 57!");
  // The punctuation holds the direct neighbours of the digit and letter ranges, where an
  // off-by-one bound would show.
  const AnsiString kept = "lower case \xD6\xD0\xCE\xC4 text\t/:@[`{";
  EXPECT_EQ(kf::SimpleEncryptStr(kept), kept);
  AnsiString all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(kf::SimpleEncryptStr(kf::SimpleEncryptStr(all)), all);
}

TEST(SimpleEncryptWideStr, ChangesOnlyTheRangeCharacters) {
  EXPECT_EQ(kf::SimpleEncryptWideStr(u"中A文9字z"), u"中Z文0字z");
  // Code units whose low byte is in a range stay: the mapping is on the whole unit.
  EXPECT_EQ(kf::SimpleEncryptWideStr(u"\u0141\u0130"), u"\u0141\u0130");
  const std::u16string mixed = u"Key 2026: 密码 ABC";
  EXPECT_EQ(kf::SimpleEncryptWideStr(kf::SimpleEncryptWideStr(mixed)), mixed);
}

TEST(SimpleEncrypt, ByteAndWideFormsAgreeOnAscii) {
  const AnsiString ascii = "The Quick 1234 Fox";
  const std::u16string wide(ascii.begin(), ascii.end());
  const AnsiString bytes = kf::SimpleEncryptStr(ascii);
  EXPECT_EQ(kf::SimpleEncryptWideStr(wide), std::u16string(bytes.begin(), bytes.end()));
}

}  // namespace
