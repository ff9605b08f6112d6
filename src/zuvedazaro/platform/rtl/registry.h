// TRegistry: one open key at a time under a root key, over the Win32 registry calls.
//
// Key paths: a leading "\" means "from the root" (otherwise a path is relative to the open key,
// or to the root when none is open); one trailing "\" is allowed. An empty component ("a\\b")
// or a component longer than 255 bytes makes the open fail. Opening with CanCreate makes every
// missing level. The access rights (Access, KEY_ALL_ACCESS by default) are those every open
// asks for, so without administrative rights a machine key does not open with the default
// rights even when it exists; OpenKeyReadOnly and KeyExists ask for reading only.
//
// Readers and writers work on the open key and raise ERegistryException with the platform's
// texts: "Failed to get data for 'NAME'" when a value cannot be read (missing, or larger than
// the type allows), "Invalid data type for 'NAME'" when it has another type, "Failed to set
// data for 'NAME'" when a write is refused, "Failed to create key KEY" from CreateKey.
// ReadString of a missing value is "" (no error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/registry/registry.h"

namespace zuv::rtl {

ZUV_DECLARE_EXCEPTION(ERegistryException, Exception);

enum TRegDataType : uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int32_t DataSize = 0;
};

class TRegistry : public TObject {
  ZUV_CLASS(TRegistry, TObject)

 public:
  TRegistry() = default;
  explicit TRegistry(win::REGSAM AAccess) : access_(AAccess) {}
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Setting the root closes the open key.
  win::HKEY RootKey() const noexcept { return root_; }
  void SetRootKey(win::HKEY Value);
  win::REGSAM Access() const noexcept { return access_; }
  void SetAccess(win::REGSAM Value) noexcept { access_ = Value; }
  // The open key (0 when none) and its path from the root, without leading "\".
  win::HKEY CurrentKey() const noexcept { return current_; }
  const AnsiString& CurrentPath() const noexcept { return path_; }

  // Opens Key with Access (creating missing levels when CanCreate); the open key is replaced
  // only on success.
  bool OpenKey(const AnsiString& Key, bool CanCreate);
  // Opens Key for reading only (Access becomes KEY_READ).
  bool OpenKeyReadOnly(const AnsiString& Key);
  void CloseKey();
  // Makes Key (and the missing levels) without opening it; raises "Failed to create key".
  bool CreateKey(const AnsiString& Key);
  // Whether Key can be opened for reading.
  bool KeyExists(const AnsiString& Key);
  // Deletes Key with every key and value below it, in one transaction (all or nothing). An
  // empty path, or one of backslashes only, is refused (false, nothing deleted): it would
  // name the open key or the root itself.
  bool DeleteKey(const AnsiString& Key);
  // True for a path that names no key below where it starts: empty or backslashes only.
  static bool IsEmptyPath(const AnsiString& Key) noexcept {
    return Key.find_first_not_of('\\') == AnsiString::npos;
  }

  bool ValueExists(const AnsiString& Name) const;
  bool DeleteValue(const AnsiString& Name);
  // Type and size of a value; false when it is missing.
  bool GetDataInfo(const AnsiString& Name, TRegDataInfo& Value) const;
  // Size in bytes, -1 when missing.
  int32_t GetDataSize(const AnsiString& Name) const;
  TRegDataType GetDataType(const AnsiString& Name) const;
  // Fill Strings (cleared first) with the value names in enumeration order / the subkey names.
  void GetValueNames(TStrings* Strings) const;
  void GetKeyNames(TStrings* Strings) const;
  bool HasSubKeys() const;

  // REG_SZ or REG_EXPAND_SZ (unexpanded), up to the first NUL; "" when missing.
  AnsiString ReadString(const AnsiString& Name) const;
  // REG_DWORD only.
  int32_t ReadInteger(const AnsiString& Name) const;
  bool ReadBool(const AnsiString& Name) const { return ReadInteger(Name) != 0; }
  // REG_BINARY of exactly 8 bytes: a little-endian IEEE double.
  double ReadFloat(const AnsiString& Name) const;
  // REG_BINARY (or a type the platform does not know) into Buffer; the data's size. Raises
  // when the data is larger than BufSize; 0 when the value is missing.
  int32_t ReadBinaryData(const AnsiString& Name, void* Buffer, int32_t BufSize) const;

  void WriteString(const AnsiString& Name, const AnsiString& Value);
  void WriteExpandString(const AnsiString& Name, const AnsiString& Value);
  void WriteInteger(const AnsiString& Name, int32_t Value);
  void WriteBool(const AnsiString& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
  void WriteFloat(const AnsiString& Name, double Value);
  void WriteBinaryData(const AnsiString& Name, const void* Buffer, int32_t BufSize);

 private:
  // The key a path starts from and the path without its leading "\"; Relative tells which.
  win::HKEY BaseKey(bool Relative) const;
  void PutData(const AnsiString& Name, const void* Buffer, int32_t BufSize, win::DWORD Type);
  // Reads at most BufSize bytes; the size read. Raises "Failed to get data".
  int32_t GetData(const AnsiString& Name, void* Buffer, int32_t BufSize,
                  TRegDataType& RegData) const;
  void ChangeKey(win::HKEY Key, const AnsiString& Path);

  win::HKEY root_ = win::HKEY_CURRENT_USER;
  win::HKEY current_ = 0;
  AnsiString path_;
  win::REGSAM access_ = win::KEY_ALL_ACCESS;
};

}  // namespace zuv::rtl
