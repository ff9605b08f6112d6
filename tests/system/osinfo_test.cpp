/*
 * Checks the Windows version names and comparisons, the 64-bit test and the machine queries by
 * replacing what the platform layer reports and then calling the functions. The replaced values
 * are shared by the whole process and stay until they are set again. Tests on the Version fixture
 * therefore rely on its TearDown, and the disk and scroll bar tests put the defaults back
 * themselves.
 */
#include "zuvedazaro/system/osinfo.h"

#include <gtest/gtest.h>

#include "support/env.h"
#include "zuvedazaro/platform/win/system/metrics.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace zuv::kelfunction {
namespace {

class Version : public ::testing::Test {
 protected:
  void TearDown() override {
    // An empty record and a null architecture remove the overrides; otherwise the last row of a
    // table would stay in force for later tests.
    win::SetWindowsVersion("");
    win::SetProcessorArchitecture(std::nullopt);
  }
  // A record reads platform, major.minor.build and service pack text, separated by colons, as in
  // "2:4.0.1381:Service Pack 6".
  static void Set(const char* Record) { ASSERT_TRUE(win::SetWindowsVersion(Record)) << Record; }
};

TEST_F(Version, GetOSFollowsTheTable) {
  // On platform 2 a version outside the table counts as later than Windows 8, even 2.0. Platforms
  // 0 and 1 share the other table, where an unlisted version is unknown. The letters B and A pick
  // OSR2 and SE even with blanks around them.
  struct Case {
    const char* Record;
    const char* Code;
  } cases[] = {
      {"2:3.51.1057:", "osNT3"},      {"2:4.0.1381:Service Pack 6", "osNT4"},
      {"2:5.0.2195:", "os2K"},        {"2:5.1.2600:", "osXP"},
      {"2:5.2.3790:", "osXP"},        {"2:6.0.6000:", "osVista"},
      {"2:6.1.7601:", "osWindows7"},  {"2:6.2.9200:", "osWindows8"},
      {"2:6.3.9600:", "osWindows8 Later"}, {"2:10.0.19045:", "osWindows8 Later"},
      {"2:2.0.1:", "osWindows8 Later"},
      {"1:4.0.950: B ", "os95OSR2"},  {"1:4.0.950:", "os95"},
      {"1:4.10.2222: A", "os98SE"},   {"1:4.10.1998:", "os98"},
      {"1:4.90.3000:", "osME"},       {"1:4.20.1:", "osUnknown"},
      {"1:5.0.1:", "osUnknown"},      {"0:4.0.1:", "os95"},
      {"0:3.11.1:", "osUnknown"},
  };
  for (const Case& c : cases) {
    Set(c.Record);
    EXPECT_EQ(GetOS(), c.Code) << c.Record;
  }
}

TEST_F(Version, GetWindowsVersionNamesServicePackAndBuild) {
  // Sp asks for the service pack text and Build for the build number. On Windows 98 the letter A
  // turns into "SE", and only when Sp is set. The build is cut to its low 16 bits: 131073 is 2 *
  // 65536 + 1 and shows as 1.
  struct Case {
    const char* Record;
    bool Sp, Build;
    const char* Name;
  } cases[] = {
      {"0:3.11.300:x", true, true, "Windows 3.11 Build: 300"},
      {"1:4.0.950:B", true, false, "Windows 95"},
      {"1:4.10.2222: A", true, false, "Windows 98 SE"},
      {"1:4.10.2222:A", false, false, "Windows 98"},
      {"1:4.90.3000:", false, true, "Windows Millenium Build: 3000"},
      {"1:4.20.1:", false, false, "Unknown Version"},
      {"2:4.0.1381:", false, true, "Windows NT 4.0 Build: 1381"},
      {"2:3.51.1057:", false, false, "Windows NT 3.51"},
      {"2:5.0.2195:", false, false, "Windows 2000"},
      {"2:5.1.2600:Service Pack 3", true, false, "Windows XP Service Pack 3"},
      {"2:5.1.2600:", true, false, "Windows XP"},
      {"2:6.0.6002:", false, false, "Windows Vista"},
      {"2:6.1.7601:Service Pack 1", true, true, "Windows 7 Service Pack 1 Build: 7601"},
      {"2:6.2.9200:", false, false, "Windows 8"},
      {"2:10.0.19045:", false, true, "Windows 8 Later Build: 19045"},
      {"2:10.0.131073:", false, true, "Windows 8 Later Build: 1"},
  };
  for (const Case& c : cases) {
    Set(c.Record);
    EXPECT_EQ(GetWindowsVersion(c.Sp, c.Build), c.Name) << c.Record;
  }
}

TEST_F(Version, ChecksCompareMajorThenMinor) {
  // The minor number counts only when the major numbers are equal. So 6.0 passes the XP check for
  // 5.1 although its minor number is lower, and 4.90 fails the 5.0 check although its minor number
  // is higher.
  struct Case {
    const char* Record;
    bool K2, XP, Vista;
  } cases[] = {
      {"2:4.0.1381:", false, false, false}, {"2:5.0.2195:", true, false, false},
      {"2:5.2.3790:", true, true, false},   {"2:6.0.6000:", true, true, true},
      {"1:4.90.3000:", false, false, false}, {"2:10.0.19045:", true, true, true},
  };
  for (const Case& c : cases) {
    Set(c.Record);
    EXPECT_EQ(CheckWin2K(), c.K2) << c.Record;
    EXPECT_EQ(CheckWinXP(), c.XP) << c.Record;
    EXPECT_EQ(CheckWinVista(), c.Vista) << c.Record;
  }
}

TEST_F(Version, IsWin64IsTrueForEverySixtyFourBitArchitecture) {
  struct Case {
    uint16_t Arch;
    bool Win64;
  } cases[] = {{0, false}, {5, false}, {6, true}, {7, true}, {9, true}, {12, true}, {0xFFFF, false}};
  for (const Case& c : cases) {
    win::SetProcessorArchitecture(c.Arch);
    EXPECT_EQ(IsWin64(), c.Win64) << c.Arch;
  }
  // Without the override the answer comes from the host, which is why the check below is limited
  // to x86-64 builds.
  win::SetProcessorArchitecture(std::nullopt);
#if defined(__x86_64__)
  EXPECT_TRUE(IsWin64()) << "the default on x86-64 hosts";
#endif
}

TEST(Machine, ComputerNameIsNeverEmptyForLongHostNames) {
  win::SetComputerName("a-very-long-container-host-name-1234567890.cluster.local");
  // The name is put in upper case and cut to 15 characters, the longest NetBIOS computer name.
  EXPECT_EQ(GetLocalComputerName(), "A-VERY-LONG-CON");
  win::SetComputerName("");
  // An empty name must still lead to a usable one within the same limit.
  EXPECT_FALSE(GetLocalComputerName().empty());
  EXPECT_LE(GetLocalComputerName().size(), 15u);
}

#ifndef _WIN32
// Linux (host): the identify data is the device table's stand-in for the disk; on Windows the
// disk itself answers.
TEST(Machine, IdeSerialNumberComesFromTheIdentifyData) {
  zuv::test::UnsetEnv("ZUV_DISK_SERIAL");
  win::SetDiskIdentifyData(std::nullopt);
  EXPECT_EQ(GetIdeSerialNumber(), "") << "no identify data: the open fails";
  win::SetDiskIdentifyData(win::MakeIdentifyData("  WD-WCAV12345678"));
  // The serial field is 20 bytes wide: the 17 characters given are filled up with three blanks,
  // and the leading blanks stay too.
  EXPECT_EQ(GetIdeSerialNumber(), "  WD-WCAV12345678   ") << "the firmware's blanks stay";
  auto data = win::MakeIdentifyData("ABCDEFGH");
  // The serial starts at byte 20 with the two bytes of each word swapped, so byte 25 holds the E.
  // Swapped back, the text is ABCD, a NUL, then FGH, and reading ends after ABCD.
  data[20 + 5] = 0;  // the sixth byte of the serial in its swapped place (word 2, high byte)
  win::SetDiskIdentifyData(data);
  EXPECT_EQ(GetIdeSerialNumber(), "ABCD") << "up to the first NUL";
  // The other platform family opens the SMART driver (create-new), with the same answer.
  win::SetWindowsVersion("1:4.10.2222:A");
  win::SetDiskIdentifyData(win::MakeIdentifyData("9X-DISK"));
  EXPECT_EQ(GetIdeSerialNumber(), "9X-DISK             ");
  // This test has no fixture to clean up, so it removes both overrides itself.
  win::SetWindowsVersion("");
  win::SetDiskIdentifyData(std::nullopt);
}
#endif  // _WIN32

TEST(Machine, ScrollBarSizesAreTheMetrics) {
  // Both the override and the environment variable are cleared first, so that the defaults are
  // what gets measured.
  win::SetScrollBarSize(std::nullopt);
  zuv::test::UnsetEnv("ZUV_SCROLLBARS");
#ifdef _WIN32
  // Windows: the system's metrics.
  EXPECT_EQ(SysScrollBarWidth(), win::GetSystemMetrics(win::SM_CXVSCROLL));
  EXPECT_EQ(SysScrollBarHeight(), win::GetSystemMetrics(win::SM_CYHSCROLL));
#else
  EXPECT_EQ(SysScrollBarWidth(), 17);
  EXPECT_EQ(SysScrollBarHeight(), 17);
#endif
  // Width and height differ, so mixing up the two would show.
  win::SetScrollBarSize(win::TScrollBarSize{20, 11});
  EXPECT_EQ(SysScrollBarWidth(), 20);
  EXPECT_EQ(SysScrollBarHeight(), 11);
  win::SetScrollBarSize(std::nullopt);
}

}  // namespace
}  // namespace zuv::kelfunction
