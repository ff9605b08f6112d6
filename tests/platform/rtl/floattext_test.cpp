/*
 * Checks the conversions between floating-point values and text in both directions. Tables of
 * values cover the written formats and the accepted input, and a random round trip then joins the
 * two directions. Separators come from a TFormatSettings given to the call or, without one, from
 * the process-wide settings, and never from the C locale. Tests that change process-wide state put
 * it back by hand, as later tests in the same process would see it.
 */
#include "zuvedazaro/platform/rtl/floattext.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/env.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

#ifndef _WIN32
// POSIX leaves this declaration to the program. It stands outside the namespaces, since inside
// zuv::rtl it would name a different variable.
extern char** environ;
#endif

namespace zuv::rtl {
namespace {

TEST(FloatToStr, EdgeValues) {
  struct Case {
    Extended value;
    const char* want;
  } cases[] = {
      {0.0L, "0"},
      {-0.0L, "0"},
      {0.1, "0.1"},
      {1.0L, "1"},
      {-2.5L, "-2.5"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456789012345.0L, "123456789012345"},
      {999999999999999.0L, "999999999999999"},
      {999999999999999.9L, "1E15"},
      {1e15L, "1E15"},
      {-1.25e20L, "-1.25E20"},
      {0.00001L, "0.00001"},
      {0.000012345L, "0.000012345"},
      {1e-6L, "1E-6"},
      {1.5e-7L, "1.5E-7"},
      {1e300, "1E300"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::numeric_limits<Extended>::max(), "1.18973149535723E4932"},
      {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
      {std::numeric_limits<Extended>::infinity(), "INF"},
      {-std::numeric_limits<Extended>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.want) << c.want;
}

TEST(FloatToStr, UsesTheDecimalSeparator) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(-1.5L, fs), "-1,5");
  // The separator applies to the mantissa of the exponent form too.
  EXPECT_EQ(FloatToStr(1.5e-7L, fs), "1,5E-7");
}

// precision counts significant digits. digits counts decimals for ffFixed, ffNumber and
// ffCurrency, but the least number of exponent digits for ffGeneral and ffExponent. With precision
// 3, 1234.5678 has too many integer digits for plain form and gives "1.23E3", or "1.23E03" with
// digits 2. 1e20 exceeds 15 digits and falls back to exponent form even for ffFixed, with at most
// 4 exponent digits. Decimals stop at 18 although 30 are asked for. A negative value that rounds
// to zero loses its sign, so -0.001 takes the positive currency layout.
TEST(FloatToStrF, Formats) {
  struct Case {
    Extended value;
    TFloatFormat format;
    int32_t precision, digits;
    const char* want;
  } cases[] = {
      {1234.5678L, ffGeneral, 6, 0, "1234.57"},
      {1234.5678L, ffGeneral, 3, 0, "1.23E3"},
      {1234.5678L, ffGeneral, 3, 2, "1.23E03"},
      {2.5L, ffGeneral, 1, 0, "3"},  // halves round away from zero in every format
      {-0.125L, ffExponent, 2, 1, "-1.3E-1"},
      {1.23456L, ffFixed, 3, 4, "1.2300"},  // the precision cuts before the decimals do
      {0.4449L, ffFixed, 3, 2, "0.44"},     // rounded once, not 0.445 then 0.45
      {1e20L, ffFixed, 15, 9, "1E0020"},
      {1234.5678L, ffExponent, 4, 2, "1.235E+03"},
      {-0.00012L, ffExponent, 3, 0, "-1.20E-4"},
      {0.0L, ffExponent, 3, 3, "0.00E+000"},
      {5.0L, ffExponent, 1, 1, "5E+0"},
      {1234.5678L, ffFixed, 15, 2, "1234.57"},
      {-0.004L, ffFixed, 15, 2, "0.00"},
      {0.5L, ffFixed, 15, 0, "1"},
      {9.995L, ffFixed, 15, 2, "10.00"},
      {0.05L, ffFixed, 15, 1, "0.1"},
      {0.04L, ffFixed, 15, 0, "0"},
      {1e20L, ffFixed, 15, 2, "1E20"},
      {1.0L, ffFixed, 15, 30, "1.000000000000000000"},
      {1234567.0L, ffNumber, 15, 1, "1,234,567.0"},
      {-123456.0L, ffNumber, 15, 0, "-123,456"},
      {100.0L, ffNumber, 15, 0, "100"},
      {1234.5L, ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5L, ffCurrency, 15, 2, "($1,234.50)"},
      {-0.001L, ffCurrency, 15, 2, "$0.00"},
      {std::numeric_limits<Extended>::quiet_NaN(), ffFixed, 15, 2, "NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.want) << c.want;
  }
}

// The index in each table is the format number, so the order of the entries must not change. X
// stands for the currency symbol.
TEST(FloatToStrF, EveryNegativeCurrencyLayout) {
  const char* want[] = {"(X1.0)", "-X1.0",  "X-1.0",   "X1.0-",  "(1.0X)", "-1.0X",
                        "1.0-X",  "1.0X-",  "-1.0 X",  "-X 1.0", "1.0 X-", "X 1.0-",
                        "X -1.0", "1.0- X", "(X 1.0)", "(1.0 X)"};
  TFormatSettings fs;
  fs.CurrencyString.assign(1, 'X');  // GCC 12 at -O3 warns falsely when a 1-byte literal is assigned
  for (uint8_t i = 0; i < 16; ++i) {
    fs.NegCurrFormat = i;
    EXPECT_EQ(FloatToStrF(-1.0L, ffCurrency, 15, 1, fs), want[i]) << int(i);
  }
  const char* pos[] = {"X1.0", "1.0X", "X 1.0", "1.0 X"};
  for (uint8_t i = 0; i < 4; ++i) {
    fs.CurrencyFormat = i;
    EXPECT_EQ(FloatToStrF(1.0L, ffCurrency, 15, 1, fs), pos[i]) << int(i);
  }
  // 4 and 16 are one past the last valid layouts; both fall back to layout 0.
  fs.CurrencyFormat = 4;
  fs.NegCurrFormat = 16;
  EXPECT_EQ(FloatToStrF(1.0L, ffCurrency, 15, 1, fs), "X1.0");
  EXPECT_EQ(FloatToStrF(-1.0L, ffCurrency, 15, 1, fs), "(X1.0)");
}

TEST(TryStrToFloat, AcceptsOnlyPlainNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},      {"  -2.25  ", true, -2.25},
      {"+3", true, 3},         {".5", true, 0.5},
      {"5.", true, 5},         {"1e3", true, 1000},
      {"1.5E-2", true, 0.015}, {"-1E+2", true, -100},
      {"0", true, 0},          {"1e-400", true, 0},
      {"", false, 0},          {"   ", false, 0},
      {".", false, 0},         {"-", false, 0},
      {"1.2.3", false, 0},     {"1,5", false, 0},
      {"1,000", false, 0},     {"1e", false, 0},
      {"1e+", false, 0},       {"e5", false, 0},
      {"0x10", false, 0},      {"$10", false, 0},
      {"inf", false, 0},       {"nan", false, 0},
      {"1 2", false, 0},       {"1e400", false, 0},
      {"\t1", false, 0},       {"1.5x", false, 0},
      {"--1", false, 0},
  };
  for (const auto& c : cases) {
    // -77 is a marker: a failed conversion must leave the variable untouched.
    double d = -77;
    EXPECT_EQ(TryStrToFloat(c.text, d), c.ok) << c.text;
    EXPECT_EQ(d, c.ok ? c.value : -77) << c.text;
  }
  // 1e400 is beyond double, whose maximum is about 1.8e308, and was refused in the table, but it
  // fits Extended. 1e5000 exceeds that too, with its maximum near 1.19e4932. Too small is no
  // error: 1e-400 gives 0.
  Extended e = 0;
  EXPECT_TRUE(TryStrToFloat("1e400", e));  // in range of Extended
  EXPECT_FALSE(TryStrToFloat("1e5000", e));
}

TEST(TryStrToFloat, CommaDecimalSeparator) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  double d = 0;
  EXPECT_TRUE(TryStrToFloat("1,5", d, fs));
  EXPECT_EQ(d, 1.5);
  // Outer spaces are skipped, and -0.25 times 10 gives -2.5.
  EXPECT_TRUE(TryStrToFloat(" -0,25e1 ", d, fs));
  EXPECT_EQ(d, -2.5);
  EXPECT_FALSE(TryStrToFloat("1.5", d, fs));
  EXPECT_FALSE(TryStrToFloat("1,5,0", d, fs));
  EXPECT_EQ(StrToFloatDef("1.5", 9, fs), 9);
  EXPECT_EQ(StrToFloat("3,75", fs), 3.75L);

