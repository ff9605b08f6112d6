// Single settings in the registry and in INI files: the stored types by variant kind, the
// readers' defaults, key and value tests, deletion, and the INI rules the functions rely on.
#include "zuvedazaro/system/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/hostfiles.h"
#include "support/hostsystem.h"
#include "support/locale.h"
#include "support/registry_sandbox.h"
#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::kelfunction {
namespace {

using namespace zuv::win;
using rtl::Variant;
namespace fs = std::filesystem;

#ifdef _WIN32
// Every test starts from an empty registry sandbox.
class RegistrySettings : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetRegistrySandbox(); }
};
#else
class RegistrySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    static int count = 0;
    dir_ = test::Sandbox::Root() / ("settings-" + std::to_string(++count));
    SetRegistrySettings({dir_.string(), {}, {}});
  }
  void TearDown() override { ReloadRegistrySettings(); }
  fs::path dir_;
};
#endif

}  // namespace
}  // namespace zuv::kelfunction
namespace zuv::test {
// A file name no other test process uses (Windows shares one Windows folder between them):
// Base, the process id and ".ini"; plain "Base.ini" on Linux, where each test has its own drive.
inline std::string UniqueIniName(const char* Base) {
#ifdef _WIN32
  return std::string(Base) + "-" + std::to_string(win::GetCurrentProcessId()) + ".ini";
#else
  return std::string(Base) + ".ini";
#endif
}
}  // namespace zuv::test
namespace zuv::kelfunction {
namespace {

std::vector<std::string> Lines(rtl::TStrings& S) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < S.Count(); ++i) out.push_back(S.Strings(i));
  return out;
}

TEST_F(RegistrySettings, TheWriterPicksTheTypeAndOnlyTheMatchingReaderAnswers) {
  const HKEY cu = HKEY_CURRENT_USER;
  ASSERT_TRUE(WriteReg(cu, "App", "flag", Variant(true)));
  ASSERT_TRUE(WriteReg(cu, "App", "n", Variant(int64_t{-42})));
  ASSERT_TRUE(WriteReg(cu, "App", "f", Variant(1.5)));
  ASSERT_TRUE(WriteReg(cu, "App", "s", Variant("123")));
  ASSERT_TRUE(WriteReg(cu, "App", "empty", Variant()));
  EXPECT_TRUE(ReadRegBoolean(cu, "App", "flag"));
  EXPECT_EQ(ReadRegString(cu, "App", "flag"), "");
  EXPECT_EQ(ReadRegInteger(cu, "App", "n"), -42);
  EXPECT_DOUBLE_EQ(ReadRegFloat(cu, "App", "f"), 1.5);
  EXPECT_EQ(ReadRegInteger(cu, "App", "f"), 0);
  EXPECT_EQ(ReadRegString(cu, "App", "s"), "123");
  EXPECT_EQ(ReadRegInteger(cu, "App", "s"), 0);
  EXPECT_DOUBLE_EQ(ReadRegFloat(cu, "App", "s"), 0.0);
  EXPECT_EQ(ReadRegString(cu, "App", "empty"), "");
  EXPECT_TRUE(IsValueExists(cu, "App", "empty"));
  // Missing keys and values give the defaults.
  EXPECT_EQ(ReadRegString(cu, "Nope", "s"), "");
  EXPECT_EQ(ReadRegInteger(cu, "App", "none"), 0);
  EXPECT_FALSE(ReadRegBoolean(cu, "Nope", "flag"));
  // The float is the little-endian IEEE double.
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyExA(cu, "App", 0, KEY_READ, &k), ERROR_SUCCESS);
  uint8_t data[16];
  DWORD size = sizeof data, type = 0;
  ASSERT_EQ(RegQueryValueExA(k, "f", nullptr, &type, data, &size), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size),
            std::string("\0\0\0\0\0\0\xf8\x3f", 8));
}

