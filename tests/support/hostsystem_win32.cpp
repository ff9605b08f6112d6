/*
 * Probes the already loaded ntdll for a Wine-only export, so no module reference needs releasing.
 */
#include <windows.h>

#include "support/hostsystem.h"

namespace zuv::test {

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace zuv::test
