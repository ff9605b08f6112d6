/*
 * Checks what a program is told about its system: version, processor, computer name, metrics,
 * language, disk identify data and the record of parameter calls. A value set by a call wins; an
 * empty string, nullopt or 0, depending on the setter, withdraws it, and the answer comes from the
 * environment or the host again. The settings are process-wide, so the tests withdraw theirs
 * before they end. On Linux the environment is changed first and the withdrawing call made after
 * it, while the screen size is read without such a call.
 */
#include "zuvedazaro/platform/win/system/sysinfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#ifndef _WIN32
#include "support/hostprogram.h"
#endif
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/metrics.h"
#include "zuvedazaro/platform/win/system/parameters.h"
#include "support/hostsystem.h"
#ifdef _WIN32
#include "support/registry_sandbox.h"
#endif

namespace zuv::win {
namespace {

// A record is platform:major.minor.build:text. The platform is 1 or 2, the three numbers are
// required and must fit their fields, and the text may be missing or contain colons itself.
TEST(WindowsVersion, RecordsParseAndMalformedOnesAreRefused) {
  struct Case {
    const char* Text;
    bool Ok;
    TWindowsVersion Want;
  } cases[] = {
      {"2:6.1.7601:Service Pack 1", true, {2, 6, 1, 7601, "Service Pack 1"}},
      {"1:4.10.2222:A", true, {1, 4, 10, 2222, "A"}},
      {"2:10.0.19045:", true, {2, 10, 0, 19045, ""}},
      {"2:5.1.2600", true, {2, 5, 1, 2600, ""}},
      {"2:5.1.2600:a:b", true, {2, 5, 1, 2600, "a:b"}},
      {"3:5.1.2600", false, {}},
      {"2:5.1", false, {}},
      {"2:5.1.x", false, {}},
      {"2:-5.1.2", false, {}},
      {"2:5.1.99999999999", false, {}},
      {"", false, {}},
      {"2 5.1.2", false, {}},
  };
  for (const Case& c : cases) {
    const auto v = ParseWindowsVersion(c.Text);
    EXPECT_EQ(v.has_value(), c.Ok) << c.Text;
    // Both conditions are needed: a record accepted by mistake has already failed above, and one
    // refused by mistake has no value to read.
    if (v && c.Ok) {
      EXPECT_EQ(*v, c.Want) << c.Text;
    }
  }
  // The text has to fit szCSDVersion, which holds 128 characters with the closing NUL: 127 pass,
  // 128 do not.
  EXPECT_FALSE(ParseWindowsVersion("2:1.2.3:" + std::string(128, 'x')));
  EXPECT_TRUE(ParseWindowsVersion("2:1.2.3:" + std::string(127, 'x')));
}

TEST(WindowsVersion, GetVersionExAFillsTheRecordFromTheSetting) {
#ifndef _WIN32
  // Linux: the environment's record, by default Windows 10 22H2.
  unsetenv("ZUV_WINDOWS_VERSION");
#endif
  // The empty string is no record, as the parser refuses it; here it withdraws the setting.
  ASSERT_TRUE(SetWindowsVersion(""));
  OSVERSIONINFOA info;
  // The caller states the size of its record before the call, and GetVersionExA refuses one that
  // is too small, as tested further down.
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, 2u);
#ifndef _WIN32
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwBuildNumber, 19045u);
  EXPECT_STREQ(info.szCSDVersion, "");
#else
  // Windows: the system's true version, whatever the test program's manifest says. A fresh
  // Wine 8 prefix describes Windows 7 with Service Pack 1.
  EXPECT_GE(info.dwMajorVersion, 6u);
  if (zuv::test::UnderWine()) {
    EXPECT_EQ(CurrentWindowsVersion(), (TWindowsVersion{2, 6, 1, 7601, "Service Pack 1"}));
  }
  EXPECT_EQ(CurrentWindowsVersion().Build, info.dwBuildNumber);
#endif

