#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/files/files_system_internal.h"
#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/files/paths_win32.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// The system's folders and GUIDs; names in the ANSI code page, sizes in its bytes.
namespace zuv::win {

namespace {

// The text a system call of the form Call(Buffer, Size) -> length writes, asked again with the
// size it needs when the first buffer is too small; false when the call fails.
template <typename Call>
bool AskSystem(Call C, std::string& Out) {
  std::vector<wchar_t> buffer(260);
  for (;;) {
    const DWORD n = C(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n < buffer.size()) {
      Out = NarrowName(std::wstring_view(buffer.data(), n));
      return true;
    }
    buffer.resize(n);
  }
}

DWORD FolderOut(bool Ok, const std::string& Text, DWORD Size, char* Buffer) {
  if (!Ok) return 0;
  const DWORD n = CopyNameOut(Text, Size, Buffer);
  if (n == Text.size()) SetLastError(ERROR_SUCCESS);
  return n;
}

}  // namespace

DWORD GetModuleFileNameA(intptr_t hModule, char* lpFilename, DWORD nSize) {
  if (lpFilename == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ::HMODULE module = reinterpret_cast<::HMODULE>(hModule);
  std::vector<wchar_t> buffer(260);
  DWORD n = 0;
  // The system cuts a name that does not fit and returns the whole buffer's size.
  while ((n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()))) ==
         buffer.size()) {
    buffer.resize(buffer.size() * 2);
  }
  if (n == 0) return 0;
  const std::string name = NarrowName(std::wstring_view(buffer.data(), n));
  return ModuleNameOut(name, lpFilename, nSize);
}

DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer) {
  std::string path;
  const bool ok = AskSystem([](wchar_t* B, DWORD S) { return ::GetTempPathW(S, B); }, path);
  return FolderOut(ok, path, nBufferLength, lpBuffer);
}

uint32_t GetWindowsDirectoryA(char* lpBuffer, uint32_t uSize) {
  std::string path;
  const bool ok = AskSystem([](wchar_t* B, DWORD S) { return ::GetWindowsDirectoryW(B, S); }, path);
  return FolderOut(ok, path, uSize, lpBuffer);
}

uint32_t GetSystemDirectoryA(char* lpBuffer, uint32_t uSize) {
  std::string path;
  const bool ok = AskSystem([](wchar_t* B, DWORD S) { return ::GetSystemDirectoryW(B, S); }, path);
  return FolderOut(ok, path, uSize, lpBuffer);
}

HRESULT CoCreateGuid(GUID* pguid) {
  if (pguid == nullptr) return E_POINTER;
  ::GUID g;
  const HRESULT result = ::CoCreateGuid(&g);
  if (result != S_OK) return result;
  pguid->Data1 = g.Data1;
  pguid->Data2 = g.Data2;
  pguid->Data3 = g.Data3;
  std::memcpy(pguid->Data4, g.Data4, sizeof pguid->Data4);
  return S_OK;
}

}  // namespace zuv::win