TEST_F(RegistrySettings, AnOrdinalOutsideTheDwordRangeIsRefusedAndNothingIsWritten) {
  const HKEY cu = HKEY_CURRENT_USER;
  struct Case {
    const char* What;
    Variant Value;
    bool Written;
  };
  const Case cases[] = {
      {"int64 beyond 2^31", Variant(int64_t{5000000000}), false},
      {"int64 below -2^31", Variant(int64_t{-2147483649LL}), false},
      {"long word 0xFFFFFFFF", Variant(uint32_t{0xFFFFFFFFu}), false},
      {"int64 at the top", Variant(int64_t{2147483647}), true},
      {"long word that fits", Variant(uint32_t{7}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteReg(cu, "Range", c.What, c.Value), c.Written) << c.What;
    EXPECT_EQ(IsValueExists(cu, "Range", c.What), c.Written) << c.What;
  }
}

TEST_F(RegistrySettings, DeletingAKeyTakesItsSubtreeButAnEmptyPathDeletesNothing) {
  const HKEY cu = HKEY_CURRENT_USER;
  ASSERT_TRUE(WriteReg(cu, "A_B\\Deep", "v", Variant(1)));
  ASSERT_TRUE(WriteReg(cu, "AxB", "v", Variant(2)));
  ASSERT_TRUE(WriteReg(cu, "A%", "v", Variant(3)));
  for (const char* root : {"", "\\", "\\\\"}) {
    EXPECT_FALSE(DeleteRegKey(cu, root)) << "'" << root << "'";
  }
  EXPECT_EQ(ReadRegInteger(cu, "A_B\\Deep", "v"), 1);  // the hive is whole
  EXPECT_TRUE(DeleteRegKey(cu, "A_B"));
  EXPECT_FALSE(IsKeyExists(cu, "A_B"));
  EXPECT_EQ(ReadRegInteger(cu, "AxB", "v"), 2);  // "_" is no wildcard
  EXPECT_EQ(ReadRegInteger(cu, "A%", "v"), 3);
  EXPECT_TRUE(DeleteRegKey(cu, "Missing\\Key"));  // nothing to do
}

TEST_F(RegistrySettings, DeletingAValueCreatesAMissingKeyAndListingClearsTheList) {
  const HKEY cu = HKEY_CURRENT_USER;
  EXPECT_FALSE(DeleteRegName(cu, "Fresh\\Key", "v"));
  EXPECT_TRUE(IsKeyExists(cu, "Fresh\\Key"));  // left created and empty
  rtl::TStringList names;
  names.Add("stale");
  ReadRegNames(cu, "Missing", &names);
  EXPECT_EQ(names.Count(), 0);
  ASSERT_TRUE(WriteReg(cu, "Fresh\\Key", "b", Variant(1)));
  ASSERT_TRUE(WriteReg(cu, "Fresh\\Key", "a", Variant(2)));
  ASSERT_TRUE(WriteReg(cu, "Fresh\\Key", "", Variant("default")));
  ReadRegNames(cu, "Fresh\\Key", &names);
  if (test::UnderWine()) {
    // Wine 8.0 keeps a key's values sorted by name and enumerates them so.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"", "a", "b"}));
  } else {
    // Linux and Windows: in the order they were made.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"b", "a", ""}));
  }
  EXPECT_TRUE(DeleteRegName(cu, "Fresh\\Key", "B"));
  EXPECT_FALSE(IsValueExists(cu, "Fresh\\Key", "b"));
  // A name that reads as SQL is only a name.
  const std::string evil = "'); DROP TABLE vals; --";
  ASSERT_TRUE(WriteReg(cu, evil, evil, Variant(evil)));
  EXPECT_EQ(ReadRegString(cu, evil, evil), evil);
  EXPECT_EQ(ReadRegInteger(cu, "Fresh\\Key", "a"), 2);
}

#ifndef _WIN32
// Linux (host): the Linux store's machine hive made read-only by its setting (ZUV_ADMIN).
TEST_F(RegistrySettings, WithoutAdministrativeRightsAReadableMachineValueDoesNotExist) {
  const HKEY lm = HKEY_LOCAL_MACHINE;
  ASSERT_TRUE(WriteReg(lm, "Software\\Vendor", "v", Variant("x")));
  EXPECT_TRUE(IsValueExists(lm, "Software\\Vendor", "v"));
  SetRegistrySettings({dir_.string(), {}, false});
  EXPECT_TRUE(IsKeyExists(lm, "Software\\Vendor"));
  EXPECT_EQ(ReadRegString(lm, "Software\\Vendor", "v"), "x");
  EXPECT_FALSE(IsValueExists(lm, "Software\\Vendor", "v"));  // the full-access open fails
  EXPECT_FALSE(WriteReg(lm, "Software\\Vendor", "w", Variant(1)));
  EXPECT_FALSE(DeleteRegName(lm, "Software\\Vendor", "v"));
  EXPECT_FALSE(DeleteRegKey(lm, "Software\\Vendor"));
  SetRegistrySettings({dir_.string(), {}, {}});
  EXPECT_EQ(ReadRegString(lm, "Software\\Vendor", "v"), "x");
}
#endif  // _WIN32

// ---------------------------------------------------------------------------------------
// INI files

class IniSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_.Host("windows"));
    fs::create_directories(drive_.Host("work"));
  }
  test::TempDrive drive_;
};

