/*
 * Creates a read-only file in the temporary folder, opens it a second time for writing and reports
 * whether that worked. The answer stays in a function-local static, so later calls touch no file.
 */
#include <windows.h>

#include <string>

#include "support/hostsystem.h"
#include "support/winereadonly.h"

namespace zuv::test {

namespace {
bool Probe() {
  if (!UnderWine()) return false;
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return false;
  const std::wstring path =
      std::wstring(folder, n) + L"\\zuv-readonly-probe-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_READONLY, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  // The creating handle could write whatever the attribute said; this second open is the one
  // judged against it.
  h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  const bool writable = h != INVALID_HANDLE_VALUE;
  if (writable) ::CloseHandle(h);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(path.c_str());
  return writable;
}
}  // namespace

bool WineWritesReadOnlyFiles() {
  static const bool writable = Probe();
  return writable;
}

}  // namespace zuv::test
