// UTF-16 text files (the mark 0xFF 0xFE and little-endian code units) and their conversion to
// and from the ANSI code page. File names are Windows names in the ANSI code page. Every
// function that writes puts the new contents in a new file beside the target and replaces the
// target in one step only when they are complete, so a failure part way leaves the file as it
// was; a replaced file keeps its hidden, system and archive attributes.
#pragma once

#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

// True when the file's first two bytes are 0xFF 0xFE (false for a shorter file). Raises
// rtl::EFOpenError when the file cannot be opened.
bool isunicode(const rtl::AnsiString& FileName);
// The file's UTF-16LE code units (an odd last byte ignored) without the first one, which is
// taken to be the mark unchecked. FileName is converted to the ANSI code page. Raises
// rtl::EFOpenError.
rtl::WideString GetFileTextW(std::u16string_view FileName);
// Creates (or replaces) the file with 0xFF 0xFE and the code units of Text. Raises
// rtl::EFCreateError (also for a read-only file or a folder), rtl::EWriteError.
void SaveAsUnicode(std::u16string_view Text, const rtl::AnsiString& FileName);
// Rewrites an ANSI text file as UTF-16: its lines (broken at CR, LF, CR LF, ended by a NUL)
// each followed by CR LF, converted from the ANSI code page. A UTF-16 file is converted again.
// Raises rtl::EFOpenError (cannot read), rtl::EFCreateError, rtl::EWriteError (cannot write).
void ansi2unicode(const rtl::AnsiString& FileName);
// Rewrites a UTF-16 file (or, when ToSimplified, an ANSI one) as ANSI text without a mark,
// through Traditional2Simplified when ToSimplified. A missing file, and an ANSI file when
// ToSimplified is false, are left alone. Raises as ansi2unicode does.
void unicode2ansi(const rtl::AnsiString& FileName, bool ToSimplified);

}  // namespace zuv::kelfunction
