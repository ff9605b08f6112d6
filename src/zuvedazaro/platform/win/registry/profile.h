// The profile functions: settings in INI files with the Windows rules.
//
// The library reads and writes the files itself on both hosts (only the file access is the
// host's): on Windows too, rather than the system's profile calls, because those rewrite a
// file in place (a killed writer can leave half of it, writers in several processes can lose
// each other's entries), read no UTF-8 file with a byte-order mark and read values only as far
// as the caller's buffer goes.
//
// Addressing: a file name without "\" or "/" is a file of the Windows folder
// (GetWindowsDirectoryA: C:\windows on Linux); any other name is a Windows path (relative ones
// against the current folder). Sections and keys are found without regard to ASCII case; of
// duplicate sections and keys the first wins.
//
// Reading: a file may be ANSI (the process's code page), UTF-8 with a byte-order mark or
// UTF-16LE with its mark; texts are handed over in the ANSI code page. Lines end with CR LF,
// LF or CR. "[name]" starts a section (blanks around the name are dropped; a line without "]"
// names the section with the rest of the line). A line whose first non-blank character is
// ";" is a comment. "key=value" is a key: blanks around the key and the value are dropped,
// and a value enclosed in a pair of double or single quotes loses them. A line without "="
// is a key with an empty value. Lines before the first section belong to no section. Values
// of any length are read whole.
//
// Writing: a new key goes after the last key of its section (right after the header when it
// has none), a new section at the end of the file. Other lines, comments included, are kept;
// every line is written with CR LF, in the encoding the file had (ANSI for a new file). The
// whole new file replaces the old one in one step (AtomicFileWriter: its mode (on Linux) and
// hidden and system attributes are kept and the archive attribute is set), under an exclusive
// lock (flock on Linux, LockFileEx on Windows) on the lock file ".NAME.lock" beside it, so
// that writers in several processes never lose each other's entries and a killed writer
// leaves the old or the new file (a name too long for that lock file name locks
// ".zuvedazaro-HASH.lock" instead). A section with CR, LF,
// NUL or "]", a key with CR, LF, NUL or "=" or starting with "[" or ";", or a value with CR,
// LF or NUL is refused (ERROR_INVALID_PARAMETER): it would add lines to the file. A folder
// that does not exist fails with ERROR_PATH_NOT_FOUND, a read-only file with
// ERROR_ACCESS_DENIED.
//
// A file that was read is kept parsed and read again only when its size, modification or
// change time or identity (device and inode; on Windows volume and file index) changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// The Windows name of the file the profile functions use for FileName; empty when it cannot
// be formed.
std::string ProfileFileName(std::string_view FileName);
// Whether that file exists.
bool ProfileFileExists(std::string_view FileName);

// True when Section, Key and Value (any of them may be absent: pass a null pointer through
// the Win32 calls) may be written without adding lines.
bool IsValidProfileSection(std::string_view Section) noexcept;
bool IsValidProfileKey(std::string_view Key) noexcept;
bool IsValidProfileValue(std::string_view Value) noexcept;

// Reading without buffer limits. False when the file, the section or the key is missing (a
// file that cannot be read counts as missing).
bool ReadProfileString(std::string_view FileName, std::string_view Section, std::string_view Key,
                       std::string& Value);
// The key names of Section in file order (duplicates once); empty when it is missing.
std::vector<std::string> ReadProfileKeys(std::string_view FileName, std::string_view Section);
// The section names in file order (duplicates once).
std::vector<std::string> ReadProfileSections(std::string_view FileName);
// The "key=value" lines of Section (key and value without surrounding blanks, the value as
// written, quotes included), first occurrence of each key.
std::vector<std::string> ReadProfileSection(std::string_view FileName, std::string_view Section);

// Writing. Value null deletes the key; Key null deletes the section (every section of that
// name). FALSE with the last error set when refused; nothing is changed then.
BOOL WriteProfileString(std::string_view FileName, std::string_view Section, const char* Key,
                        const char* Value);

struct ProfileSectionData {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Keys;
};
// Replaces the whole file by Sections (written in order, CR LF, ANSI) in one step under the
// file's lock. FALSE with the last error set when refused (the old file is then unchanged);
// every name and value is checked as above first.
BOOL WriteWholeProfile(std::string_view FileName, const std::vector<ProfileSectionData>& Sections);

// ---------------------------------------------------------------------------------------
// The Win32 calls.

// lpAppName null: the section names; lpKeyName null: the key names of the section; each
// followed by a NUL, the list by a second NUL. Otherwise the value, or lpDefault (its trailing
// blanks dropped; null is "") when the key is missing. Returns the count copied without the
// final NUL; a buffer too small gets a cut result and nSize - 1 (a value) or nSize - 2 (a
// list).
DWORD GetPrivateProfileStringA(const char* lpAppName, const char* lpKeyName, const char* lpDefault,
                               char* lpReturnedString, DWORD nSize, const char* lpFileName);
// The value read as a decimal integer (leading blanks and a sign allowed, reading stops at the
// first other character, so a value without digits is 0); nDefault when the key is missing.
uint32_t GetPrivateProfileIntA(const char* lpAppName, const char* lpKeyName, int32_t nDefault,
                               const char* lpFileName);
// The "key=value" lines of a section (ReadProfileSection), each followed by a NUL, the list by
// a second NUL; cut as GetPrivateProfileStringA cuts a list.
DWORD GetPrivateProfileSectionA(const char* lpAppName, char* lpReturnedString, DWORD nSize,
                                const char* lpFileName);
// The section names, as GetPrivateProfileStringA with lpAppName null.
DWORD GetPrivateProfileSectionNamesA(char* lpszReturnBuffer, DWORD nSize, const char* lpFileName);
// Writes lpString under lpKeyName in lpAppName; lpString null deletes the key, lpKeyName null
// the section. All three null does nothing (no cache to flush) and succeeds.
BOOL WritePrivateProfileStringA(const char* lpAppName, const char* lpKeyName, const char* lpString,
                                const char* lpFileName);

}  // namespace zuv::win
