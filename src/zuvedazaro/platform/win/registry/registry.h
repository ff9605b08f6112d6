// The registry: keys and typed values, reached through the Win32 registry calls. The *A calls
// take names and string data in the library's ANSI code page (zuv::locale::GetACP()).
//
// On Windows the calls forward to the system's registry (advapi32, its W functions, names
// and string data converted between the ANSI code page and UTF-16); the system then decides
// rights, orders, volatility, security and WOW64 views, and the handles are the system's.
// The rules below that are marked "both hosts" are checked by the library before it calls
// the system, so they hold the same way on either.
//
// On Linux a stand-in keeps the keys in SQLite databases. HKEY_CURRENT_USER lives in the
// user's database ($XDG_CONFIG_HOME/zuvedazaro/registry/user.db, WAL, mode 0600 in a 0700
// folder). HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CLASSES_ROOT (the machine's
// Software\Classes) live in the machine database (ZUV_MACHINE_REGISTRY, default
// /var/lib/zuvedazaro/registry/machine.db, rollback journal, mode 0644, so that users who
// cannot write it can still read it). ZUV_REGISTRY_DIR moves both files into one folder.
// Without write access to the machine database (or with ZUV_ADMIN=0) its keys open for
// reading only: asking for any write right, or writing through a predefined key, fails with
// ERROR_ACCESS_DENIED. docs/registry.md gives the schema. There, names of keys and values are
// compared without regard to ASCII case and keep the case they were first written with;
// subkeys enumerate in the order of their upper-cased names, values in the order they were
// first written. Every write is one transaction, so several threads and processes may write
// at once without losing each other's work. Key handles are entries of the kernel-handle
// table (handles.h). Volatile keys are kept like any other; security descriptors, links and
// WOW64 views do not exist (their flags are accepted and ignored).
//
// Both hosts: the calls return ERROR_SUCCESS or a Win32 error code and leave the last error
// alone. The predefined keys are fixed values that need no opening or closing (also accepted
// in their 32-bit form, 0x80000000 and up, as a 32-bit root value widens). A string value
// (REG_SZ, REG_EXPAND_SZ) is stored with its terminating NUL even when the caller's size left
// it out, and a REG_MULTI_SZ with its closing empty string, so a reader never gets an
// unterminated string. REG_DWORD and REG_QWORD data must be 4 and 8 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/files_time.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

using HKEY = HANDLE;
using REGSAM = DWORD;
using LSTATUS = LONG;
using PHKEY = HKEY*;

// The predefined keys, sign-extended as on 64-bit Windows.
inline constexpr HKEY HKEY_CLASSES_ROOT = static_cast<HKEY>(static_cast<int32_t>(0x80000000));
inline constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(static_cast<int32_t>(0x80000001));
inline constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(static_cast<int32_t>(0x80000002));
inline constexpr HKEY HKEY_USERS = static_cast<HKEY>(static_cast<int32_t>(0x80000003));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
// GENERIC_READ, GENERIC_WRITE, GENERIC_EXECUTE and GENERIC_ALL (files.h) map to KEY_READ,
// KEY_WRITE, KEY_EXECUTE and KEY_ALL_ACCESS.
inline constexpr REGSAM KEY_READ =
    READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Options and dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_OPTION_OPEN_LINK = 8;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key name (one path component) and value name, in bytes.
inline constexpr DWORD MAX_KEY_NAME = 255;
inline constexpr DWORD MAX_VALUE_NAME = 16383;

// ---------------------------------------------------------------------------------------
// The stand-in's settings (Linux only: Windows keeps its registry itself). Read from the
// environment on first use; the calls set them instead. A change takes effect for keys
// opened afterwards (handles already open keep their database).
#ifndef _WIN32
struct RegistrySettings {
  std::string Dir;        // ZUV_REGISTRY_DIR: the folder of both files (empty: defaults)
  std::string MachineDb;  // ZUV_MACHINE_REGISTRY: the machine database (empty: default)
  // ZUV_ADMIN: false makes the machine hive read-only; true or unset lets the host decide
  // (write access to the database and its folder). It never grants what the host refuses.
  std::optional<bool> Admin;
};

void SetRegistrySettings(const RegistrySettings& Settings);
// Reads ZUV_REGISTRY_DIR, ZUV_MACHINE_REGISTRY and ZUV_ADMIN (and XDG_CONFIG_HOME) again.
void ReloadRegistrySettings();
// Where the databases are under the current settings.
std::string UserRegistryPath();
std::string MachineRegistryPath();
#endif

