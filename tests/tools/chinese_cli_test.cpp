// The Chinese text and version sub-commands as a user meets them: text from the arguments or
// standard input, in the terminal's encoding, whatever the library's code page. On Linux the
// terminal's encoding comes from LANG; on Windows the arguments come in the system's ANSI code
// page and the output goes in the console's (1252 and an OEM page in a fresh Wine prefix), which
// hold no Chinese, so there the Chinese texts are Linux tests and the rest runs on both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/env.h"
#include "tools/cli.h"
#ifdef _WIN32
#include "support/systemcodepages.h"
#include "zuvedazaro/platform/locale/codepage.h"
#endif

namespace {

using zuv::test::RunCli;

// The terminal's locale for the program, and no code page of the library's own.
class ChineseCli : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LC_ALL", "LC_CTYPE", "ZUV_ACP", "ZUV_LOCALE"}) zuv::test::UnsetEnv(v);
    Terminal("C.UTF-8");
  }
  void TearDown() override {
    for (const char* v : {"LANG", "ZUV_ACP", "ZUV_LOCALE"}) zuv::test::UnsetEnv(v);
  }
  static void Terminal(const char* Lang) { zuv::test::SetEnv("LANG", Lang); }
  static std::string Quoted(const std::string& S) { return "'" + S + "'"; }

  // Runs one command and expects it to succeed with one line of output.
  static std::string Line(const std::string& Args, const std::string& Input = {}) {
    const auto r = RunCli(Args, Input);
    EXPECT_EQ(r.code, 0) << Args << ": " << r.err;
    EXPECT_TRUE(r.err.empty()) << Args << ": " << r.err;
    EXPECT_TRUE(r.out.ends_with("\n")) << Args << ": " << r.out;
    return r.out.substr(0, r.out.find('\n'));
  }
};

// 中华人 (Z H R) with a full-width comma, and simplified/traditional pairs in UTF-8, GBK, Big5.
const std::string kWordUtf8 = "\xE4\xB8\xAD\xE5\x8D\x8E\xE4\xBA\xBA";
const std::string kCommaUtf8 = "\xEF\xBC\x8C";
const std::string kSimplifiedUtf8 = "\xE7\x94\xB5\xE8\x84\x91\xE8\xBD\xAF\xE4\xBB\xB6";  // 电脑软件
const std::string kTraditionalUtf8 = "\xE9\x9B\xBB\xE8\x85\xA6\xE8\xBB\x9F\xE4\xBB\xB6";
const std::string kSimplifiedGbk = "\xB5\xE7\xC4\xD4\xC8\xED\xBC\xFE";
const std::string kTraditionalGbk = "\xEB\x8A\xC4\x58\xDC\x9B\xBC\xFE";
const std::string kTraditionalBig5 = "\xB9\x71\xB8\xA3";  // 電腦

TEST_F(ChineseCli, PinyinFromArgumentsAndStandardInput) {
  EXPECT_EQ(Line("pinyin -", "a\r\n"), "a");
  EXPECT_EQ(Line("pinyin ''"), "");
  EXPECT_EQ(Line("pinyin 'abc Go'"), "abc Go");
#ifndef _WIN32
  // Linux only: Chinese arguments and input (the Windows code pages here hold none).
  EXPECT_EQ(Line("pinyin " + Quoted(kWordUtf8 + kCommaUtf8 + "abc")), "ZHRabc");
  EXPECT_EQ(Line("pinyin -", kWordUtf8 + " Go\n"), "ZHR Go");
  // 電 is outside GB2312's first level (GBK 0xEB8A): no initial. 腦 is GBK 0xC458, which
  // falls inside the numeric range of M even though it is no level-1 character.
  EXPECT_EQ(Line("pinyin " + Quoted(kTraditionalUtf8.substr(0, 3) + "x")), "x");
  EXPECT_EQ(Line("pinyin " + Quoted(kTraditionalUtf8.substr(3, 3))), "M");
#endif
}

#ifndef _WIN32
// Linux only: the terminal's encoding set through LANG.
TEST_F(ChineseCli, PinyinReadsTheTerminalsEncodingWhateverTheCodePage) {
  setenv("ZUV_ACP", "1252", 1);
  EXPECT_EQ(Line("pinyin " + Quoted(kWordUtf8)), "ZHR");
  Terminal("zh_CN.GBK");
  EXPECT_EQ(Line("pinyin " + Quoted("\xD6\xD0\xBB\xAA\xC8\xCB")), "ZHR");
  setenv("ZUV_ACP", "65001", 1);
  EXPECT_EQ(Line("pinyin -", "\xD6\xD0\xBB\xAA\xC8\xCB"), "ZHR");
}

