// The main icon of an executable: the RT_GROUP_ICON resource "MAINICON" (language 0) and the
// RT_ICON images it numbers, replaced from an icon file or copied from another executable.
// Both report the truth: false, with the executable byte for byte unchanged, when the update
// cannot begin (missing or read-only executable), when the input fails its checks, or when
// the commit fails. Images numbered outside the new group stay in the file.
#pragma once

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::IconUtils {

using rtl::AnsiString;

// "MAINICON" from the directory of IcoFile (6 + 14 × N bytes) and its images as RT_ICON
// 1 .. N. The icon file must hold 1 to 256 images, its directory whole and every image
// non-empty inside the file. A missing or unreadable IcoFile raises the file layer's error
// (rtl::EFOpenError); the update is then discarded.
bool ReplaceExeIconFromIco(const AnsiString& ExeFile, const AnsiString& IcoFile);

// SourceExe's "MAINICON" group, unchanged, and the RT_ICON images it numbers, under the same
// numbers. False when SourceExe cannot be loaded, has no "MAINICON" group (a numbered group
// does not count), a group whose count does not fit its size or exceeds 256, or lacks one of
// its images.
bool ReplaceExeIconFromExe(const AnsiString& ExeFile, const AnsiString& SourceExe);

}  // namespace zuv::IconUtils