TEST_F(IniSettings, ABareNameReadsBackFromTheWindowsFolderWhateverTheCurrentFolder) {
  // The Windows folder: C:\\windows of the drive on Linux; on Windows the system's own (the
  // test prefix's under Wine), so the names there are this process's and are removed after.
  char windows[win::MAX_PATH];
  const uint32_t n = win::GetWindowsDirectoryA(windows, sizeof windows);
  ASSERT_GT(n, 0u);
  const std::string a = test::UniqueIniName("a"), b = test::UniqueIniName("b");
#ifdef _WIN32
  const fs::path host = fs::path(std::string(windows, n));
#else
  ASSERT_EQ(std::string(windows, n), drive_.Name("windows"));
  const fs::path host = drive_.Host("windows");
#endif
  const test::RemovedAtEnd removeA(host / a);
  ASSERT_TRUE(WriteINI(a, "S", "k", Variant("from windows")));
  EXPECT_TRUE(fs::exists(host / a));
  // Another current folder, holding an a.ini of its own.
  drive_.Put("work/" + a, "[S]\r\nk=local\r\n[Local]\r\nx=1\r\n");
  ASSERT_TRUE(SetCurrentDirectoryA(drive_.Name("work").c_str()));
  EXPECT_EQ(ReadINIString(a, "S", "k", "dflt"), "from windows");
  EXPECT_TRUE(IsSectionExists(a, "S"));
  EXPECT_FALSE(IsSectionExists(a, "Local"));
  EXPECT_EQ(ReadINIString(".\\" + a, "S", "k", "dflt"), "local");  // a path is a path
  EXPECT_TRUE(IsSectionExists(".\\" + a, "Local"));
  // A missing file gives the default and is not made.
  EXPECT_EQ(ReadINIString(b, "S", "k", "dflt"), "dflt");
  EXPECT_EQ(ReadINIInteger(b, "S", "k", 4), 4);
  EXPECT_FALSE(ReadINIBoolean(b, "S", "k", false));
  EXPECT_DOUBLE_EQ(ReadINIFloat(b, "S", "k", 2.5), 2.5);
  EXPECT_FALSE(IsSectionExists(b, "S"));
  EXPECT_FALSE(fs::exists(host / b));
}

TEST_F(IniSettings, TheWriterKeepsEveryOrdinalExactlyAndReadersTakeTheirKinds) {
  test::ScopedLocale english(0, 1033);
  const std::string name = drive_.Name("v.ini");
  const char* f = name.c_str();
  struct Case {
    const char* Key;
    Variant Value;
    const char* Text;
  };
  const Case cases[] = {
      {"i64", Variant(int64_t{5000000000}), "5000000000"},
      {"u32", Variant(uint32_t{4294967295u}), "4294967295"},
      {"neg", Variant(int16_t{-3}), "-3"},
      {"bool", Variant(true), "-1"},
      {"float", Variant(0.5), "0.5"},
      {"text", Variant("v 1"), "v 1"},
      {"empty", Variant(), ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteINI(f, "S", c.Key, c.Value)) << c.Key;
    EXPECT_EQ(ReadINIString(f, "S", c.Key, "<none>"), c.Text) << c.Key;
  }
  EXPECT_TRUE(ReadINIBoolean(f, "S", "bool", false));
  EXPECT_EQ(ReadINIInteger(f, "S", "neg", 0), -3);
  EXPECT_EQ(ReadINIInteger(f, "S", "i64", 9), 9);  // beyond the 32-bit reader
  EXPECT_DOUBLE_EQ(ReadINIFloat(f, "S", "float", 0), 0.5);
  EXPECT_DOUBLE_EQ(ReadINIFloat(f, "S", "empty", 8), 8);
  ASSERT_TRUE(WriteINI(f, "S", "odd", Variant("12abc")));
  EXPECT_EQ(ReadINIInteger(f, "S", "odd", 5), 5);
  EXPECT_TRUE(ReadINIBoolean(f, "S", "odd", true));
}

TEST_F(IniSettings, AValueThatWouldAddLinesRaisesAndLeavesTheFileAsItWas) {
  const std::string name = drive_.Name("v.ini");
  const char* f = name.c_str();
  ASSERT_TRUE(WriteINI(f, "S", "k", Variant(1)));
  const std::string before = drive_.Get("v.ini");
  EXPECT_THROW(WriteINI(f, "S", "k", Variant("x\r\n[Other]\r\nk=v")), rtl::EIniFileException);
  EXPECT_THROW(WriteINI(f, "S]", "k", Variant(1)), rtl::EIniFileException);
  EXPECT_THROW(WriteINI(f, "S", "k=v", Variant(1)), rtl::EIniFileException);
  EXPECT_THROW(WriteINI(drive_.Name("missing\\v.ini"), "S", "k", Variant(1)),
               rtl::EIniFileException);
  EXPECT_EQ(drive_.Get("v.ini"), before);
  EXPECT_FALSE(IsSectionExists(f, "Other"));
}

}  // namespace
}  // namespace zuv::kelfunction
