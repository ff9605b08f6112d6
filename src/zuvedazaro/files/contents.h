// Single files: the whole text of a file as one byte string and back, the size, clearing the
// read-only attribute, deleting regardless of attributes, copying and moving, a guard that
// stops the caller's operation when a file is missing, the last-write and creation times as
// local date-times, and the text and number forms of a file version. File names are Windows
// names; nothing here keeps state.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;
using rtl::TDateTime;

// The file's text, read as a string list reads a text file: lines broken at CR, LF and CR LF,
// reading ended by a NUL byte, each line followed by CR LF. When that text is longer than the
// file, the excess is cut from the end; for a file with bare LF or CR breaks only the CR LF
// after a last line without a break is dropped instead, so nothing of its text is lost. So a
// CR LF file comes back unchanged up to a NUL ("a\r\nb\0xyz" gives "a\r\nb\r\n", as nothing
// is longer than the file), and a file with bare breaks comes back whole with CR LF breaks.
// Raises rtl::EFOpenError for a
// file that cannot be opened for reading and, as GetFileSize does, rtl::EInOutError for one
// that cannot be opened for reading and writing (a read-only file).
AnsiString GetFileText(const AnsiString& FileName);
// Creates or replaces FileName with the lines of Text, each followed by CR LF (so a text
// without a final break gets one, bare CR or LF breaks become CR LF). Raises
// rtl::EFCreateError when the file cannot be created, rtl::EWriteError when a write fails.
void SaveTextFile(const AnsiString& Text, const AnsiString& FileName);
// The size in bytes, 64 bits wide. The file is opened for reading and writing as the run-time
// library's untyped files are, so a missing, read-only or otherwise refused file raises
// rtl::EInOutError with the Win32 error code.
int64_t GetFileSize(const AnsiString& FileName);

// Clears the read-only attribute when it is set; a missing file is left missing.
void UnReadonlyFile(const AnsiString& FileName);
// Clears every attribute (read-only, hidden, system, archive), then deletes the file; true
// when it was deleted.
bool DeleteFileEx(const AnsiString& FileName);
// Copies Source to Dest, replacing an existing Dest; true on success.
bool CopyFileEx(const AnsiString& Source, const AnsiString& Dest);
// Renames Source to Dest; false when Dest exists or the move fails.
bool MoveFileEx(const AnsiString& Source, const AnsiString& Dest);
// Returns when a file FileName exists. Otherwise shows MsgFmt formatted with FileName (MsgFmt
// holds one "%s") in a message box (OK, stop icon) and raises rtl::EAbort, the silent
// exception that ends the caller's operation. A MsgFmt that does not take one string raises
// rtl::EConvertError instead.
void CheckFileExists(const AnsiString& FileName, const AnsiString& MsgFmt);

// The last-write time as a local date-time at DOS resolution (even seconds); 0 for a missing
// file.
TDateTime FileDate(const AnsiString& FileName);
// The creation time as a local date-time. The file is opened for writing, so 0 for a file
// that cannot be (missing, read-only) as well as when the time cannot be converted.
TDateTime FileCreateDate(const AnsiString& FileName);

// The four numbers of a file version, from the most and least significant double words of
// an executable's fixed version record.
struct TFileVersion {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
};
TFileVersion FileVersionFromFixed(uint32_t FileVersionMS, uint32_t FileVersionLS) noexcept;
// "%d" (Parts 1), "%d.%d" (2), "%d.%d.%d" (3), else all four "%d.%d.%d.%d".
AnsiString FileVersionText(const TFileVersion& Version, int32_t Parts);
// A version text with every "." removed, read as a decimal integer; 0 for empty text, text
// that is not a number or a number beyond 32 bits ("1.2.3.45" gives 12345).
int32_t VersionTextToInt(const AnsiString& Text);

// The file version of FileName's version resource, true when the resource's fixed record is
// there whole (52 bytes) with its signature; false for a file without one or a damaged one.
bool ReadFileVersion(const AnsiString& FileName, TFileVersion& Version);
// "a.b.c" (Short) or "a.b.c.d" from the file version; "" unless ReadFileVersion succeeds.
AnsiString GetProVersion(const AnsiString& FileName, bool Short);
// The file version with Parts parts (1, 2 or 3; any other value all four); "" as above.
AnsiString GetProVersionEx(const AnsiString& FileName, int32_t Parts);
// GetProVersion's digits as one integer (1.2.3.45 gives 12345); 0 without a version or when
// the digits exceed 32 bits.
int32_t GetProVerInt(const AnsiString& FileName, bool Short);

}  // namespace zuv::kelfunction
