#include "zuvedazaro/platform/win/system/sysinfo.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/sysinfo_internal.h"

namespace zuv::win {

namespace {

using detail::Number;

struct Facts {
  std::mutex Lock;
  std::optional<TWindowsVersion> Version;
  std::optional<uint16_t> Architecture;
  std::optional<std::string> ComputerName;
  std::optional<TScrollBarSize> ScrollBars;
  std::optional<uint16_t> LangId;  // 0: from the locale
};

Facts& TheFacts() {
  static Facts* facts = new Facts();
  return *facts;
}

}  // namespace

std::optional<TWindowsVersion> ParseWindowsVersion(std::string_view Record) {
  const size_t c1 = Record.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  const auto platform = Number<DWORD>(Record.substr(0, c1));
  if (!platform || *platform > 2) return std::nullopt;
  std::string_view rest = Record.substr(c1 + 1);
  std::string_view csd;
  const size_t c2 = rest.find(':');
  if (c2 != std::string_view::npos) {
    csd = rest.substr(c2 + 1);
    rest = rest.substr(0, c2);
  }
  if (csd.size() > 127 || csd.find('\0') != std::string_view::npos) return std::nullopt;
  const size_t d1 = rest.find('.');
  const size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  const auto major = Number<DWORD>(rest.substr(0, d1));
  const auto minor = Number<DWORD>(rest.substr(d1 + 1, d2 - d1 - 1));
  const auto build = Number<DWORD>(rest.substr(d2 + 1));
  if (!major || !minor || !build) return std::nullopt;
  return TWindowsVersion{*platform, *major, *minor, *build, std::string(csd)};
}

bool SetWindowsVersion(std::string_view Record) {
  Facts& f = TheFacts();
  if (Record.empty()) {
    std::lock_guard<std::mutex> guard(f.Lock);
    f.Version.reset();
    return true;
  }
  const auto v = ParseWindowsVersion(Record);
  if (!v) return false;
  std::lock_guard<std::mutex> guard(f.Lock);
  f.Version = *v;
  return true;
}

TWindowsVersion CurrentWindowsVersion() {
  Facts& f = TheFacts();
  std::lock_guard<std::mutex> guard(f.Lock);
  if (!f.Version) f.Version = host::DefaultWindowsVersion();
  return *f.Version;
}

BOOL GetVersionExA(OSVERSIONINFOA* lpVersionInformation) {
  if (lpVersionInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const TWindowsVersion v = CurrentWindowsVersion();
  lpVersionInformation->dwMajorVersion = v.Major;
  lpVersionInformation->dwMinorVersion = v.Minor;
  lpVersionInformation->dwBuildNumber = v.Build;
  lpVersionInformation->dwPlatformId = v.Platform;
  std::memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
  std::memcpy(lpVersionInformation->szCSDVersion, v.Csd.data(), std::min<size_t>(v.Csd.size(), 127));
  return TRUE;
}

uint16_t HostProcessorArchitecture() noexcept {
#if defined(__x86_64__)
  return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
  return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
  return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__arm__)
  return PROCESSOR_ARCHITECTURE_ARM;
#else
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

void SetProcessorArchitecture(std::optional<uint16_t> Architecture) {
  Facts& f = TheFacts();
  std::lock_guard<std::mutex> guard(f.Lock);
  f.Architecture = Architecture;
}

void GetSystemInfo(SYSTEM_INFO* lpSystemInfo) {
  if (lpSystemInfo == nullptr) return;
  uint16_t arch;
  {
    Facts& f = TheFacts();
    std::lock_guard<std::mutex> guard(f.Lock);
    if (!f.Architecture) f.Architecture = host::DefaultProcessorArchitecture();
    arch = *f.Architecture;
  }
  *lpSystemInfo = SYSTEM_INFO{};
  host::FillSystemInfo(*lpSystemInfo);
  lpSystemInfo->wProcessorArchitecture = arch;
}

std::string NetBiosName(std::string_view HostName) {
  std::string_view label = HostName.substr(0, HostName.find('.'));
  if (label.size() > MAX_COMPUTERNAME_LENGTH) label = label.substr(0, MAX_COMPUTERNAME_LENGTH);
  return rtl::UpperCase(label);
}

void SetComputerName(std::string_view Name) {
  Facts& f = TheFacts();
  std::lock_guard<std::mutex> guard(f.Lock);
  if (Name.empty()) {
    f.ComputerName.reset();
  } else {
    f.ComputerName = NetBiosName(Name);
  }
}

BOOL GetComputerNameA(char* lpBuffer, DWORD* nSize) {
  if (nSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  {
    Facts& f = TheFacts();
    std::lock_guard<std::mutex> guard(f.Lock);
    if (!f.ComputerName) f.ComputerName = host::DefaultComputerName();
    name = *f.ComputerName;
  }
  const DWORD need = static_cast<DWORD>(name.size() + 1);
  if (lpBuffer == nullptr || *nSize < need) {
    *nSize = need;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), need);
  *nSize = need - 1;
  return TRUE;
}

TScrollBarSize ScrollBarSize() {
  Facts& f = TheFacts();
  std::lock_guard<std::mutex> guard(f.Lock);
  if (!f.ScrollBars) f.ScrollBars = host::DefaultScrollBarSize();
  return *f.ScrollBars;
}

bool SetScrollBarSize(std::optional<TScrollBarSize> Size) {
  if (Size && (Size->VScrollWidth < 0 || Size->HScrollHeight < 0 || Size->VScrollWidth > 1000 ||
               Size->HScrollHeight > 1000)) {
    return false;
  }
  Facts& f = TheFacts();
  std::lock_guard<std::mutex> guard(f.Lock);
  f.ScrollBars = Size;
  return true;
}

uint16_t GetSystemDefaultLangID() {
  {
    Facts& f = TheFacts();
    std::lock_guard<std::mutex> guard(f.Lock);
    if (!f.LangId) f.LangId = host::DefaultLangId();
    if (*f.LangId != 0) return *f.LangId;
  }
  return locale::GetSystemDefaultLangID();
}

void SetSystemDefaultLangID(uint16_t LangId) {
  Facts& f = TheFacts();
  std::lock_guard<std::mutex> guard(f.Lock);
  if (LangId == 0) {
    f.LangId.reset();
  } else {
    f.LangId = LangId;
  }
}

std::vector<uint8_t> MakeIdentifyData(std::string_view Serial) {
  std::vector<uint8_t> data(512, 0);
  std::string serial(Serial.substr(0, 20));
  serial.resize(20, ' ');
  for (size_t i = 0; i < 20; i += 2) {  // high byte of each word first
    data[20 + i] = static_cast<uint8_t>(serial[i + 1]);
    data[20 + i + 1] = static_cast<uint8_t>(serial[i]);
  }
  data[0] = 0x40;  // fixed disk
  return data;
}

}  // namespace zuv::win
