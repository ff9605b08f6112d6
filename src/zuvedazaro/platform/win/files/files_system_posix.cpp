/*
 * Answers the folder, module-name and GUID calls on a Linux host. The module name and the
 * temporary folder start as host paths and go through HostToWinPath, with an empty result handled
 * as no Windows path. Folder texts leave through CopyOut, which writes nothing when the buffer is
 * too small, while the module name leaves through ModuleNameOut, which cuts it.
 */
#include "zuvedazaro/platform/win/files/files_system.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_system_internal.h"

namespace zuv::win {

namespace {

constexpr const char* kWindowsDir = "C:\\windows";
constexpr const char* kSystemDir = "C:\\windows\\system32";

DWORD CopyOut(const std::string& Text, DWORD Size, char* Buffer) {
  const auto len = static_cast<DWORD>(Text.size());
  // "C:\windows" has 10 characters: Size 10 returns 11 and leaves the buffer and last error alone,
  // Size 11 returns 10.
  if (Buffer == nullptr || Size <= len) return len + 1;
  std::memcpy(Buffer, Text.data(), len);
  Buffer[len] = '\0';
  SetLastError(ERROR_SUCCESS);
  return len;
}

}  // namespace

DWORD GetModuleFileNameA(intptr_t hModule, char* lpFilename, DWORD nSize) {
  if (hModule != 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (lpFilename == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string host(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", host.data(), host.size());
  if (n <= 0) {
    SetLastErrorFromErrno();
    return 0;
  }
  // readlink adds no NUL, so its count sets the length; otherwise the filler zeros would stay in
  // the path.
  host.resize(static_cast<size_t>(n));
  const std::string name = HostToWinPath(host);
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return ModuleNameOut(name, lpFilename, nSize);
}

DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer) {
  const char* tmp = std::getenv("TMPDIR");
  std::string host = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  std::string name = HostToWinPath(host);
  // Must come before back(), which needs a non-empty string.
  if (name.empty()) name = kWindowsDir;
  if (name.back() != '\\') name += '\\';
  return CopyOut(name, nBufferLength, lpBuffer);
}

uint32_t GetWindowsDirectoryA(char* lpBuffer, uint32_t uSize) {
  return CopyOut(kWindowsDir, uSize, lpBuffer);
}

uint32_t GetSystemDirectoryA(char* lpBuffer, uint32_t uSize) {
  return CopyOut(kSystemDir, uSize, lpBuffer);
}

HRESULT CoCreateGuid(GUID* pguid) {
  if (pguid == nullptr) return E_POINTER;
  uint8_t bytes[16];
  size_t done = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on until all 16 are filled.
  while (done < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + done, sizeof bytes - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    done += static_cast<size_t>(n);
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // High byte first, so the version nibble of bytes[6] leads Data3 and GuidToString shows 4 as the
  // third group's first digit.
  pguid->Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                 (uint32_t{bytes[2]} << 8) | bytes[3];
  pguid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  pguid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(pguid->Data4, bytes + 8, 8);
  return S_OK;
}

}  // namespace zuv::win
