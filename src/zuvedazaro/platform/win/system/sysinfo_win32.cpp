/*
 * Each function asks the system afresh, keeps nothing between calls, and converts the answer to
 * the library's own types. Wide texts pass through the ANSI code page on the way. Where a version
 * or name query fails, a fixed fallback is returned, so callers see no error.
 */
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"
#include "zuvedazaro/platform/win/system/sysinfo_internal.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the system answers every fact that was not set.
namespace zuv::win::host {

// The true version of the system from RtlGetVersion: GetVersionExW answers what the program's
// manifest declares it supports, which says nothing about the system underneath.
TWindowsVersion DefaultWindowsVersion() {
  using RtlGetVersionFn = LONG(WINAPI*)(::OSVERSIONINFOW*);
  ::OSVERSIONINFOW info{};
  // Both version calls require the size to be filled in beforehand; it tells them which form of
  // the structure they were given.
  info.dwOSVersionInfoSize = sizeof info;
  // ntdll is already loaded in every Windows process, so the handle is only looked up and needs no
  // release.
  const ::HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const ::FARPROC proc = ntdll != nullptr ? ::GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  bool ok = false;
  if (proc != nullptr) {
    // The detour through void (*)() keeps GCC from warning about a cast between unlike function
    // types.
    const auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(proc));
    // RtlGetVersion returns an NTSTATUS, where 0 is success, while GetVersionExW below returns
    // non-zero for success.
    ok = fn(&info) == 0;
  }
  if (!ok) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ok = ::GetVersionExW(&info) != 0;
#pragma GCC diagnostic pop
  }
  if (!ok) return TWindowsVersion{};
  TWindowsVersion v;
  v.Platform = info.dwPlatformId;
  v.Major = info.dwMajorVersion;
  v.Minor = info.dwMinorVersion;
  v.Build = info.dwBuildNumber;
  std::u16string csd;
  for (const wchar_t* p = info.szCSDVersion; *p != L'\0' && p < info.szCSDVersion + 128; ++p) {
    csd.push_back(static_cast<char16_t>(*p));
  }
  v.Csd = locale::WideToMultiByte(locale::CP_ACP, csd);
  // The limit is in bytes after conversion: a double-byte code page can turn fewer than 128
  // characters into more than 127 bytes.
  if (v.Csd.size() > 127) v.Csd.resize(127);
  return v;
}

uint16_t DefaultProcessorArchitecture() {
  ::SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  // A 32-bit process under WOW64 gets the architecture it is emulated on, not that of the 64-bit
  // processor.
  return info.wProcessorArchitecture;
}

std::string DefaultComputerName() {
  wchar_t name[256] = {};
  ::DWORD size = 256;
  if (!::GetComputerNameW(name, &size)) return "LOCALHOST";
  // On success size has changed from the buffer's capacity to the name's length without the NUL.
  std::u16string wide(reinterpret_cast<const char16_t*>(name), size);
  return locale::WideToMultiByte(locale::CP_ACP, wide);
}

TScrollBarSize DefaultScrollBarSize() {
  return TScrollBarSize{::GetSystemMetrics(2 /* SM_CXVSCROLL */),
                        ::GetSystemMetrics(3 /* SM_CYHSCROLL */)};
}

uint16_t DefaultLangId() { return ::GetSystemDefaultLangID(); }

// The parameter is the library's SYSTEM_INFO and the local one the system's; they are separate
// types, hence the copy field by field.
void FillSystemInfo(SYSTEM_INFO& Info) {
  ::SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  Info.wProcessorArchitecture = info.wProcessorArchitecture;
  Info.dwPageSize = info.dwPageSize;
  Info.lpMinimumApplicationAddress = info.lpMinimumApplicationAddress;
  Info.lpMaximumApplicationAddress = info.lpMaximumApplicationAddress;
  Info.dwActiveProcessorMask = static_cast<uintptr_t>(info.dwActiveProcessorMask);
  Info.dwNumberOfProcessors = info.dwNumberOfProcessors;
  Info.dwProcessorType = info.dwProcessorType;
  Info.dwAllocationGranularity = info.dwAllocationGranularity;
  Info.wProcessorLevel = info.wProcessorLevel;
  Info.wProcessorRevision = info.wProcessorRevision;
}

}  // namespace zuv::win::host
