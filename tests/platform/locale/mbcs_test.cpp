/*
 * Checks the conversions between code page bytes and UTF-16 text in both directions, with valid
 * text, invalid input, characters a code page lacks and refused arguments. ToWide and ToBytes take
 * two steps: a call without a buffer asks for the length, then a second call fills a buffer of
 * exactly that size. A result of 0 means failure, which the helpers turn into an empty string.
 */
#include "zuvedazaro/platform/locale/mbcs.h"

#include <gtest/gtest.h>

#include <string>

#include "support/locale.h"

namespace zuv::locale {
namespace {

using test::ScopedLocale;

std::u16string ToWide(uint32_t Cp, std::string_view Bytes, uint32_t Flags = 0) {
  const int32_t n =
      MultiByteToWideChar(Cp, Flags, Bytes.data(), static_cast<int32_t>(Bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) {
    // The filling call must report the same count as the size query, or callers that allocate from
    // the query would get a wrong length.
    EXPECT_EQ(MultiByteToWideChar(Cp, Flags, Bytes.data(), static_cast<int32_t>(Bytes.size()),
                                  out.data(), n),
              n);
  }
  return out;
}

TEST(MultiByteToWideChar, ConvertsWithSizeQueriesAndExactBuffers) {
  struct Case {
    uint32_t cp;
    std::string bytes;
    std::u16string want;
  } cases[] = {
      {936, "\xD6\xD0\xCE\xC4 ok", u"\u4E2D\u6587 ok"},
      {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
      {65001, "\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u4E2D\U0001F600"},
      {1252, "\x80\xE9", u"\u20AC\u00E9"},
      {1251, "\xC0", u"\u0410"},
      {932, "\x82\xA0", u"\u3042"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWide(c.cp, c.bytes), c.want) << c.cp;
  // "abc" needs three units and only two fit, so the call fails instead of cutting the text short.
  char16_t small[2];
  EXPECT_EQ(MultiByteToWideChar(936, 0, "abc", 3, small, 2), 0);
  // -1: up to and with the NUL.
  char16_t buf[8] = {};
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "hi", -1, buf, 8), 3);
  EXPECT_EQ(std::u16string(buf, 3), std::u16string(u"hi\0", 3));
}

TEST(MultiByteToWideChar, InvalidBytesAndBadParameters) {
  // Invalid sequences become U+FFFD, or fail the call with MB_ERR_INVALID_CHARS.
  EXPECT_EQ(ToWide(65001, "a\xC3(b"), u"a\uFFFD(b");
  EXPECT_EQ(ToWide(65001, "a\xC3(b", MB_ERR_INVALID_CHARS), u"");
  // These bytes are the valid UTF-8 form of U+FFFD itself, so strict mode can't detect errors by
  // looking for U+FFFD in its output.
  EXPECT_EQ(ToWide(65001, "\xEF\xBF\xBD", MB_ERR_INVALID_CHARS), u"\uFFFD");
  // 0xD6 is a lead byte in code page 936 and its second byte is missing.
  EXPECT_EQ(ToWide(936, "\xD6", MB_ERR_INVALID_CHARS), u"");
  EXPECT_FALSE(ToWide(936, "\xD6").empty());
  char16_t buf[4];
  EXPECT_EQ(MultiByteToWideChar(4242, 0, "a", 1, buf, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 1, buf, 4), 0);
  // A length is either positive or exactly -1; 0 and -2 are both refused.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 0, buf, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -2, buf, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, nullptr, 4), 0);
}

TEST(MultiByteToWideChar, CpAcpIsTheCurrentCodePage) {
  ScopedLocale loc(936, 0);
  EXPECT_EQ(ToWide(0, "\xD6\xD0"), u"\u4E2D");
  // The same two bytes now give two characters instead of one, so code page 0 has to be looked up
  // at the time of the call.
  SetACP(1252);
  EXPECT_EQ(ToWide(0, "\xD6\xD0"), u"\u00D6\u00D0");
}

std::string ToBytes(uint32_t Cp, std::u16string_view Text, const char* Default = nullptr,
                    int32_t* Used = nullptr) {
  const int32_t n = WideCharToMultiByte(Cp, 0, Text.data(), static_cast<int32_t>(Text.size()),
                                        nullptr, 0, Default, Used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(Cp, 0, Text.data(), static_cast<int32_t>(Text.size()), out.data(),
                                  n, Default, Used),
              n);
  }
  return out;
}

TEST(WideCharToMultiByte, ConvertsAndMarksWhatTheCodePageLacks) {
  EXPECT_EQ(ToBytes(936, u"\u4E2D\u6587 ok"), "\xD6\xD0\xCE\xC4 ok");
  EXPECT_EQ(ToBytes(65001, u"\u4E2D\U0001F600"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(ToBytes(1252, u"\u4E2D?"), "??");
  int32_t used = -1;
  // The character missing from 1252 becomes '#', while the real '?' in the text stays and doesn't
  // count as a replacement.
  EXPECT_EQ(ToBytes(1252, u"a\u4E2Db?", "#", &used), "a#b?");
  EXPECT_EQ(used, 1);
  EXPECT_EQ(ToBytes(1252, u"plain?", "#", &used), "plain?");
  // The flag still held 1 from the call before, so it must be cleared as well as set.
  EXPECT_EQ(used, 0);
  // An unpaired surrogate has no bytes in any code page.
  EXPECT_EQ(ToBytes(936, std::u16string(u"x") + char16_t{0xD800} + u"y", "*", &used), "x*y");
  EXPECT_EQ(used, 1);
  // A surrogate pair is one character and gives one '?', not two.
  EXPECT_EQ(ToBytes(936, u"\U0001F600", nullptr, &used), "?");
}

TEST(WideCharToMultiByte, BadParametersFail) {
  char buf[8];
  int32_t used = 0;
  const char16_t text[] = u"abc";
  // UTF-8 accepts neither a default character nor a used flag; either one alone makes the call
  // fail.
  EXPECT_EQ(WideCharToMultiByte(65001, 0, text, 3, buf, 8, "?", nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(65001, 0, text, 3, buf, 8, nullptr, &used), 0);
  EXPECT_EQ(WideCharToMultiByte(4242, 0, text, 3, buf, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 3, buf, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, nullptr, 3, buf, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 0, buf, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 3, nullptr, 8, nullptr, nullptr), 0);
  // With -1 the terminator is converted too: three letters and the NUL make 4.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, buf, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
}

}  // namespace
}  // namespace zuv::locale
