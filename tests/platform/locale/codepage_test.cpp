#include "zuvedazaro/platform/locale/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "support/env.h"
#include "support/systemcodepages.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::locale {
namespace {

// Sets the locale variables for one test and restores the ACP from the original environment.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) test::UnsetEnv(v);
  }
  void TearDown() override {
    for (const char* v : kVars) test::UnsetEnv(v);
    SetACP(1252);
  }
  static constexpr const char* kVars[] = {"ZUV_ACP", "LC_ALL", "LC_CTYPE", "LANG"};
};

#ifdef _WIN32
// Windows: without a usable ZUV_ACP the system's ANSI code page is the ACP; the POSIX locale
// variables name nothing there.
TEST_F(Environment, AcpFollowsZuvAcpThenTheSystem) {
  const uint32_t system = test::SystemAnsiCodePage();
  struct Case {
    const char* zuv_acp;
    const char* lang;
    uint32_t want;
  } cases[] = {
      {nullptr, nullptr, system},     {"936", "en_US.UTF-8", 936}, {"1250", nullptr, 1250},
      {"junk", "zh_CN.GBK", system}, {"99999", nullptr, system},  {nullptr, "zh_CN.GBK", system},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.zuv_acp) test::SetEnv("ZUV_ACP", c.zuv_acp);
    if (c.lang) test::SetEnv("LANG", c.lang);
    EXPECT_EQ(AcpFromEnvironment(), c.want)
        << (c.zuv_acp ? c.zuv_acp : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// Windows: the terminal's code page is the console's output code page (the OEM code page
// without a console), whatever ZUV_ACP and the locale variables say.
TEST_F(Environment, TerminalCodePageIsTheConsoles) {
  test::SetEnv("ZUV_ACP", "932");
  test::SetEnv("LANG", "zh_CN.GBK");
  EXPECT_EQ(TerminalCodePage(), test::SystemTerminalCodePage());
  EXPECT_TRUE(IsValidCodePage(TerminalCodePage()));
}

// Windows: the run time hands out the arguments in the system's ANSI code page, whatever
// ZUV_ACP makes the library's.
TEST_F(Environment, ArgumentsComeInTheSystemsAnsiCodePage) {
  test::SetEnv("ZUV_ACP", "936");
  EXPECT_EQ(ArgumentCodePage(), test::SystemAnsiCodePage());
}
#else
// Linux (host): the code pages follow the POSIX locale variables.
TEST_F(Environment, AcpFollowsZuvAcpThenTheLocaleCharacterSet) {
  struct Case {
    const char* zuv_acp;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    uint32_t want;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 1252},
      {"936", nullptr, nullptr, "en_US.UTF-8", 936},
      {"1250", "zh_CN.UTF-8", nullptr, nullptr, 1250},
      {"junk", nullptr, nullptr, "zh_CN.GBK", 936},
      {"99999", nullptr, nullptr, "zh_TW.Big5", 950},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", 65001},
      {nullptr, nullptr, nullptr, "zh_CN.gb2312", 936},
      {nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", 1252},
      {nullptr, nullptr, nullptr, "ja_JP.eucJP", 932},
      {nullptr, nullptr, nullptr, "C", 1252},
      {nullptr, nullptr, nullptr, "POSIX", 1252},
      {nullptr, nullptr, nullptr, "zh_CN", 936},
      {nullptr, nullptr, nullptr, "pl_PL", 1250},
      {nullptr, "ru_RU.UTF-8", "zh_CN.GBK", "C", 65001},
      {nullptr, nullptr, "zh_CN.GBK", "en_US.UTF-8", 936},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8@euro", 65001},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.zuv_acp) test::SetEnv("ZUV_ACP", c.zuv_acp);
    if (c.lc_all) test::SetEnv("LC_ALL", c.lc_all);
    if (c.lc_ctype) test::SetEnv("LC_CTYPE", c.lc_ctype);
    if (c.lang) test::SetEnv("LANG", c.lang);
    EXPECT_EQ(AcpFromEnvironment(), c.want)
        << (c.zuv_acp ? c.zuv_acp : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// The terminal ignores ZUV_ACP and reads UTF-8 where the locale names no character set of
// its own.
TEST_F(Environment, TerminalCodePageFollowsTheLocaleAndDefaultsToUtf8) {
  struct Case {
    const char* lc_all;
    const char* lang;
    uint32_t want;
  } cases[] = {
      {nullptr, nullptr, 65001},       {nullptr, "C", 65001},
      {nullptr, "POSIX", 65001},       {nullptr, "C.UTF-8", 65001},
      {nullptr, "zh_CN.GBK", 936},     {"zh_TW.Big5", "en_US.UTF-8", 950},
      {nullptr, "de_DE.ISO-8859-1", 1252},
  };
  for (const Case& c : cases) {
    SetUp();
    test::SetEnv("ZUV_ACP", "932");
    if (c.lc_all) test::SetEnv("LC_ALL", c.lc_all);
    if (c.lang) test::SetEnv("LANG", c.lang);
    EXPECT_EQ(TerminalCodePage(), c.want)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lang ? c.lang : "-");
    EXPECT_EQ(ArgumentCodePage(), c.want) << "arguments are terminal text";
  }
}

#endif

TEST_F(Environment, SetAcpZeroRereadsTheEnvironmentAndUnknownPagesAreRefused) {
  test::SetEnv("ZUV_ACP", "950");
  ASSERT_TRUE(SetACP(0));
  EXPECT_EQ(GetACP(), 950u);
  EXPECT_TRUE(SetACP(1251));
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_FALSE(SetACP(4242));
  EXPECT_EQ(GetACP(), 1251u);
}

TEST(CodePage, ConvertsEachWindowsCodePageBothWays) {
  struct Case {
    uint32_t cp;
    const char* bytes;
    const char16_t* wide;
  } cases[] = {
      {1252, "caf\xE9 \x80", u"caf\u00e9 \u20ac"},
      {1250, "\xB3\xF3\xBF", u"\u0142\u00f3\u017c"},
      {1251, "\xCF\xF0\xE8", u"\u041f\u0440\u0438"},
      {936,
       "\xD6\xD0\xCE\xC4"
       "a",
       u"\u4e2d\u6587a"},
      {950, "\xA4\xA4\xA4\xE5", u"\u4e2d\u6587"},
      {932, "\x93\xFA\x96\x7B", u"\u65e5\u672c"},
      {949, "\xC7\xD1", u"\ud55c"},
      {65001, "\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u4e2d\U0001F600"},
      {1252, "", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MultiByteToWide(c.cp, c.bytes), c.wide) << c.cp;
    EXPECT_EQ(WideToMultiByte(c.cp, c.wide), c.bytes) << c.cp;
  }
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarksAndBadBytesReplacement) {
  EXPECT_EQ(WideToMultiByte(1252, u"a\u4e2db"), "a?b");
  EXPECT_EQ(WideToMultiByte(936, u"\ud55c\u4e2d"), "?\xD6\xD0");
  EXPECT_EQ(WideToMultiByte(65001, std::u16string(1, u'\xD800')), "?");
  // A lead byte without its trail byte and invalid UTF-8.
  EXPECT_EQ(MultiByteToWide(936, "a\xD6"), u"a\ufffd");
  EXPECT_EQ(MultiByteToWide(65001,
                            "\xFF"
                            "a"),
            u"\ufffda");
}

TEST(CodePage, CpAcpUsesTheProcessCodePage) {
  ASSERT_TRUE(SetACP(936));
  EXPECT_EQ(MultiByteToWide(CP_ACP, "\xD6\xD0"), u"\u4e2d");
  ASSERT_TRUE(SetACP(1252));
  EXPECT_EQ(MultiByteToWide(CP_ACP, "\xD6\xD0"), u"\u00d6\u00d0");
}

TEST(CodePage, UnknownCodePageRaises) {
  EXPECT_FALSE(IsValidCodePage(4242));
  EXPECT_THROW(MultiByteToWide(4242, "\x80"), rtl::EConvertError);
  EXPECT_THROW(WideToMultiByte(4242, u"\u00e9"), rtl::EConvertError);
  EXPECT_THROW(MultiByteToWide(4242, "ascii"), rtl::EConvertError);
  EXPECT_THROW(WideToMultiByte(4242, u"ascii"), rtl::EConvertError);
}

TEST(CodePage, ConvertersAreSafeAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        if (MultiByteToWide(936, "\xD6\xD0\xCE\xC4") != u"\u4e2d\u6587") ++failures[t];
        if (WideToMultiByte(950, u"\u4e2d") != "\xA4\xA4") ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace zuv::locale

namespace zuv::locale {
namespace {

TEST(CodePage, EveryAnsiCodePageOfTheWindowsLocalesConverts) {
  // 0xC0 is a letter in each of them (À, А, Α, À, א, ؤ, Ą, À ...): it decodes to one character
  // and encodes back to the same byte.
  for (uint32_t cp : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u,
                      1256u, 1257u, 1258u, 65001u}) {
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
    if (cp == 65001 || cp == 932 || cp == 936 || cp == 949 || cp == 950) continue;
    const std::u16string w = MultiByteToWide(cp, "\xC0");
    ASSERT_EQ(w.size(), 1u) << cp;
    EXPECT_NE(w[0], u'\uFFFD') << cp;
    EXPECT_EQ(WideToMultiByte(cp, w), "\xC0") << cp;
  }
}

}  // namespace
}  // namespace zuv::locale
