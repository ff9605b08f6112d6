// The Windows, system and temporary folders, fresh temporary file names and new GUIDs.
#pragma once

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

}  // namespace zuv::kelfunction
