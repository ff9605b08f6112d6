/*
 * Answers questions about the running system by asking Windows anew on each call; nothing is
 * cached. The version functions all start from ReadVersion: GetOS and GetWindowsVersion turn its
 * record into text by separate rules, and the CheckWin tests compare its numbers.
 * GetIdeSerialNumber uses it too, to choose which device to open before it sends the disk an
 * identify command.
 */
#include "zuvedazaro/system/osinfo.h"

#include <cstring>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/devices.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/system/metrics.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace zuv::kelfunction {

namespace {

struct Version {
  uint32_t Platform = 0, Major = 0, Minor = 0, Build = 0;
  AnsiString Csd;
};

// The version record as GetVersionExA gives it; zero when the call fails.
Version ReadVersion() {
  // On failure the zero record makes the CheckWin tests false and GetOS "osUnknown".
  win::OSVERSIONINFOA info;
  info.dwOSVersionInfoSize = sizeof info;
  if (!win::GetVersionExA(&info)) return {};
  return Version{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                 info.dwBuildNumber,
                 AnsiString(info.szCSDVersion, ::strnlen(info.szCSDVersion, sizeof info.szCSDVersion))};
}

bool AtLeast(uint32_t Major, uint32_t Minor) {
  const Version v = ReadVersion();
  // The minor number matters only when the majors are equal: 6.0 passes a test for 5.1.
  return v.Major > Major || (v.Major == Major && v.Minor >= Minor);
}

AnsiString VersionName(const Version& V) {
  switch (V.Platform) {
    case win::VER_PLATFORM_WIN32s: return "Windows 3.11";
    case win::VER_PLATFORM_WIN32_WINDOWS:
      if (V.Minor == 0) return "Windows 95";
      // Looks at the second byte, as in " A ", whereas GetOS trims the text first; the size test
      // guards the index.
      if (V.Minor == 10) return V.Csd.size() >= 2 && V.Csd[1] == 'A' ? "Windows 98 SE" : "Windows 98";
      if (V.Minor == 90) return "Windows Millenium";
      return "Unknown Version";
    case win::VER_PLATFORM_WIN32_NT:
      if (V.Major == 3 || V.Major == 4) {
        return "Windows NT " + std::to_string(V.Major) + "." + std::to_string(V.Minor);
      }
      // Every 5.x above 5.0, so 5.2 too, is named Windows XP.
      if (V.Major == 5) return V.Minor == 0 ? "Windows 2000" : "Windows XP";
      if (V.Major == 6 && V.Minor == 0) return "Windows Vista";
      if (V.Major == 6 && V.Minor == 1) return "Windows 7";
      if (V.Major == 6 && V.Minor == 2) return "Windows 8";
      return "Windows 8 Later";
    default: return "Unknown Platform";
  }
}

}  // namespace

AnsiString GetOS() {
  const Version v = ReadVersion();
  if (v.Platform == win::VER_PLATFORM_WIN32_NT) {
    switch (v.Major) {
      case 3: return "osNT3";
      case 4: return "osNT4";
      case 5: return v.Minor == 0 ? "os2K" : "osXP";
      case 6:
        if (v.Minor == 0) return "osVista";
        if (v.Minor == 1) return "osWindows7";
        if (v.Minor == 2) return "osWindows8";
        return "osWindows8 Later";
      default: return "osWindows8 Later";
    }
  }
  // Reached only for platforms other than NT, since each NT case above returns.
  if (v.Major == 4) {
    const AnsiString csd = rtl::Trim(v.Csd);
    if (v.Minor == 0) return csd == "B" ? "os95OSR2" : "os95";
    if (v.Minor == 10) return csd == "A" ? "os98SE" : "os98";
    if (v.Minor == 90) return "osME";
  }
  return "osUnknown";
}

AnsiString GetWindowsVersion(bool WithServicePack, bool WithBuild) {
  const Version v = ReadVersion();
  AnsiString name = VersionName(v);
  if (WithServicePack && v.Platform == win::VER_PLATFORM_WIN32_NT && !v.Csd.empty()) {
    name += " " + v.Csd;
  }
  // Windows 9x keeps the version in the high word: 0x040A08AE is 4.10 build 2222.
  if (WithBuild) name += " Build: " + std::to_string(v.Build & 0xFFFF);
  return name;
}

bool CheckWin2K() { return AtLeast(5, 0); }
bool CheckWinXP() { return AtLeast(5, 1); }
bool CheckWinVista() { return AtLeast(6, 0); }

bool IsWin64() {
  win::SYSTEM_INFO info;
  win::GetSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case win::PROCESSOR_ARCHITECTURE_IA64:
    case win::PROCESSOR_ARCHITECTURE_ALPHA64:
    case win::PROCESSOR_ARCHITECTURE_AMD64:
    case win::PROCESSOR_ARCHITECTURE_ARM64: return true;
    default: return false;
  }
}

AnsiString GetLocalComputerName() {
  char buffer[16] = {};
  // Holds the capacity going in and, on success, the length without the NUL coming out.
  win::DWORD size = sizeof buffer;
  if (!win::GetComputerNameA(buffer, &size)) return {};
  return AnsiString(buffer, size);
}

AnsiString GetIdeSerialNumber() {
  // NT opens the physical drive, with write access for the control request; other platforms go
  // through the SMARTVSD driver.
  const bool nt = ReadVersion().Platform == win::VER_PLATFORM_WIN32_NT;
  win::OwnedHandle disk(
      nt ? win::CreateFileA("\\\\.\\PhysicalDrive0", win::GENERIC_READ | win::GENERIC_WRITE,
                            win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                            win::OPEN_EXISTING, 0, 0)
         : win::CreateFileA("\\\\.\\SMARTVSD", 0, 0, nullptr, win::CREATE_NEW, 0, 0));
  if (!disk.Valid()) return {};
  // The buffer size fills bytes 0 to 3 and the drive registers start at byte 4.
  uint8_t command[win::kSmartCommandSize] = {};
  command[0] = 0x00;  // buffer size 512, little-endian
  command[1] = 0x02;
  command[4 + 1] = 1;     // sector count
  command[4 + 2] = 1;     // sector number
  command[4 + 5] = 0xA0;  // drive/head
  command[4 + 6] = win::ID_CMD;
  // Zeroed, so bytes the driver leaves unfilled end the serial number.
  uint8_t reply[win::kSmartReplySize] = {};
  win::DWORD returned = 0;
  const bool ok = win::DeviceIoControl(disk.Get(), win::SMART_RCV_DRIVE_DATA, command,
                                       sizeof command, reply, sizeof reply, &returned, nullptr);
  disk.Close();
  if (!ok) return {};
  char serial[20];
  // Skips the 16-byte reply header and identify words 0 to 9, two bytes each.
  const uint8_t* words = reply + 16 + 20;
  for (int i = 0; i < 20; i += 2) {
    // Each word holds its characters in reverse: stored "BA" becomes "AB".
    serial[i] = static_cast<char>(words[i + 1]);
    serial[i + 1] = static_cast<char>(words[i]);
  }
  // A serial number of 20 characters has no NUL, so the length is bounded.
  return AnsiString(serial, ::strnlen(serial, sizeof serial));
}

int32_t SysScrollBarWidth() { return win::GetSystemMetrics(win::SM_CXVSCROLL); }
int32_t SysScrollBarHeight() { return win::GetSystemMetrics(win::SM_CYHSCROLL); }

}  // namespace zuv::kelfunction
