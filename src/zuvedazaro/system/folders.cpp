#include "zuvedazaro/system/folders.h"

#include <cstdint>
#include <functional>

#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/shell/shell.h"

namespace zuv::kelfunction {

namespace {

// Asks Query for the size, then for the text into a buffer of that size, and drops the
// trailing NUL bytes.
AnsiString AskTwice(const std::function<uint32_t(char* Buffer, uint32_t Size)>& Query) {
  const uint32_t size = Query(nullptr, 0);
  if (size == 0) return AnsiString();
  AnsiString buffer(size, '\0');
  const uint32_t n = Query(buffer.data(), size);
  // A folder that grew between the two calls reports the new size: nothing was written then.
  if (n == 0 || n >= size) return AnsiString();
  while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
  return buffer;
}

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A string value of the user's Shell Folders key; empty when the key or value is missing.
AnsiString ShellFolderValue(const char* Name) {
  win::HKEY key = 0;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, kShellFolders, 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS) {
    return AnsiString();
  }
  std::string value;
  if (win::RegQueryStringValue(key, Name, value) != win::ERROR_SUCCESS) value.clear();
  win::RegCloseKey(key);
  return value;
}

}  // namespace

AnsiString GetWindowsPath() {
  return AddDirChar(AskTwice([](char* B, uint32_t S) { return win::GetWindowsDirectoryA(B, S); }));
}

AnsiString GetWindowsSysPath() {
  return AddDirChar(AskTwice([](char* B, uint32_t S) { return win::GetSystemDirectoryA(B, S); }));
}

AnsiString GetWindowsTempPath() {
  return AskTwice([](char* B, uint32_t S) { return win::GetTempPathA(S, B); });
}

AnsiString TempFile(const AnsiString& Ext) { return GetWindowsTempPath() + CreateNewGUID() + Ext; }

AnsiString GetSpecialFolderDir(int32_t CSIDL) {
  win::PIDLIST_ABSOLUTE list = 0;
  if (win::SHGetSpecialFolderLocation(0, CSIDL, &list) != win::S_OK) return AnsiString();
  char path[win::MAX_PATH] = {};
  const bool found = win::SHGetPathFromIDListA(list, path);
  win::CoTaskMemFree(list);
  return found ? AddDirChar(path) : AnsiString();
}

AnsiString GetMyDocumentPath() { return AddDirChar(ShellFolderValue("Personal")); }

AnsiString MyPicturePath() {
  AnsiString path = ShellFolderValue("My Pictures");
  if (path.empty()) {
    const AnsiString documents = GetMyDocumentPath();
    if (documents.empty()) return AnsiString();
    path = documents + "My Pictures";
  }
  return AddDirChar(path);
}

AnsiString CreateNewGUID() {
  win::GUID guid;
  if (win::CoCreateGuid(&guid) != win::S_OK) return AnsiString();
  return win::GuidToString(guid);
}

}  // namespace zuv::kelfunction
