// Which system a test runs on, for the promises that Wine keeps differently from Windows: a
// test of such a promise checks what the system it runs on does and says which one it
// describes.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace zuv::test {

// True on Windows-compatible hosts running under Wine (ntdll exports wine_get_version there).
inline bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace zuv::test
