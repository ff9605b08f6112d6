#include "zuvedazaro/system/folders.h"

#include <cstdint>
#include <functional>

#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/win/files/files_system.h"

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

AnsiString CreateNewGUID() {
  win::GUID guid;
  if (win::CoCreateGuid(&guid) != win::S_OK) return AnsiString();
  return win::GuidToString(guid);
}

}  // namespace zuv::kelfunction
