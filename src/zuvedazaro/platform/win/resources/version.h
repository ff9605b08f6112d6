// Version information of PE files: the RT_VERSION resource (a VS_VERSIONINFO tree of
// length-prefixed records), read through the module reader of resources.h on Linux and by the
// system (GetFileVersionInfoW, VerQueryValueW) on Windows.
//
// The resource taken is the first RT_VERSION name in the file, in the language chosen as
// FindResourceA chooses it. Every record's length is bounded by its parent and the block; a
// record shorter than its own header ends its level, so no length can loop the walk; records
// nest at most eight deep. The block GetFileVersionInfoA fills is the resource followed by
// the ANSI forms of its text values, which VerQueryValueA hands out for string queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

using UINT = uint32_t;

// VS_FIXEDFILEINFO, 52 bytes, as the "\" query returns it.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

// The block GetFileVersionInfoA fills, made from the bytes of an RT_VERSION resource; false
// when its root record is damaged or not VS_VERSION_INFO.
bool VersionBlockFromResource(std::string_view Resource, std::string& Block);

// The size of the block GetFileVersionInfoA needs; 0 with the last error set when the file is
// missing or not a PE image, has no version resource (ERROR_RESOURCE_TYPE_NOT_FOUND) or one
// whose root record is damaged (ERROR_BAD_FORMAT). *lpdwHandle (when given) is set to 0.
DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle);
// Fills lpData with the block; FALSE with ERROR_INSUFFICIENT_BUFFER when dwLen is smaller
// than GetFileVersionInfoSizeA's size, and with its errors otherwise.
BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData);
// Queries a block from GetFileVersionInfoA: "\" gives the fixed record (bytes),
// "\VarFileInfo\Translation" the language and code-page pairs (bytes),
// "\StringFileInfo\LLLLCCCC\Name" the ANSI text (length in characters with the NUL). Keys
// compare without regard to case. FALSE when the record is missing or has no value.
BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen);

}  // namespace zuv::win
