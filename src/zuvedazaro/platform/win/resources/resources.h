// Module resources and resource updates, over the PE reader and writer of pe.h.
//
// A module is loaded only as a data file (LoadLibraryExA with LOAD_LIBRARY_AS_DATAFILE or
// LOAD_LIBRARY_AS_IMAGE_RESOURCE): its bytes are read once and its resources found in them.
// The library's own module (BuiltinModule) holds the resources compiled into the library.
// Module, resource and update handles are values of per-kind tables: 0 is none and a stale
// handle fails cleanly.
//
// Lookup follows the platform: a type or name is a number (MAKEINTRESOURCEA, or "#101" as
// text) or a name compared without regard to ASCII case. Where several languages exist and
// the neutral language is asked for, the neutral one is taken, then the user's default
// language, then the first in the file. An update stores names in upper case.
//
// An update writes nothing until EndUpdateResourceA commits; a discarded or failed update
// leaves the file as it was. On Linux the update reads the whole file at BeginUpdateResourceA
// and the commit builds the new image in memory with the PE writer of pe.h and replaces the
// file through the atomic whole-file writer; on Windows the update is the system's
// (BeginUpdateResourceW ...), which rebuilds and writes the image itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

using HMODULE = intptr_t;
using HINSTANCE = intptr_t;
using HRSRC = intptr_t;
using HGLOBAL = intptr_t;
using WORD = uint16_t;

inline const char* MAKEINTRESOURCEA(WORD Id) noexcept {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(Id));
}
inline bool IS_INTRESOURCE(const char* P) noexcept {
  return (reinterpret_cast<uintptr_t>(P) >> 16) == 0;
}

inline constexpr WORD RT_CURSOR_ID = 1;
inline constexpr WORD RT_BITMAP_ID = 2;
inline constexpr WORD RT_ICON_ID = 3;
inline constexpr WORD RT_STRING_ID = 6;
inline constexpr WORD RT_RCDATA_ID = 10;
inline constexpr WORD RT_GROUP_CURSOR_ID = 12;
inline constexpr WORD RT_GROUP_ICON_ID = 14;
inline constexpr WORD RT_VERSION_ID = 16;
inline constexpr WORD RT_MANIFEST_ID = 24;
inline const char* const RT_ICON = MAKEINTRESOURCEA(RT_ICON_ID);
inline const char* const RT_RCDATA = MAKEINTRESOURCEA(RT_RCDATA_ID);
inline const char* const RT_GROUP_ICON = MAKEINTRESOURCEA(RT_GROUP_ICON_ID);
inline const char* const RT_VERSION = MAKEINTRESOURCEA(RT_VERSION_ID);
inline const char* const RT_MANIFEST = MAKEINTRESOURCEA(RT_MANIFEST_ID);

inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;
inline constexpr WORD LANG_NEUTRAL = 0;

// Loads FileName (a Windows name) as a data file. 0 with ERROR_INVALID_PARAMETER when Flags
// ask for anything but a data-file load, ERROR_MOD_NOT_FOUND for a missing file,
// ERROR_BAD_EXE_FORMAT for a file that is not a PE image. hFile must be 0.
HMODULE LoadLibraryExA(const char* FileName, HANDLE hFile, DWORD Flags);
// Unloads a module from LoadLibraryExA; resource handles of it become invalid. FALSE with
// ERROR_INVALID_HANDLE for a handle that is not loaded (the built-in module stays).
BOOL FreeLibrary(HMODULE hModule);
// The module of the library's own compiled-in resources (always loaded).
HMODULE BuiltinModule();

// The resource (Type, Name) in the language chosen as above; 0 with
// ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HRSRC FindResourceA(HMODULE hModule, const char* Name, const char* Type);
// As FindResourceA for one language: an exact match, or with LANG_NEUTRAL the choice above.
// ERROR_RESOURCE_LANG_NOT_FOUND when the name exists in other languages only.
HRSRC FindResourceExA(HMODULE hModule, const char* Type, const char* Name, WORD Language);
// The data handle of a found resource; 0 with ERROR_INVALID_HANDLE for a stale one.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The bytes of a loaded resource, valid until its module is freed; null for a stale handle.
const void* LockResource(HGLOBAL hResData);
// The size in bytes; 0 for a stale handle.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources need no freeing: FALSE, as the platform answers.
BOOL FreeResource(HGLOBAL hResData);
// The language of a found resource (0 for a stale handle); for listing.
WORD ResourceLanguage(HRSRC hResInfo);

// One resource of a module, for listings: type and name as text ("#3" for a number, else the
// name in the ANSI code page).
struct ResourceInfo {
  std::string Type;
  std::string Name;
  WORD Language = 0;
  DWORD Size = 0;
  HRSRC Handle = 0;
};
// The resources of hModule in file order (types, names and languages ascending); empty for a
// stale handle.
std::vector<ResourceInfo> ListResources(HMODULE hModule);

// Begins an update of FileName's resources (all of them dropped when DeleteExisting). 0 with
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file, ERROR_ACCESS_DENIED for a
// read-only one, ERROR_BAD_EXE_FORMAT for a file that is not a PE image or whose resource
// tree is damaged (it could not be rewritten whole).
HANDLE BeginUpdateResourceA(const char* FileName, BOOL DeleteExisting);
// Adds or replaces (Type, Name, Language) with Size bytes of Data; a null Data with Size 0
// deletes it (FALSE with ERROR_RESOURCE_NAME_NOT_FOUND when there was none). A null Data with
// a non-zero Size is ERROR_INVALID_PARAMETER.
BOOL UpdateResourceA(HANDLE hUpdate, const char* Type, const char* Name, WORD Language,
                     const void* Data, DWORD Size);
// Ends the update and closes the handle: with Discard nothing is written (TRUE); otherwise
// the rebuilt file replaces the old one, or FALSE with the last error and the file unchanged.
BOOL EndUpdateResourceA(HANDLE hUpdate, BOOL Discard);
// How many update handles are open (begun and not yet ended).
size_t LiveResourceUpdateCount();
// How many modules LoadLibraryExA has loaded and FreeLibrary not yet freed.
size_t LiveModuleCount();

}  // namespace zuv::win
