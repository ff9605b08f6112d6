// The registry calls on Windows: the system's registry through advapi32's W functions. Names
// and string data go between the library's ANSI code page and UTF-16 here; the path, value and
// buffer rules of registry.h are checked first (registry_rules.h), the rest is the system's.
#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/registry/registry_rules.h"
// The shield last: after it the library's names mean the library's declarations.
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win {

using namespace registry_rules;

namespace {

// The registry calls leave the last error as they found it, whatever the conversions and the
// system did on the way.
class KeepLastError {
 public:
  KeepLastError() : saved_(::GetLastError()) {}
  ~KeepLastError() { ::SetLastError(saved_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  ::DWORD saved_;
};

// A library key as the system's: a predefined key in its sign-extended form.
::HKEY Sys(HKEY Key) {
  HKEY canonical = 0;
  if (Predefined(Key, canonical)) Key = canonical;
  return reinterpret_cast<::HKEY>(Key);
}

HKEY Lib(::HKEY Key) { return reinterpret_cast<HKEY>(Key); }

std::u16string Wide(std::string_view Ansi) { return locale::MultiByteToWide(locale::CP_ACP, Ansi); }

const wchar_t* W(const std::u16string& S) { return reinterpret_cast<const wchar_t*>(S.c_str()); }

std::string Ansi(const wchar_t* Text, std::size_t Length) {
  return locale::WideToMultiByte(
      locale::CP_ACP, std::u16string_view(reinterpret_cast<const char16_t*>(Text), Length));
}

// The sub-key path as the system takes it, after the path rules of both hosts.
DWORD SubKey(const char* Path, std::u16string& Out) {
  std::vector<std::string_view> parts;
  if (const DWORD rc = SplitPath(Path, parts); rc != ERROR_SUCCESS) return rc;
  Out = Path == nullptr ? std::u16string() : Wide(Path);
  return ERROR_SUCCESS;
}

// Value data between the library and the system: text types are converted (their NULs too,
// so a multi-string keeps its separators), other types pass as they are.
std::string ToSystemData(DWORD Type, const std::string& Data) {
  if (!IsTextType(Type)) return Data;
  const std::u16string wide = Wide(Data);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
}

std::string FromSystemData(DWORD Type, const std::vector<uint8_t>& Data, DWORD Size) {
  if (!IsTextType(Type)) return std::string(reinterpret_cast<const char*>(Data.data()), Size);
  // A text written by another program with an odd size loses its last, half character.
  std::u16string wide(Size / sizeof(char16_t), u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), Data.data(), wide.size() * sizeof(char16_t));
  return locale::WideToMultiByte(locale::CP_ACP, wide);
}

// Reads a whole value of Key (name in UTF-16) into Data; the value may grow between asking
// its size and reading it, so it is asked again then.
LSTATUS QueryWhole(::HKEY Key, const wchar_t* Name, DWORD& Type, std::vector<uint8_t>& Data,
                   DWORD& Size) {
  Size = 0;
  ::DWORD type = 0;
  ::DWORD size = 0;
  LSTATUS rc = ::RegQueryValueExW(Key, Name, nullptr, &type, nullptr, &size);
  while (rc == ERROR_SUCCESS) {
    Data.resize(size + 2);  // room for a NUL the system may add to a text written without one
    ::DWORD got = static_cast<::DWORD>(Data.size());
    rc = ::RegQueryValueExW(Key, Name, nullptr, &type, Data.data(), &got);
    if (rc == static_cast<LSTATUS>(ERROR_MORE_DATA)) {
      size = got > size ? got : size * 2 + 64;
      rc = ERROR_SUCCESS;
      continue;
    }
    if (rc == ERROR_SUCCESS) Size = got;
    break;
  }
  Type = type;
  return rc;
}

}  // namespace

// ---------------------------------------------------------------------------------------

bool MachineRegistryWritable() {
  KeepLastError keep;
  ::HKEY key = nullptr;
  const LSTATUS rc = ::RegOpenKeyExW(Sys(HKEY_LOCAL_MACHINE), L"SOFTWARE", 0,
                                     KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key);
  if (rc != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// ---------------------------------------------------------------------------------------
// Keys.

LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult) {
  if (phkResult == nullptr || (ulOptions & ~REG_OPTION_OPEN_LINK) != 0) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  KeepLastError keep;
  std::u16string path;
  if (const DWORD rc = SubKey(lpSubKey, path); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  ::HKEY out = nullptr;
  const LSTATUS rc = ::RegOpenKeyExW(Sys(hKey), W(path), ulOptions, samDesired, &out);
  if (rc != ERROR_SUCCESS) return rc;
  HKEY canonical = 0;
  if (path.empty() && Predefined(hKey, canonical)) {
    // The rights were granted; the predefined key itself is the answer.
    ::RegCloseKey(out);
    *phkResult = canonical;
    return ERROR_SUCCESS;
  }
  *phkResult = Lib(out);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass,
                        DWORD dwOptions, REGSAM samDesired, const void* lpSecurityAttributes,
                        PHKEY phkResult, DWORD* lpdwDisposition) {
  if (lpSubKey == nullptr || phkResult == nullptr || Reserved != 0 ||
      (dwOptions & ~(REG_OPTION_VOLATILE | REG_OPTION_OPEN_LINK)) != 0) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  KeepLastError keep;
  std::u16string path;
  if (const DWORD rc = SubKey(lpSubKey, path); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  std::u16string cls;
  if (lpClass != nullptr) cls = Wide(lpClass);
  ::HKEY out = nullptr;
  ::DWORD disposition = 0;
  const LSTATUS rc = ::RegCreateKeyExW(
      Sys(hKey), W(path), 0, lpClass != nullptr ? const_cast<wchar_t*>(W(cls)) : nullptr, dwOptions,
      samDesired, static_cast<::LPSECURITY_ATTRIBUTES>(const_cast<void*>(lpSecurityAttributes)),
      &out, &disposition);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpdwDisposition != nullptr) *lpdwDisposition = disposition;
  *phkResult = Lib(out);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
  HKEY canonical = 0;
  if (Predefined(hKey, canonical)) return static_cast<LSTATUS>(ERROR_SUCCESS);
  KeepLastError keep;
  // The system closes any handle it is given; one that is no key is left open here. Asking
  // for the key's facts tells: a handle of another kind fails with ERROR_INVALID_HANDLE.
  const ::HKEY key = Sys(hKey);
  if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr,
                         nullptr) == static_cast<LSTATUS>(ERROR_INVALID_HANDLE)) {
    return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
  }
  return ::RegCloseKey(key);
}

LSTATUS RegDeleteKeyA(HKEY hKey, const char* lpSubKey) {
  if (lpSubKey == nullptr) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  KeepLastError keep;
  std::u16string path;
  if (const DWORD rc = SubKey(lpSubKey, path); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  HKEY canonical = 0;
  if (path.empty() && Predefined(hKey, canonical)) {
    return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
  }
  return ::RegDeleteKeyW(Sys(hKey), W(path));
}

LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey) {
  KeepLastError keep;
  std::u16string path;
  if (const DWORD rc = SubKey(lpSubKey, path); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  HKEY canonical = 0;
  if (lpSubKey != nullptr && path.empty() && Predefined(hKey, canonical)) {
    return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
  }
  return ::RegDeleteTreeW(Sys(hKey), lpSubKey != nullptr ? W(path) : nullptr);
}

// ---------------------------------------------------------------------------------------
// Values.

LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                         uint8_t* lpData, DWORD* lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  KeepLastError keep;
  const std::u16string name = Wide(ValueName(lpValueName));
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  DWORD size = 0;
  if (lpcbData == nullptr) {
    // The type alone: no data need move.
    ::DWORD t = 0;
    const LSTATUS rc = ::RegQueryValueExW(Sys(hKey), W(name), nullptr, &t, nullptr, nullptr);
    if (rc == ERROR_SUCCESS && lpType != nullptr) *lpType = t;
    return rc;
  }
  const LSTATUS rc = QueryWhole(Sys(hKey), W(name), type, data, size);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpType != nullptr) *lpType = type;
  return PutData(FromSystemData(type, data, size), lpData, lpcbData);
}

LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType,
                       const uint8_t* lpData, DWORD cbData) {
  const std::string_view name = ValueName(lpValueName);
  if (RefusedWrite(name, Reserved, dwType, lpData, cbData)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  KeepLastError keep;
  const std::u16string wideName = Wide(name);
  const std::string data = ToSystemData(dwType, Stored(dwType, lpData, cbData));
  return ::RegSetValueExW(Sys(hKey), W(wideName), 0, dwType,
                          reinterpret_cast<const ::BYTE*>(data.data()),
                          static_cast<::DWORD>(data.size()));
}

LSTATUS RegDeleteValueA(HKEY hKey, const char* lpValueName) {
  KeepLastError keep;
  const std::u16string name = Wide(ValueName(lpValueName));
  return ::RegDeleteValueW(Sys(hKey), W(name));
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                      DWORD* lpReserved, DWORD* lpType, uint8_t* lpData, DWORD* lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  KeepLastError keep;
  const ::HKEY key = Sys(hKey);
  std::vector<wchar_t> name(MAX_VALUE_NAME + 1);
  const bool wantData = lpcbData != nullptr;
  std::vector<uint8_t> data(wantData ? 256 : 0);
  ::DWORD type = 0;
  LSTATUS rc;
  ::DWORD nameLen, size;
  while (true) {
    nameLen = static_cast<::DWORD>(name.size());
    size = static_cast<::DWORD>(data.size());
    rc = ::RegEnumValueW(key, dwIndex, name.data(), &nameLen, nullptr, &type,
                         wantData ? data.data() : nullptr, wantData ? &size : nullptr);
    // Only the data can be too large: the name's buffer takes the longest name there is.
    if (rc != static_cast<LSTATUS>(ERROR_MORE_DATA) || !wantData) break;
    data.resize(size > data.size() ? size + 2 : data.size() * 2);
  }
  if (rc != ERROR_SUCCESS) return rc;
  if (PutName(Ansi(name.data(), nameLen), lpValueName, lpcchValueName) != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(ERROR_MORE_DATA);
  }
  if (lpType != nullptr) *lpType = type;
  if (!wantData) return ERROR_SUCCESS;
  return PutData(FromSystemData(type, data, size), lpData, lpcbData);
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                      char* lpClass, DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr ||
      (lpClass != nullptr && lpcchClass == nullptr)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  KeepLastError keep;
  const ::HKEY key = Sys(hKey);
  std::vector<wchar_t> name(MAX_KEY_NAME + 1);
  std::vector<wchar_t> cls(lpClass != nullptr ? 256 : 0);
  ::FILETIME written{};
  LSTATUS rc;
  ::DWORD nameLen, classLen;
  for (int attempt = 0;; ++attempt) {
    nameLen = static_cast<::DWORD>(name.size());
    classLen = static_cast<::DWORD>(cls.size());
    rc = ::RegEnumKeyExW(key, dwIndex, name.data(), &nameLen, nullptr,
                         lpClass != nullptr ? cls.data() : nullptr,
                         lpClass != nullptr ? &classLen : nullptr, &written);
    if (rc != static_cast<LSTATUS>(ERROR_MORE_DATA) || attempt == 8) break;
    // A class longer than the buffer, or a name past the documented limit (which another
    // program may have made): larger buffers.
    name.resize(name.size() * 2);
    cls.resize(cls.size() * 2);
  }
  if (rc != ERROR_SUCCESS) return rc;
  if (PutName(Ansi(name.data(), nameLen), lpName, lpcchName) != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(ERROR_MORE_DATA);
  }
  if (lpClass != nullptr &&
      PutName(Ansi(cls.data(), classLen), lpClass, lpcchClass) != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(ERROR_MORE_DATA);
  }
  if (lpftLastWriteTime != nullptr) {
    *lpftLastWriteTime = FILETIME{written.dwLowDateTime, written.dwHighDateTime};
  }
  return ERROR_SUCCESS;
}

}  // namespace zuv::win