  // The settings are process-wide, so they are saved and restored. The checks in between are
  // EXPECTs, which do not leave the test, so the restore is reached even when one fails.
  const TFormatSettings saved = FormatSettings();
  SetFormatSettings(fs);
  EXPECT_EQ(StrToFloatDef("2,5", 0), 2.5L);
  EXPECT_EQ(StrToFloatDef("2.5", 0), 0);
  SetFormatSettings(saved);
  EXPECT_EQ(StrToFloatDef("2.5", 0), 2.5L);
}

#ifdef _WIN32
// Switches LC_NUMERIC to German (Windows' name of the locale), whose decimal separator is ",".
bool UseCommaDecimalLocale() {
  // setlocale returns null for an unknown locale and then changes nothing. The separator is
  // checked as well, since the name alone does not prove that it is a comma.
  if (setlocale(LC_NUMERIC, "German_Germany.1252") == nullptr) return false;
  return std::strcmp(localeconv()->decimal_point, ",") == 0;
}
#else
// Switches LC_NUMERIC to de_DE.UTF-8, whose decimal separator is ",". scripts/deps.sh
// generates it; where it is missing but the locale sources are there, it is compiled into the
// test's temporary folder and found through LOCPATH.
bool UseCommaDecimalLocale() {
  // The compile step runs only if the locale cannot be set as the system stands.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/locales";
    const std::string target = folder + "/de_DE.UTF-8";
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = {"localedef", "-i", "de_DE", "-c", "-f", "UTF-8", target};
    // posix_spawnp wants pointers to writable characters and a null at the end. They point into
    // args, which must stay unchanged and alive until the call.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Sends the child's standard output and error to /dev/null, so that localedef's messages do
    // not mix with the test output.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, "localedef", &quiet, nullptr, argv.data(), environ) == 0) {
      // Waiting matters: without it the setlocale below could look for the locale before localedef
      // has finished writing it.
      waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&quiet);
    // Has to come before the second setlocale, which uses LOCPATH to find the folder. The variable
    // stays set for the rest of the process.
    zuv::test::SetEnv("LOCPATH", folder);
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) return false;
  }
  return std::strcmp(localeconv()->decimal_point, ",") == 0;
}
#endif