TEST_F(ChineseCli, SimplifiedAndTraditionalInUtf8AndGbk) {
  struct Case {
    const char* lang;
    std::string simplified, traditional;
  } cases[] = {
      {"C.UTF-8", kSimplifiedUtf8, kTraditionalUtf8},
      {"en_US.UTF-8", kSimplifiedUtf8, kTraditionalUtf8},
      {"zh_TW.UTF-8", kSimplifiedUtf8, kTraditionalUtf8},
      {"zh_CN.GBK", kSimplifiedGbk, kTraditionalGbk},
  };
  for (const Case& c : cases) {
    Terminal(c.lang);
    EXPECT_EQ(Line("s2t " + Quoted(c.simplified + " ok")), c.traditional + " ok") << c.lang;
    EXPECT_EQ(Line("t2s " + Quoted(c.traditional)), c.simplified) << c.lang;
    EXPECT_EQ(Line("t2s -", c.traditional + "\n"), c.simplified) << c.lang;
    EXPECT_EQ(Line("s2t " + Quoted(c.traditional)), c.traditional) << c.lang;
  }
  // A Big5 terminal cannot show the simplified forms.
  Terminal("zh_TW.Big5");
  EXPECT_EQ(Line("t2s " + Quoted(kTraditionalBig5)), "??");
  EXPECT_EQ(Line("s2t " + Quoted(kTraditionalBig5)), kTraditionalBig5);
}
#endif

TEST_F(ChineseCli, SimilarityWithSixDecimals) {
  EXPECT_EQ(Line("similarity ab ba"), "0.500000");
  EXPECT_EQ(Line("similarity abc abc"), "1.000000");
  EXPECT_EQ(Line("similarity abc xyz"), "0.000000");
  EXPECT_EQ(Line("similarity abcd acbd"), "0.750000");
  EXPECT_EQ(Line("similarity ' ' ''"), "1.000000");
  EXPECT_EQ(Line("similarity abc ''"), "0.000000");
  EXPECT_EQ(Line("similarity - abc", "abc\n"), "1.000000");
  EXPECT_EQ(Line("similarity abc -", "ab"), "0.800000");
#ifndef _WIN32
  // Linux only: Chinese arguments, and a GBK terminal set through LANG.
  // Characters, not bytes: 电脑软件 / 電腦軟件 share one character of four.
  EXPECT_EQ(Line("similarity " + Quoted(kSimplifiedUtf8) + " " + Quoted(kTraditionalUtf8)),
            "0.250000");
  Terminal("zh_CN.GBK");
  EXPECT_EQ(Line("similarity " + Quoted(kSimplifiedGbk) + " " + Quoted(kTraditionalGbk)),
            "0.250000");
#endif
}

TEST_F(ChineseCli, CompareVersionPrintsMinusOneZeroOrOne) {
  struct Case {
    const char* a;
    const char* b;
    const char* want;
  } cases[] = {
      {"1.2", "1.2.0.0", "0"},         {"1.10", "1.9", "1"}, {"2", "10", "-1"},
      {"1.2.3.4.9", "1.2.3.4.1", "0"}, {"x", "0", "0"},      {"''", "0.0.1", "-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line(std::string("compare-version ") + c.a + " " + c.b), c.want) << c.a << " " << c.b;
  }
  EXPECT_EQ(Line("compare-version - 1.9", "1.10\n"), "1");
}

TEST_F(ChineseCli, UsageErrorsExitTwoWithOneLine) {
  for (const char* args :
       {"pinyin", "pinyin a b", "s2t", "t2s a b", "similarity a", "similarity - -",
        "similarity a b c", "compare-version 1", "compare-version - -"}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    ASSERT_FALSE(r.err.empty()) << args;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
  }
  const auto help = RunCli("--help");
  for (const char* name : {"pinyin", "s2t", "t2s", "similarity", "compare-version"}) {
    EXPECT_NE(help.out.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
}

TEST_F(ChineseCli, TheTourShowsTheChineseSection) {
  // The whole tour's exit code belongs to the tour test; this one reads its own section.
  const auto r = RunCli(std::string("tour ") + ZUV_SAMPLES_DIR);
  const size_t at = r.out.find("Chinese text and conversions");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(r.out.find("both match the sample's other line: yes", at), std::string::npos);
#ifndef _WIN32
  EXPECT_NE(r.out.find("s2t: \xE7\xB0\xA1\xE9\xAB\x94", at), std::string::npos);  // 簡體
#else
  // Windows: the tour prints in the console's code page, "??" where it holds no Chinese.
  const std::string shown =
      zuv::locale::WideToMultiByte(zuv::test::SystemTerminalCodePage(), u"\u7C21\u9AD4");
  EXPECT_NE(r.out.find("s2t: " + shown, at), std::string::npos) << r.out.substr(at, 2000);
#endif
  EXPECT_NE(r.out.find("compare-version 1.2.10.3 1.2.9.7: 1", at), std::string::npos);
}

}  // namespace
