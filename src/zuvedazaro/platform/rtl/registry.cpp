/*
 * Holds at most one registry key open and resolves each path either from that key or from the
 * root. Path methods split the path with IsRelative, choose the starting handle with BaseKey and
 * pass both to a Win32 call; OpenKey then installs the new handle through ChangeKey, which closes
 * the old one. Value methods act on current_, so OpenKey has to come first. Typed readers fetch
 * through GetData and check the type themselves, and typed writers go through PutData.
 */
#include "zuvedazaro/platform/rtl/registry.h"

#include <cstring>

namespace zuv::rtl {

using namespace zuv::win;

namespace {

[[noreturn]] void ReadError(const AnsiString& Name) {
  throw ERegistryException("Invalid data type for '" + Name + "'");
}

// Types without a case, REG_MULTI_SZ for example, become rdUnknown: ReadBinaryData still accepts
// them, the other typed readers raise.
TRegDataType DataTypeOf(DWORD Type) {
  switch (Type) {
    case REG_SZ:
      return rdString;
    case REG_EXPAND_SZ:
      return rdExpandString;
    case REG_DWORD:
      return rdInteger;
    case REG_BINARY:
      return rdBinary;
    default:
      return rdUnknown;
  }
}

// A path is relative unless it starts with "\"; the returned path lacks that backslash.
bool IsRelative(const AnsiString& Key, AnsiString& Path) {
  // An empty key counts as relative. "\Software\App" gives false and "Software\App";
  // "Software\App" gives true and stays unchanged.
  const bool relative = Key.empty() || Key[0] != '\\';
  Path = relative ? Key : Key.substr(1);
  return relative;
}

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY Value) {
  // Setting the same root again keeps the open key; another root closes it, because current_ and
  // path_ belong to the old one.
  if (Value == root_) return;
  CloseKey();
  root_ = Value;
}

HKEY TRegistry::BaseKey(bool Relative) const {
  return current_ == 0 || !Relative ? root_ : current_;
}

// Takes ownership of Key. Path must not refer to path_, which CloseKey clears before the
// assignment; OpenKey passes a local string.
void TRegistry::ChangeKey(HKEY Key, const AnsiString& Path) {
  CloseKey();
  current_ = Key;
  path_ = Path;
}

// Zeroing current_ turns a second call into a no-op, so the destructor and ChangeKey can call it
// without a test.
void TRegistry::CloseKey() {
  if (current_ != 0) RegCloseKey(current_);
  current_ = 0;
  path_.clear();
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
  AnsiString sub;
  const bool relative = IsRelative(Key, sub);
  HKEY key = 0;
  LSTATUS rc;
  // An empty path has no level to create, so it is opened even when CanCreate is set.
  if (!CanCreate || sub.empty()) {
    rc = RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, access_, &key);
  } else {
    rc = RegCreateKeyExA(BaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         access_, nullptr, &key, nullptr);
  }
  // Returns before a member changes, so a failed open leaves the previous key and path in place.
  if (rc != ERROR_SUCCESS) return false;
  if (!sub.empty() && sub.back() == '\\') sub.pop_back();
  AnsiString path = sub;
  // With "Software\App" open, relative "Sub\" is recorded as "Software\App\Sub". An absolute path
  // replaces the recorded one.
  if (current_ != 0 && relative) {
    path = sub.empty() ? path_ : (path_.empty() ? sub : path_ + "\\" + sub);
  }
  // The key itself (an empty path) stays open under its own handle.
  if (key == current_) return true;
  ChangeKey(key, path);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& Key) {
  // Must precede OpenKey, which reads access_. KEY_READ stays in force for later opens, even if
  // this one fails, until SetAccess changes it.
  access_ = KEY_READ;
  return OpenKey(Key, false);
}

bool TRegistry::CreateKey(const AnsiString& Key) {
  AnsiString sub;
  const bool relative = IsRelative(Key, sub);
  HKEY key = 0;
  // RegCreateKeyExA also opens a key that already exists, so that counts as success. Failure
  // raises; false is never returned.
  const LSTATUS rc = RegCreateKeyExA(BaseKey(relative), sub.c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, access_, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) throw ERegistryException("Failed to create key " + Key);
  RegCloseKey(key);
  return true;
}

