#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files_win32.h"

// On Windows the attributes are the system's own: every bit lives with the file.
namespace zuv::win {

namespace {

// The bits SetFileAttributesA takes.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | kStoredAttributes;

DWORD Attributes(const std::string& Name) { return ::GetFileAttributesW(WideName(Name).c_str()); }

}  // namespace

DWORD HostAttributes(const std::string& HostPath) { return Attributes(HostPath); }

DWORD StoredAttributes(const std::string& HostPath) {
  const DWORD attrs = Attributes(HostPath);
  return attrs == INVALID_FILE_ATTRIBUTES ? 0 : attrs & kStoredAttributes;
}

bool StoreAttributes(const std::string& HostPath, DWORD Attributes) {
  const std::wstring name = WideName(HostPath);
  const DWORD now = ::GetFileAttributesW(name.c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD want = (now & FILE_ATTRIBUTE_READONLY) | (Attributes & kStoredAttributes);
  return ::SetFileAttributesW(name.c_str(), want == 0 ? FILE_ATTRIBUTE_NORMAL : want) != 0;
}

DWORD GetFileAttributesA(const char* lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const DWORD attrs = ::GetFileAttributesW(WideName(lpFileName).c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_SUCCESS);
  return attrs;
}

BOOL SetFileAttributesA(const char* lpFileName, DWORD dwFileAttributes) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD want = dwFileAttributes & kSettable;
  if (!::SetFileAttributesW(WideName(lpFileName).c_str(),
                            want == 0 ? FILE_ATTRIBUTE_NORMAL : want)) {
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win
