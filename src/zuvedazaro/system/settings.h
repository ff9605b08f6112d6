// Single settings in the registry and in INI files, one call each: every call opens what it
// needs, does one thing and closes again, and turns failure into a default result (WriteINI
// excepted, which raises the INI write error).
//
// The registry writer picks the stored type from the variant's kind: an ordinal (the integer
// kinds and Boolean) is a REG_DWORD, a float (single, double, currency) an 8-byte REG_BINARY
// double, anything else REG_SZ text. An ordinal outside the signed 32-bit range is not
// written (WriteReg is false): it would not fit a REG_DWORD.
//
// The INI functions address a file as the profile functions do: a name without "\" or "/" is
// a file of the Windows folder, wherever the current folder is, and the readers test that
// same file for existence.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"
#include "zuvedazaro/platform/win/registry/registry.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// Opens Key with full access, creating it when missing, and writes Value under Name. False
// when the key cannot be opened or created, access is denied or the value does not convert.
bool WriteReg(win::HKEY Root, const AnsiString& Key, const AnsiString& Name,
              const rtl::Variant& Value);
// The REG_SZ or REG_EXPAND_SZ value (unexpanded); "" on any failure or another type.
AnsiString ReadRegString(win::HKEY Root, const AnsiString& Key, const AnsiString& Name);
// The REG_DWORD value; 0 on any failure or another type.
int32_t ReadRegInteger(win::HKEY Root, const AnsiString& Key, const AnsiString& Name);
// The REG_BINARY value of exactly 8 bytes as a double; 0.0 otherwise.
double ReadRegFloat(win::HKEY Root, const AnsiString& Key, const AnsiString& Name);
// ReadRegInteger is not 0.
bool ReadRegBoolean(win::HKEY Root, const AnsiString& Key, const AnsiString& Name);
// Key can be opened for reading.
bool IsKeyExists(win::HKEY Root, const AnsiString& Key);
// Key exists, opens with full access (without being created) and holds the value Name. A key
// that can be read but not opened with full access (a machine key without administrative
// rights) answers false.
bool IsValueExists(win::HKEY Root, const AnsiString& Key, const AnsiString& Name);
// Clears Names, then adds the value names of Key in enumeration order (first written first).
void ReadRegNames(win::HKEY Root, const AnsiString& Key, rtl::TStrings* Names);
// True when Key does not exist; otherwise deletes it with everything below it, all or
// nothing, and tells whether it did. An empty path, or backslashes only, is false and deletes
// nothing (it would name the root).
bool DeleteRegKey(win::HKEY Root, const AnsiString& Key);
// Opens Key with full access, creating it when missing (so a missing key is left created and
// empty), and deletes the value Name; false when there was no such value or on any error.
bool DeleteRegName(win::HKEY Root, const AnsiString& Key, const AnsiString& Name);

// Writes Value under Ident in Section (file and section are made when missing): an ordinal as
// its exact decimal text, a float as FloatToStr with the user's decimal separator, anything
// else as its text. True; raises EIniFileException when the write is refused, and for a
// section, key or value that would add lines (CR, LF, NUL, "]" in a section, "=" in a key, a
// key starting with "[" or ";").
bool WriteINI(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Ident,
              const rtl::Variant& Value);
// The stored text; Default when the file or the key is missing.
AnsiString ReadINIString(const AnsiString& FileName, const AnsiString& Section,
                         const AnsiString& Ident, const AnsiString& Default);
// The stored integer (decimal, "$" or "0x" hexadecimal); Default when the file or key is
// missing or the text is not an integer ("12abc").
int32_t ReadINIInteger(const AnsiString& FileName, const AnsiString& Section,
                       const AnsiString& Ident, int32_t Default);
// The stored number in the user's number format; Default when the file or key is missing, the
// text is empty or not a number.
double ReadINIFloat(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Ident,
                    double Default);
// The stored integer, with Ord(Default) for a missing or non-integer text, is not 0.
bool ReadINIBoolean(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Ident,
                    bool Default);
// Section is in the file and holds at least one key; false for a missing file.
bool IsSectionExists(const AnsiString& FileName, const AnsiString& Section);

}  // namespace zuv::kelfunction
