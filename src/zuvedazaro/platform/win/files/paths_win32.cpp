/*
 * Turns name lists into UTF-16 for the system and copies single names out to caller-sized buffers.
 */
#include "zuvedazaro/platform/win/files/paths_win32.h"

#include <cstring>

#include "zuvedazaro/platform/win/files/files_win32.h"

namespace zuv::win {

std::wstring WideNameList(const char* List) {
  std::wstring out;
  if (List != nullptr) {
    for (const char* p = List; *p != '\0'; p += std::strlen(p) + 1) {
      out += WideName(p);
      out += L'\0';
    }
  }
  out += L'\0';
  // Without names only the closing NUL is there yet, and the pair needs two.
  if (out.size() == 1) out += L'\0';
  return out;
}

DWORD CopyNameOut(const std::string& Text, DWORD Size, char* Buffer) noexcept {
  const auto len = static_cast<DWORD>(Text.size());
  // Size must also hold the NUL: "abc" with Size 3 returns 4.
  if (Buffer == nullptr || Size <= len) return len + 1;
  std::memcpy(Buffer, Text.data(), len);
  Buffer[len] = '\0';
  return len;
}

}  // namespace zuv::win