bool TRegistry::KeyExists(const AnsiString& Key) {
  AnsiString sub;
  const bool relative = IsRelative(Key, sub);
  HKEY key = 0;
  if (RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  // An empty path can yield the starting handle itself, and closing that would shut the key still
  // in use.
  if (key != BaseKey(relative)) RegCloseKey(key);
  return true;
}

bool TRegistry::DeleteKey(const AnsiString& Key) {
  AnsiString sub;
  const bool relative = IsRelative(Key, sub);
  if (IsEmptyPath(sub)) return false;
  return RegDeleteTreeA(BaseKey(relative), sub.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const AnsiString& Name) const {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const AnsiString& Name) {
  return RegDeleteValueA(current_, Name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::GetDataInfo(const AnsiString& Name, TRegDataInfo& Value) const {
  DWORD type = REG_NONE;
  DWORD size = 0;
  // Reset first so that a missing value leaves rdUnknown and size 0; GetDataType relies on this
  // and ignores the result.
  Value = TRegDataInfo{};
  // The null data pointer asks for type and size only.
  if (RegQueryValueExA(current_, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  Value.RegData = DataTypeOf(type);
  Value.DataSize = static_cast<int32_t>(size);
  return true;
}

int32_t TRegistry::GetDataSize(const AnsiString& Name) const {
  TRegDataInfo info;
  return GetDataInfo(Name, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const AnsiString& Name) const {
  TRegDataInfo info;
  GetDataInfo(Name, info);
  return info.RegData;
}

void TRegistry::GetValueNames(TStrings* Strings) const {
  Strings->Clear();
  std::string name(MAX_VALUE_NAME + 1, '\0');
  for (DWORD i = 0;; ++i) {
    // len is the capacity on entry and the name's length without its NUL on return, so it is set
    // again for each call.
    DWORD len = static_cast<DWORD>(name.size());
    if (RegEnumValueA(current_, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    Strings->Add(name.substr(0, len));
  }
}

void TRegistry::GetKeyNames(TStrings* Strings) const {
  Strings->Clear();
  char name[MAX_KEY_NAME + 1];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(current_, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    Strings->Add(AnsiString(name, len));
  }
}

bool TRegistry::HasSubKeys() const {
  char name[MAX_KEY_NAME + 1];
  DWORD len = sizeof name;
  return RegEnumKeyExA(current_, 0, name, &len, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

int32_t TRegistry::GetData(const AnsiString& Name, void* Buffer, int32_t BufSize,
                           TRegDataType& RegData) const {
  DWORD type = REG_NONE;
  // A negative size becomes 0 rather than a huge unsigned capacity. On return size holds the bytes
  // the value occupies; a value larger than the buffer makes the query fail, which raises.
  DWORD size = static_cast<DWORD>(BufSize < 0 ? 0 : BufSize);
  if (RegQueryValueExA(current_, Name.c_str(), nullptr, &type, static_cast<uint8_t*>(Buffer),
                       &size) != ERROR_SUCCESS) {
    throw ERegistryException("Failed to get data for '" + Name + "'");
  }
  RegData = DataTypeOf(type);
  return static_cast<int32_t>(size);
}

void TRegistry::PutData(const AnsiString& Name, const void* Buffer, int32_t BufSize, DWORD Type) {
  if (BufSize < 0 ||
      RegSetValueExA(current_, Name.c_str(), 0, Type, static_cast<const uint8_t*>(Buffer),
                     static_cast<DWORD>(BufSize)) != ERROR_SUCCESS) {
    throw ERegistryException("Failed to set data for '" + Name + "'");
  }
}

AnsiString TRegistry::ReadString(const AnsiString& Name) const {
  const int32_t len = GetDataSize(Name);
  // Missing (-1) and zero-length values both give "" here, before the type is checked.
  if (len <= 0) return {};
  AnsiString data(static_cast<std::size_t>(len), '\0');
  TRegDataType type = rdUnknown;
  const int32_t got = GetData(Name, data.data(), len, type);
  if (type != rdString && type != rdExpandString) ReadError(Name);
  // "abc" written by WriteString occupies 4 bytes and is cut back to 3. The bound got covers data
  // stored without a NUL.
  data.resize(::strnlen(data.data(), static_cast<std::size_t>(got)));
  return data;
}

int32_t TRegistry::ReadInteger(const AnsiString& Name) const {
  int32_t value = 0;
  TRegDataType type = rdUnknown;
  // A value longer than 4 bytes already fails in GetData, so a long string raises "Failed to get
  // data", not the type error.
  GetData(Name, &value, sizeof value, type);
  if (type != rdInteger) ReadError(Name);
  return value;
}

double TRegistry::ReadFloat(const AnsiString& Name) const {
  double value = 0;
  TRegDataType type = rdUnknown;
  const int32_t len = GetData(Name, &value, sizeof value, type);
  // A shorter binary value passes GetData but fills only part of value; the length test rejects
  // it.
  if (type != rdBinary || len != static_cast<int32_t>(sizeof value)) ReadError(Name);
  return value;
}

int32_t TRegistry::ReadBinaryData(const AnsiString& Name, void* Buffer, int32_t BufSize) const {
  TRegDataInfo info;
  if (!GetDataInfo(Name, info)) return 0;
  // Oversized data is caught here and so reports the type error.
  if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > BufSize) {
    ReadError(Name);
  }
  TRegDataType type = rdUnknown;
  return GetData(Name, Buffer, info.DataSize, type);
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
  // The extra byte stores the terminating NUL that REG_SZ data carries.
  PutData(Name, Value.c_str(), static_cast<int32_t>(Value.size() + 1), REG_SZ);
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
  PutData(Name, Value.c_str(), static_cast<int32_t>(Value.size() + 1), REG_EXPAND_SZ);
}

void TRegistry::WriteInteger(const AnsiString& Name, int32_t Value) {
  PutData(Name, &Value, sizeof Value, REG_DWORD);
}

void TRegistry::WriteFloat(const AnsiString& Name, double Value) {
  PutData(Name, &Value, sizeof Value, REG_BINARY);
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int32_t BufSize) {
  PutData(Name, Buffer, BufSize, REG_BINARY);
}

}  // namespace zuv::rtl
