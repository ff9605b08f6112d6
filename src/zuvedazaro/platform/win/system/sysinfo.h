// Facts about the system in Windows terms: the version record (GetVersionExA), the processor
// architecture (GetSystemInfo), the computer name (GetComputerNameA), the scroll-bar sizes and
// the system default language. Each is read on first use, on Windows from the system and on
// Linux, which cannot answer in Windows terms, from its environment variable (docs/settings.md;
// the variables exist only there). Each has a call that sets it for the process (the system's
// own settings are never changed); an empty or default argument reads it again. On Linux the
// identify data of the first disk is such a setting too. All calls are thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The 148-byte version record; dwOSVersionInfoSize must be set by the caller.
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize = 0;
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct TWindowsVersion {
  DWORD Platform = VER_PLATFORM_WIN32_NT;
  DWORD Major = 10;
  DWORD Minor = 0;
  DWORD Build = 19045;
  std::string Csd;  // the service-pack text, at most 127 bytes
  friend bool operator==(const TWindowsVersion&, const TWindowsVersion&) = default;
};

// Reads "PLATFORM:MAJOR.MINOR.BUILD[:CSD]" ("2:6.1.7601:Service Pack 1", "1:4.10.2222:A"):
// decimal numbers (platform 0 to 2, the others 32-bit), the CSD text the rest of the record
// (it may hold colons) of at most 127 bytes. nullopt for anything else.
std::optional<TWindowsVersion> ParseWindowsVersion(std::string_view Record);
// Sets the version record from its text (ZUV_WINDOWS_VERSION's syntax); an empty Record reads
// it again: on Windows the system's true version (RtlGetVersion, whatever the program's
// manifest says), on Linux the environment (default "2:10.0.19045:"). False, changing nothing,
// when malformed.
bool SetWindowsVersion(std::string_view Record);
TWindowsVersion CurrentWindowsVersion();

// Fills the record; FALSE with ERROR_INSUFFICIENT_BUFFER unless dwOSVersionInfoSize is 148,
// ERROR_INVALID_PARAMETER for a null pointer.
BOOL GetVersionExA(OSVERSIONINFOA* lpVersionInformation);

inline constexpr uint16_t PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_IA64 = 6;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_ALPHA64 = 7;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
  uint16_t wProcessorArchitecture = 0;
  uint16_t wReserved = 0;
  DWORD dwPageSize = 0;
  void* lpMinimumApplicationAddress = nullptr;
  void* lpMaximumApplicationAddress = nullptr;
  uintptr_t dwActiveProcessorMask = 0;
  DWORD dwNumberOfProcessors = 0;
  DWORD dwProcessorType = 0;
  DWORD dwAllocationGranularity = 0;
  uint16_t wProcessorLevel = 0;
  uint16_t wProcessorRevision = 0;
};

// The architecture of the host this library was built for (9 on x86-64, 12 on ARM64, 0 on
// x86, 5 on 32-bit ARM, 0xFFFF otherwise).
uint16_t HostProcessorArchitecture() noexcept;
// Sets the architecture GetSystemInfo reports; nullopt goes back to the system's (on Linux:
// ZUV_PROCESSOR_ARCHITECTURE, a number 0..65535, or the host's).
void SetProcessorArchitecture(std::optional<uint16_t> Architecture);
// The architecture from the setting, the rest (page size, processor count, ...) from the host.
void GetSystemInfo(SYSTEM_INFO* lpSystemInfo);

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
// The NetBIOS form of a host name: its first label (up to the first "."), upper-cased (ASCII),
// cut to 15 bytes.
std::string NetBiosName(std::string_view HostName);
// Sets the computer name the process sees (in its NetBIOS form; the machine keeps its name);
// empty goes back to the system's (on Linux: ZUV_COMPUTERNAME or the host name).
void SetComputerName(std::string_view Name);
// Copies the computer name and a NUL into lpBuffer; *nSize is the buffer's size on entry and
// the name's length on return. A buffer too small gives FALSE with ERROR_BUFFER_OVERFLOW and
// the size needed (with the NUL) in *nSize.
BOOL GetComputerNameA(char* lpBuffer, DWORD* nSize);

// The width of a vertical and the height of a horizontal scroll bar (SM_CXVSCROLL,
// SM_CYHSCROLL): the system's on Windows; on Linux ZUV_SCROLLBARS "WxH", default 17x17. Sizes
// outside 0..1000 are refused.
struct TScrollBarSize {
  int32_t VScrollWidth = 17;
  int32_t HScrollHeight = 17;
};
TScrollBarSize ScrollBarSize();
// nullopt goes back to the system's; false for sizes out of range.
bool SetScrollBarSize(std::optional<TScrollBarSize> Size);

// The system default language id: on Windows the system's; on Linux ZUV_SYSTEM_LANGID
// (decimal or 0x hexadecimal) or else the language of the system default locale
// (locale/lcid.h).
uint16_t GetSystemDefaultLangID();
// 0 goes back to the system's (on Linux: the environment's or the locale's).
void SetSystemDefaultLangID(uint16_t LangId);

#ifndef _WIN32
// Linux only (on Windows the disk itself answers "\\.\PhysicalDrive0"): the 512-byte ATA
// IDENTIFY DEVICE data of the first disk, which the device table answers for
// "\\.\PhysicalDrive0" and "\\.\SMARTVSD". None by default, so opening those fails as a
// missing file. ZUV_DISK_SERIAL sets data whose serial number (words 10 to 19) is the given
// text, padded with blanks to 20 bytes.
std::optional<std::vector<uint8_t>> DiskIdentifyData();
// Sets the identify data (at most 512 bytes, zero-padded); nullopt goes back to the
// environment. False for data longer than 512 bytes.
bool SetDiskIdentifyData(std::optional<std::vector<uint8_t>> Data);
#endif
// Identify data whose serial number words hold Serial (at most 20 bytes, padded with blanks),
// stored high byte first in each word as the firmware does.
std::vector<uint8_t> MakeIdentifyData(std::string_view Serial);

}  // namespace zuv::win
