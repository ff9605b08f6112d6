// Icon and cursor files told apart by their header: the type at offset 2 (1 icon, 2 cursor)
// and, in a cursor, the first image's hot spot at offsets 10 (x) and 12 (y), where an icon
// keeps the first image's planes and bit count. These functions patch or read exactly those
// bytes and check nothing else: the file need not be an icon or a cursor.
#pragma once

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::kelfunction {

using rtl::AnsiString;
using rtl::TPoint;

// Reads IcoFile whole, writes the low type byte 2 and the low 16 bits of HotSpot.X and .Y at
// offsets 10 and 12, and writes the result as CurFile (atomically; the names may be the same
// file). A file shorter than 14 bytes grows to 14 with zeros in the gap. File errors raise
// (EFOpenError, EFCreateError, EWriteError).
void Ico2Cur(const AnsiString& IcoFile, const AnsiString& CurFile, const TPoint& HotSpot);
// The same three writes at absolute positions 2, 10 and 12 of Stream; leaves it at 14.
void Ico2Cur(rtl::TStream* Stream, const TPoint& HotSpot);
// Reads CurFile whole, writes the low type byte 1 and writes the result as IcoFile.
void Cur2Ico(const AnsiString& CurFile, const AnsiString& IcoFile);
// (u16 at 10, u16 at 12) of the file, reading only its first 14 bytes; EReadError for a
// shorter file, EFOpenError for one that cannot be opened.
TPoint GetCursorHotSpot(const AnsiString& FileName);
// The hot spot GetIconInfo reports for Cursor (an icon's centre, a cursor's own), with the
// bitmaps the query made deleted again; (0, 0) for a handle that is not an open icon.
TPoint GetCursorHotSpot(win::HICON Cursor);

}  // namespace zuv::kelfunction