TEST(TryStrToFloat, IgnoresTheProcessLocale) {
  // A C locale with "," as its separator must not change what is read or written.
  ASSERT_TRUE(UseCommaDecimalLocale())
      << "needs the de_DE.UTF-8 locale or the locale sources (scripts/deps.sh installs them)";
  double d = 0;
  EXPECT_TRUE(TryStrToFloat("1.5", d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(TryStrToFloat("1,5", d));
  EXPECT_EQ(FloatToStr(1.5L), "1.5");
  EXPECT_EQ(FloatToStrF(-1234.5L, ffFixed, 15, 2), "-1234.50");
  // Back to "C", the locale a C program starts in, so that later tests do not run with the comma.
  setlocale(LC_NUMERIC, "C");
}

TEST(StrToFloat, RaisesWithTheText) {
  try {
    StrToFloat("12abc");
    // ADD_FAILURE records the failure without leaving the test, so the StrToFloatDef check at the
    // end still runs.
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12abc' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef("x", -1.5L), -1.5L);
}

TEST(FloatText, RoundTripsThroughText) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 50000; ++i) {
    uint64_t bits = rng();
    double d;
    // Random bit patterns reach the whole range of exponents, subnormals included. Those that are
    // infinite or NaN are skipped, as NaN would not even compare equal to itself.
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    double back = 0;
    // 17 significant digits are enough to tell any two doubles apart, so the result must match
    // exactly.
    ASSERT_TRUE(TryStrToFloat(FloatToStrF(d, ffGeneral, 17, 0), back)) << d;
    EXPECT_EQ(back, d);
    // Dividing by 3 in Extended fills the mantissa bits beyond those of a double, so the wider
    // type is really put to use.
    Extended e = static_cast<Extended>(d) / 3;
    Extended eback = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStrF(e, ffGeneral, 18, 0), eback));
    // 18 significant digits are one short of exact for 64-bit mantissas: allow 1 ulp or so.
    if (e != 0) {
      // Rounding to 18 significant digits moves a value by at most 5e-18 of itself, which is half
      // the bound. Zero is left out, as the division would fail to give a number.
      EXPECT_LE(std::fabs(eback - e) / std::fabs(e), 1e-17L) << d;
    }
  }
}

}  // namespace
}  // namespace zuv::rtl