// Whether this process may write the machine hive. Linux: write access to the machine
// database (opened when needed). Windows: whether HKEY_LOCAL_MACHINE\SOFTWARE opens for
// setting values and creating subkeys.
bool MachineRegistryWritable();

// ---------------------------------------------------------------------------------------
// The Win32 calls. Both hosts: a sub-key path is relative to hKey, components separated by
// "\"; one trailing "\" is allowed, a leading one or an empty component gives
// ERROR_BAD_PATHNAME, a component longer than MAX_KEY_NAME bytes ERROR_INVALID_PARAMETER. A
// value name that is null or empty names the key's default value. A handle whose key was
// deleted meanwhile fails with ERROR_KEY_DELETED; one that is no key handle with
// ERROR_INVALID_HANDLE (RegCloseKey then leaves it open).

// Opens hKey\lpSubKey (null or empty: hKey itself; a predefined hKey is then returned as
// it is) with the rights samDesired. ERROR_FILE_NOT_FOUND when a key on the way is missing,
// ERROR_ACCESS_DENIED for a write right on a read-only hive. ulOptions: 0 or
// REG_OPTION_OPEN_LINK (on Linux links do not exist and it opens the key).
LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
// Opens hKey\lpSubKey, creating every missing level (lpClass, when given, is stored as the
// class of the new key). *lpdwDisposition (optional) tells REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY. Creating needs write access (ERROR_ACCESS_DENIED otherwise, also
// when hKey lacks KEY_CREATE_SUB_KEY); opening an existing key for reading does not.
// lpSubKey must not be null; empty opens hKey itself.
LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass,
                        DWORD dwOptions, REGSAM samDesired, const void* lpSecurityAttributes,
                        PHKEY phkResult, DWORD* lpdwDisposition);
// Closes a key handle; a predefined key is left as it is (ERROR_SUCCESS).
LSTATUS RegCloseKey(HKEY hKey);

// Reads a value (needs KEY_QUERY_VALUE). lpReserved must be null. *lpType (optional) gets the
// type. With lpData null, *lpcbData (when given) gets the size; otherwise *lpcbData is the
// buffer's size on entry and the data's size on return, and a buffer too small gives
// ERROR_MORE_DATA with the size needed (the buffer is left as it was). A string's size
// counts its NUL. ERROR_FILE_NOT_FOUND for a missing value (the default value too, until set).
LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                         uint8_t* lpData, DWORD* lpcbData);
// Writes a value of dwType (needs KEY_SET_VALUE), cbData bytes of lpData; a value that
// exists keeps its place in the enumeration and the name it was first written with.
LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType,
                       const uint8_t* lpData, DWORD cbData);
// Deletes a value (needs KEY_SET_VALUE); ERROR_FILE_NOT_FOUND when there is none.
LSTATUS RegDeleteValueA(HKEY hKey, const char* lpValueName);
// Deletes hKey\lpSubKey with its values (empty lpSubKey: the key of hKey). As on Windows
// NT, a key that has subkeys is not deleted (ERROR_ACCESS_DENIED); RegDeleteTreeA deletes
// a whole subtree. A predefined key itself cannot be deleted (ERROR_ACCESS_DENIED).
LSTATUS RegDeleteKeyA(HKEY hKey, const char* lpSubKey);
// Deletes hKey\lpSubKey with every key and value below it; with lpSubKey null, deletes the
// values and subkeys of hKey but keeps the key. On Linux one transaction, all or nothing; on
// Windows the system deletes key by key.
LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey);

// The dwIndex-th value (needs KEY_QUERY_VALUE): its name into lpValueName, whose size in
// bytes with the NUL is *lpcchValueName on entry and the name's length without NUL on return
// (a buffer too small gives ERROR_MORE_DATA, *lpcchValueName unchanged); type and data as
// RegQueryValueExA. ERROR_NO_MORE_ITEMS past the last one.
LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                      DWORD* lpReserved, DWORD* lpType, uint8_t* lpData, DWORD* lpcbData);
// The dwIndex-th subkey (needs KEY_ENUMERATE_SUB_KEYS): its name as RegEnumValueA's, its
// class into lpClass/lpcchClass (optional, same rules) and its last write time (optional).
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                      char* lpClass, DWORD* lpcchClass, FILETIME* lpftLastWriteTime);

// A string value of hKey (REG_SZ or REG_EXPAND_SZ, the latter unexpanded) as text up to its
// first NUL. ERROR_FILE_NOT_FOUND when missing, ERROR_INVALID_DATATYPE for another type.
LSTATUS RegQueryStringValue(HKEY hKey, const char* lpValueName, std::string& Value);

}  // namespace zuv::win
