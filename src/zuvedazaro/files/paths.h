// Path and file-name helpers: the application's folder, parent folders, bare names, trailing
// backslashes, validity and wildcard tests, relative names made absolute, free names for
// saving, and long and 8.3 short names. Names are Windows names in byte strings with the
// backslash as the only separator (the forward slash is an ordinary character here). Only the
// functions that say so ask the file system; none raises for a bad path.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;
using rtl::WideString;

// Directory part of the running executable's full name, with its trailing backslash.
AnsiString AppPath();
// Path with a backslash appended unless it is empty or already ends with one.
AnsiString AddDirChar(const AnsiString& Path);
// The folder holding Path, without a trailing backslash: "C:\a\b\" and "C:\a\b" give "C:\a",
// "C:\a" gives "C:", "C:\" and "C:" give "".
AnsiString GetParentPath(const AnsiString& Path);
// The name of the folder FileName lies in: "C:\a\b\x.txt" and "C:\a\b\" give "b", "C:\x.txt"
// gives "".
AnsiString ExtractDirectory(const AnsiString& FileName);
// Name part without extension: "C:\a\report.v2.doc" gives "report.v2", ".profile" "".
AnsiString PureFileName(const AnsiString& FileName);

// The extension of FileName (dot included) equals Ext without regard to ASCII case.
bool SameExt(const AnsiString& FileName, const AnsiString& Ext);
// Both with AddDirChar, compared without regard to ASCII case; no other normalisation.
bool SameDir(const AnsiString& Dir1, const AnsiString& Dir2);
// False unless both folders exist. Deep: Parent is a prefix of Child (ASCII case folded; a
// folder is its own parent); otherwise Parent must be Child's direct parent (SameDir).
bool IsParentDir(const AnsiString& Parent, const AnsiString& Child, bool Deep);
// False for a blank name or one holding any of " * / : < > ? \ |.
bool IsValidFileName(const AnsiString& Name);
// The name part holds "*" or "?".
bool IsWildcardFile(const AnsiString& FileName);
// At least two code units and the second is a colon.
bool IsAbsoluteName(const WideString& Name);
// FileName resolved against the folder of the file BaseName (through the ANSI code page and
// the full-name operation); FileName itself when absolute, empty when empty.
WideString GetAbsoluteName(const WideString& FileName, const WideString& BaseName);

// FileName when no file of that name exists, else the first free "Dir Name(N) Ext" for N = 2,
// 3, ... (asks the file system; folders do not count as taken).
AnsiString MakeSaveFileName(const AnsiString& FileName);
// The 8.3 short form of an existing name; empty when it does not exist or its short form
// would exceed 259 bytes.
AnsiString GetShortName(const AnsiString& FileName);
// The long form of a name whose components may be short names, each component as the file
// system reports it; FileName unchanged when it holds no "~" or a component is missing.
AnsiString GetLongName(const AnsiString& FileName);

}  // namespace zuv::kelfunction