  // The same info is filled again, so this also shows that a new setting replaces the values of
  // the earlier call.
  ASSERT_TRUE(SetWindowsVersion("2:6.1.7601:Service Pack 1"));
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_STREQ(info.szCSDVersion, "Service Pack 1");
  EXPECT_FALSE(SetWindowsVersion("garbage"));
  EXPECT_EQ(CurrentWindowsVersion().Build, 7601u) << "a refused record changes nothing";

  // 100 bytes are too few for the record, so nothing may be written and the call fails.
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(GetVersionExA(nullptr));

#ifndef _WIN32
  // Linux: the setting comes from the environment.
  setenv("ZUV_WINDOWS_VERSION", "1:4.90.3000:", 1);
  // The variable takes effect here because the record set above is withdrawn; otherwise Windows 7
  // would still be reported.
  ASSERT_TRUE(SetWindowsVersion(""));
  EXPECT_EQ(CurrentWindowsVersion(), (TWindowsVersion{1, 4, 90, 3000, ""}));
  unsetenv("ZUV_WINDOWS_VERSION");
#endif
  // Leaves no version behind for the tests that follow in this process.
  SetWindowsVersion("");
}

TEST(SystemInfo, ArchitectureIsTheHostsUnlessSet) {
#ifndef _WIN32
  unsetenv("ZUV_PROCESSOR_ARCHITECTURE");
#endif
  // The setter takes an optional because 0 is itself an architecture, used below, and could not
  // also mean "not set".
  SetProcessorArchitecture(std::nullopt);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
#if defined(__x86_64__)
  EXPECT_EQ(info.wProcessorArchitecture, 9);
#endif
  EXPECT_EQ(info.wProcessorArchitecture, HostProcessorArchitecture());
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GT(info.dwPageSize, 0u);
  SetProcessorArchitecture(0);
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, 0);
  // An override replaces the architecture alone; the page size is still filled in.
  EXPECT_GT(info.dwPageSize, 0u) << "the rest stays the host's";
#ifndef _WIN32
  // Linux: the setting comes from the environment.
  setenv("ZUV_PROCESSOR_ARCHITECTURE", "12", 1);
  // Withdraws the 0 set above, so that the 12 from the environment shows.
  SetProcessorArchitecture(std::nullopt);
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, 12);
  unsetenv("ZUV_PROCESSOR_ARCHITECTURE");
#endif
  SetProcessorArchitecture(std::nullopt);
}

// The name is the host name up to its first dot, cut to 15 characters and put in upper case; an
// empty host name stays empty.
TEST(ComputerName, IsTheNetBiosFormOfTheHostName) {
  struct Case {
    const char* Host;
    const char* Want;
  } cases[] = {
      {"build-box.example.org", "BUILD-BOX"},
      {"a-container-name-longer-than-fifteen", "A-CONTAINER-NAM"},
      {"exactly15chars_", "EXACTLY15CHARS_"},
      {"Mixed", "MIXED"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NetBiosName(c.Host), c.Want) << c.Host;

#ifdef _WIN32
  // Wine reads the name from the machine hive through the registry calls the tests' sandbox
  // redirects; the real hive, only read, while the name is taken.
  zuv::test::RealMachineHive machine;
#endif
  SetComputerName("");
  // Room for the 15 characters a NetBIOS name can have and the closing NUL.
  char buf[16];
  DWORD size = sizeof buf;
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  // On success the size comes back as the length without the NUL.
  EXPECT_EQ(size, std::strlen(buf));
  EXPECT_LE(size, 15u);
#ifndef _WIN32
  // Linux: the host name is the computer name.
  if (zuv::test::HostHas("hostname")) {
    std::string host = zuv::test::RunHostCommand("hostname -s").out;
    while (!host.empty() && (host.back() == '\n' || host.back() == '\r')) host.pop_back();
    // The command prints the name uncut and in its own case, so the expected value gets the same
    // cut and upper case.
    EXPECT_EQ(std::string(buf, size), rtl::UpperCase(host.substr(0, 15)));
  }
#else
  // Windows: the system's name, which it also gives its programs as COMPUTERNAME.
  const char* name = std::getenv("COMPUTERNAME");
  // Must stop the test when the variable is missing, since the comparison below would build a
  // string from a null pointer.
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(buf, size), name);
#endif
}

