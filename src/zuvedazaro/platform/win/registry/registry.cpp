// What the registry calls of both hosts share: the rules of key paths, value data and the
// caller's buffers, and the string reader built on RegQueryValueExA.
#include "zuvedazaro/platform/win/registry/registry.h"

#include <algorithm>
#include <cstring>

#include "zuvedazaro/platform/win/registry/registry_rules.h"

namespace zuv::win {

namespace registry_rules {

bool Predefined(HKEY Key, HKEY& Canonical) {
  // The 32-bit form (a root kept in an unsigned 32-bit value) counts as the same key.
  const auto low = static_cast<uint64_t>(Key) & 0xFFFFFFFFu;
  // The upper half must be all zeros or all ones, so 0x80000002 and 0xFFFFFFFF80000002 both pass,
  // while a handle with other upper bits is refused even if its low half matches.
  const bool wide =
      static_cast<uint64_t>(Key) >> 32 == 0 || static_cast<uint64_t>(Key) >> 32 == 0xFFFFFFFFu;
  if (!wide || low < 0x80000000u || low > 0x80000003u) return false;
  // The step through int32_t sign-extends: 0x80000002 becomes 0xFFFFFFFF80000002, the value of
  // HKEY_LOCAL_MACHINE, so callers can compare Canonical with the constants by ==.
  Canonical = static_cast<HKEY>(static_cast<int32_t>(static_cast<uint32_t>(low)));
  return true;
}

// Parts gets views into Path, not copies, so Path must outlive them. After an error Parts may
// still hold the components before the bad one.
DWORD SplitPath(const char* Path, std::vector<std::string_view>& Parts) {
  Parts.clear();
  if (Path == nullptr) return ERROR_SUCCESS;
  std::string_view rest(Path);
  // Just one separator is dropped: "A\B\" gives A and B, but "A\\" leaves "A\", whose empty last
  // component fails in the loop.
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  // A lone "\" is empty by now, yet it is not the empty path that names the key itself.
  if (rest.empty()) return std::string_view(Path).empty() ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
  while (true) {
    const std::size_t cut = rest.find('\\');
    const std::string_view part = rest.substr(0, cut);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
    Parts.push_back(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return ERROR_SUCCESS;
}

std::string_view ValueName(const char* Name) {
  return Name == nullptr ? std::string_view() : std::string_view(Name);
}

bool RefusedWrite(std::string_view Name, DWORD Reserved, DWORD dwType, const uint8_t* lpData,
                  DWORD cbData) {
  return Reserved != 0 || (lpData == nullptr && cbData != 0) || Name.size() > MAX_VALUE_NAME ||
         ((dwType == REG_DWORD || dwType == REG_DWORD_BIG_ENDIAN) && cbData != 4) ||
         (dwType == REG_QWORD && cbData != 8);
}

bool IsTextType(DWORD Type) {
  return Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ;
}

std::string Stored(DWORD Type, const uint8_t* Data, DWORD Size) {
  std::string data;
  if (Size != 0) data.assign(reinterpret_cast<const char*>(Data), Size);
  if (IsTextType(Type)) {
    if (data.empty() || data.back() != '\0') data.push_back('\0');
    // With "a" and one NUL the byte before the last is 'a', so a second NUL closes the list. The
    // size test keeps the index in range for an empty list, which stays a single NUL.
    if (Type == REG_MULTI_SZ && data.size() > 1 && data[data.size() - 2] != '\0') {
      data.push_back('\0');
    }
  }
  return data;
}

// With lpData set, lpcbData must not be null: it is read unchecked below.
LSTATUS PutData(std::string_view Data, uint8_t* lpData, DWORD* lpcbData) {
  const auto size = static_cast<DWORD>(Data.size());
  if (lpData == nullptr) {
    if (lpcbData != nullptr) *lpcbData = size;
    return ERROR_SUCCESS;
  }
  if (*lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (size != 0) std::memcpy(lpData, Data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

LSTATUS PutName(std::string_view Name, char* lpName, DWORD* lpcch) {
  // Equality fails too, as the NUL needs a byte: a 3-byte name takes a buffer of 4.
  if (*lpcch <= Name.size()) return ERROR_MORE_DATA;
  if (!Name.empty()) std::memcpy(lpName, Name.data(), Name.size());
  lpName[Name.size()] = '\0';
  *lpcch = static_cast<DWORD>(Name.size());
  return ERROR_SUCCESS;
}

}  // namespace registry_rules

LSTATUS RegQueryStringValue(HKEY hKey, const char* lpValueName, std::string& Value) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::string data;
  LSTATUS rc;
  // The value may grow between asking its size and reading it: ask again then.
  do {
    rc = RegQueryValueExA(hKey, lpValueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    data.resize(size);
    // data() is not null even for an empty string, so this call reads and is not taken for another
    // size query.
    rc = RegQueryValueExA(hKey, lpValueName, nullptr, &type,
                          reinterpret_cast<uint8_t*>(data.data()), &size);
  } while (rc == static_cast<LSTATUS>(ERROR_MORE_DATA));
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return static_cast<LSTATUS>(ERROR_INVALID_DATATYPE);
  }
  // The value may also have shrunk since the first call; size now holds what was really read.
  data.resize(size);
  Value.assign(data.begin(), std::find(data.begin(), data.end(), '\0'));
  return ERROR_SUCCESS;
}

}  // namespace zuv::win
