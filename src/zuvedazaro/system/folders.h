// The Windows, system and temporary folders, the shell's special folders and the user's
// documents and pictures folders, fresh temporary file names and new GUIDs.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// The Windows folder with a trailing backslash ("C:\windows\").
AnsiString GetWindowsPath();
// The system folder with a trailing backslash ("C:\windows\system32\").
AnsiString GetWindowsSysPath();
// The temporary folder as the system reports it, ending with a backslash.
AnsiString GetWindowsTempPath();
// GetWindowsTempPath, a new GUID (CreateNewGUID) and Ext as given (".tmp"); nothing is created.
AnsiString TempFile(const AnsiString& Ext);
// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits;
// empty when the system cannot make one.
AnsiString CreateNewGUID();

// The folder of a shell special folder by its CSIDL number (0 desktop, 5 documents,
// 26 application data, ...) with a trailing backslash; empty for a folder without a
// file-system path and an unknown CSIDL.
AnsiString GetSpecialFolderDir(int32_t CSIDL);
// The "Personal" value of the user's Explorer\Shell Folders key with a trailing backslash;
// empty when the key or value is missing.
AnsiString GetMyDocumentPath();
// The "My Pictures" value of the same key, else the documents folder followed by
// "My Pictures", with a trailing backslash; empty (never a relative folder) when neither is
// set.
AnsiString MyPicturePath();

}  // namespace zuv::kelfunction
