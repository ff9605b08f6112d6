// The run-time library's file calls over the Win32 file layer: file and folder tests,
// creating and removing folders, deleting and renaming, file ages and DOS date-times,
// attributes, the FindFirst / FindNext / FindClose search with its attribute mask, handle-level
// opening, and the file-name primitives (directory part, name part, extension, drive part,
// full name). Names are Windows names in byte strings; the primitives treat "\" and ":" as the
// only delimiters, and a delimiter byte that is the second byte of a double-byte character of
// the ANSI code page does not count.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/files_time.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::rtl {

inline constexpr int32_t faReadOnly = 0x01;
inline constexpr int32_t faHidden = 0x02;
inline constexpr int32_t faSysFile = 0x04;
inline constexpr int32_t faVolumeID = 0x08;
inline constexpr int32_t faDirectory = 0x10;
inline constexpr int32_t faArchive = 0x20;
inline constexpr int32_t faAnyFile = 0x3F;

struct TSearchRec {
  int32_t Time = 0;  // last write, local DOS date-time
  int64_t Size = 0;
  int32_t Attr = 0;
  AnsiString Name;
  int32_t ExcludeAttr = 0;
  win::HANDLE FindHandle = win::INVALID_HANDLE_VALUE;
  win::WIN32_FIND_DATAA FindData;
};

// Starts a search for Path (a folder and a wildcard pattern). Entries that carry one of the
// hidden, system, volume or directory bits not in Attr are skipped, so faAnyFile gives every
// entry and faDirectory every one but the hidden and system ones. Returns 0 with F filled, or
// the Win32 error code (the search is then closed).
int32_t FindFirst(const AnsiString& Path, int32_t Attr, TSearchRec& F);
// 0 with the next entry, else the error code (ERROR_NO_MORE_FILES at the end).
int32_t FindNext(TSearchRec& F);
// Ends the search; harmless when it has ended already.
void FindClose(TSearchRec& F);

// True for an existing file (not a folder).
bool FileExists(const AnsiString& FileName);
// True when the attributes of Directory can be read and carry faDirectory.
bool DirectoryExists(const AnsiString& Directory);
bool CreateDir(const AnsiString& Dir);
bool RemoveDir(const AnsiString& Dir);
// Creates Dir with every missing level; true when it exists afterwards. Raises EInOutError
// ("Unable to create directory") for an empty Dir.
bool ForceDirectories(const AnsiString& Dir);
bool DeleteFile(const AnsiString& FileName);
bool RenameFile(const AnsiString& OldName, const AnsiString& NewName);

// Last-write time of a file as a local DOS date-time; -1 when no file of that name exists.
int32_t FileAge(const AnsiString& FileName);
// Attributes (fa* bits) or -1; FileSetAttr returns 0 or the Win32 error code.
int32_t FileGetAttr(const AnsiString& FileName);
int32_t FileSetAttr(const AnsiString& FileName, int32_t Attr);

// DOS date-time (date in the high word) and TDateTime; an invalid DOS value gives 0, a
// date-time outside 1980..2107 gives 0.
TDateTime FileDateToDateTime(int32_t FileDate);
int32_t DateTimeToFileDate(TDateTime DateTime);
// A SYSTEMTIME as a TDateTime (milliseconds kept).
TDateTime SystemTimeToDateTime(const win::SYSTEMTIME& SystemTime);

// Opens an existing file with a run-time library mode (fmOpenRead... | fmShare...); the
// handle, or INVALID_HANDLE_VALUE with the last error set.
win::HANDLE FileOpen(const AnsiString& FileName, uint32_t Mode);
void FileClose(win::HANDLE Handle);

// Raises EInOutError for a Win32 code with the run-time library's texts ("File not found",
// "File access denied", ..., else "I/O error N").
[[noreturn]] void RaiseInOutError(win::DWORD Code);

// Appends Data at the end of FileName (made when it is missing, not its folder) with one write
// in append mode, so that writers sharing the file never overwrite each other. Raises
// EInOutError (as RaiseInOutError) when the file cannot be opened, written or closed.
void AppendToFile(const AnsiString& FileName, std::string_view Data);

// 1-based position of the last byte of S that is one of Delimiters and not the second byte
// of a double-byte character; 0 when there is none.
int32_t LastDelimiter(std::string_view Delimiters, std::string_view S);
// "C:\a\b.txt" gives "C:\a\"; "C:b.txt" gives "C:"; "b.txt" gives "".
AnsiString ExtractFilePath(std::string_view FileName);
AnsiString ExtractFileName(std::string_view FileName);
// From the last dot when the last of ".", "\" and ":" is a dot, dot included; else empty.
AnsiString ExtractFileExt(std::string_view FileName);
// FileName with its extension (as ExtractFileExt) replaced by Extension (empty drops it).
AnsiString ChangeFileExt(std::string_view FileName, std::string_view Extension);
// "X:" or "\\server\share"; empty otherwise.
AnsiString ExtractFileDrive(std::string_view FileName);
// The full name (GetFullPathNameA); empty when the name cannot be parsed.
AnsiString ExpandFileName(std::string_view FileName);

}  // namespace zuv::rtl