TEST(ComputerName, ABufferTooSmallReportsTheSizeNeeded) {
  SetComputerName("workstation7.lan");
  char buf[16];
  DWORD size = 5;
  EXPECT_FALSE(GetComputerNameA(buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  // WORKSTATION7 has 12 characters. A failed call reports the space needed with the NUL, 13, and a
  // successful one the length without it, 12; a caller can therefore pass the reported size
  // straight back.
  EXPECT_EQ(size, 13u);
  size = 13;
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  EXPECT_EQ(size, 12u);
  EXPECT_STREQ(buf, "WORKSTATION7");
  // Without a size the capacity of the buffer is unknown, so the call fails.
  EXPECT_FALSE(GetComputerNameA(buf, nullptr));
  SetComputerName("");
}

TEST(Metrics, DefaultsAndSettings) {
#ifndef _WIN32
  unsetenv("ZUV_SCROLLBARS");
#endif
  // Drops any earlier setting, so that the defaults are what is measured.
  SetScrollBarSize(std::nullopt);
  // The Windows defaults at 96 dpi, which a fresh Wine prefix has as well.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  // An index that names no metric gives 0, not an error.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
  // The two sizes differ so that a swap of width and height would show.
  ASSERT_TRUE(SetScrollBarSize(TScrollBarSize{21, 15}));
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 21);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 15);
  // A negative size is refused as a whole, even though the second number is valid.
  EXPECT_FALSE(SetScrollBarSize(TScrollBarSize{-1, 15}));
  SetScrollBarSize(std::nullopt);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17) << "back to the system's";
#ifndef _WIN32
  // Linux: the settings of the environment.
  setenv("ZUV_SCROLLBARS", "12x14", 1);
  // The first number of "12x14" is the width of the vertical bar, the second the height of the
  // horizontal one.
  SetScrollBarSize(std::nullopt);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 12);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 14);
  setenv("ZUV_SCROLLBARS", "12by14", 1);
  SetScrollBarSize(std::nullopt);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17) << "a malformed setting keeps the default";
  unsetenv("ZUV_SCROLLBARS");
  SetScrollBarSize(std::nullopt);

  unsetenv("ZUV_SCREEN");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  // The screen size follows the variable at the next query; no setter has to be called in between.
  setenv("ZUV_SCREEN", "800x600", 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  unsetenv("ZUV_SCREEN");
#else
  // Windows: the system's screen; Wine's null display driver has one of 1024x768.
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
  if (zuv::test::UnderWine()) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  }
#endif
}

TEST(SystemLanguage, FollowsTheLocaleUnlessSet) {
#ifndef _WIN32
  unsetenv("ZUV_SYSTEM_LANGID");
#endif
  SetSystemDefaultLangID(0);
  // Remembered so that the last check can prove that withdrawing the settings leads back to the
  // same language.
  const uint16_t fromLocale = GetSystemDefaultLangID();
  EXPECT_NE(fromLocale, 0);
  SetSystemDefaultLangID(1041);
  EXPECT_EQ(GetSystemDefaultLangID(), 1041);
#ifndef _WIN32
  // Linux: the setting of the environment.
  setenv("ZUV_SYSTEM_LANGID", "0x804", 1);
  SetSystemDefaultLangID(0);
  // The variable may be written in hexadecimal: 0x804 is 8 * 256 + 4 = 2052.
  EXPECT_EQ(GetSystemDefaultLangID(), 2052);
  unsetenv("ZUV_SYSTEM_LANGID");
#endif
  SetSystemDefaultLangID(0);
  EXPECT_EQ(GetSystemDefaultLangID(), fromLocale);
}

// The serial number fills 20 bytes from offset 20 of the 512-byte block. Each pair of bytes is
// swapped and the rest padded with blanks: WD, -1, 23 become DW, 1-, 32.
TEST(DiskIdentify, TheSerialIsStoredHighByteFirst) {
  const auto data = MakeIdentifyData("WD-123");
  ASSERT_EQ(data.size(), 512u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()) + 20, 20),
            std::string("DW1-32") + std::string(14, ' '));
}

#ifndef _WIN32
// Linux only: the identify data of the device table's disk is a setting there.
TEST(DiskIdentify, NoneByDefault) {
  unsetenv("ZUV_DISK_SERIAL");
  SetDiskIdentifyData(std::nullopt);
  EXPECT_FALSE(DiskIdentifyData());
  // One byte more than the 512-byte block is refused, while shorter data is accepted and filled
  // up.
  EXPECT_FALSE(SetDiskIdentifyData(std::vector<uint8_t>(513, 0)));
  ASSERT_TRUE(SetDiskIdentifyData(std::vector<uint8_t>(10, 1)));
  EXPECT_EQ(DiskIdentifyData()->size(), 512u) << "short data is padded";
  setenv("ZUV_DISK_SERIAL", "S1", 1);
  // The 10 bytes set above would win over the variable, so they are withdrawn first. The serial is
  // then turned into a whole block by the same function as in the test above.
  SetDiskIdentifyData(std::nullopt);
  // Stops the test when there is no data, because the next line reads the value.
  ASSERT_TRUE(DiskIdentifyData());
  EXPECT_EQ(*DiskIdentifyData(), MakeIdentifyData("S1"));
  unsetenv("ZUV_DISK_SERIAL");
  SetDiskIdentifyData(std::nullopt);
}

// Linux only: there the wallpaper call changes nothing; on Windows it would change the desktop.
TEST(ParameterCalls, AreRecordedInOrderAndCleared) {
  // The record belongs to the whole process, so calls of earlier tests must not be counted.
  ClearParameterCalls();
  // An array and not a literal, because the call takes a pointer to writable memory.
  char file[] = "C:\\w.bmp";
  EXPECT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, file, SPIF_SENDWININICHANGE));
  EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0));
  const auto calls = ParameterCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Action, SPI_SETDESKWALLPAPER);
  // For the wallpaper the string behind the pointer is recorded as text.
  EXPECT_EQ(calls[0].Text, "C:\\w.bmp");
  EXPECT_EQ(calls[0].Flags, SPIF_SENDWININICHANGE);
  EXPECT_TRUE(calls[0].HasPointer);
  EXPECT_EQ(calls[1].Param, 1u);
  // A null pointer is still a recorded call; HasPointer tells it from one with data.
  EXPECT_FALSE(calls[1].HasPointer);
  ClearParameterCalls();
  EXPECT_TRUE(ParameterCalls().empty());
}
#endif

// A query changes nothing on either system: it is recorded and, on Windows, answered.
TEST(ParameterCalls, AQueryIsRecordedAndAnswered) {
  ClearParameterCalls();
  // -1 is neither of the two possible answers, so on Windows a result that was not written would
  // be noticed.
  int32_t active = -1;
  EXPECT_TRUE(SystemParametersInfoA(16 /* SPI_GETSCREENSAVEACTIVE */, 0, &active, 0));
#ifdef _WIN32
  EXPECT_TRUE(active == 0 || active == 1) << active;
#endif
  const auto calls = ParameterCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Action, 16u);
  EXPECT_TRUE(calls[0].HasPointer);
  // The pointer leads to a number to be filled in, not to a string, so the call is recorded
  // without text.
  EXPECT_EQ(calls[0].Text, "");
  ClearParameterCalls();
}

}  // namespace
}  // namespace zuv::win
