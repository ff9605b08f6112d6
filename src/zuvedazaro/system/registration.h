// Registering things with the system through fixed registry places and the registration tool:
// programs started at logon (the machine-wide Run key), toolbar buttons of the web browser,
// component libraries (regsvr32), the installed Flash Player control, and a CD's autorun file.
//
// The registry places are machine keys, so the writers need administrative rights; without
// them they fail quietly (and AutoRunExists is false: the full-access open fails).
#pragma once

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// HKEY_LOCAL_MACHINE keys and the HKEY_CLASSES_ROOT key of the Flash control.
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kBrowserExtensionsKey =
    "Software\\Microsoft\\Internet Explorer\\Extensions";
inline constexpr const char* kFlashControlKey =
    "CLSID\\{D27CDB6E-AE6D-11cf-96B8-444553540000}\\InprocServer32";
// The browser's class for toolbar buttons, written as a button's "CLSID".
inline constexpr const char* kToolbarButtonClass = "{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}";

// Writes the Run value Name: FileName in double quotes (inner quotes doubled) when Params is
// not empty or FileName holds a blank (so "C:\Program Files\x.exe" cannot start
// "C:\Program.exe"), followed by a blank and Params when given; otherwise FileName bare. The
// result of the write is not reported.
void AddAutoRun(const AnsiString& Name, const AnsiString& FileName, const AnsiString& Params);
// Deletes the Run value Name (the Run key is created when missing).
void DelAutoRun(const AnsiString& Name);
// IsValueExists on the Run key.
bool AutoRunExists(const AnsiString& Name);
// Splits the Run value Name: a value that starts with a double quote gives the text up to the
// next quote as FileName and the rest, without leading blanks and control characters, as
// Params (no second quote: FileName empty, Params the rest); any other value is FileName with
// empty Params; a missing value gives two empty strings.
void AutoRunInfo(const AnsiString& Name, AnsiString& FileName, AnsiString& Params);

// True when GUID has the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} (hexadecimal digits of
// either case): the only form the browser-button functions accept as a key name.
bool IsGuidText(const AnsiString& GUID);
// Writes the button key Extensions\GUID: "CLSID", "ButtonText", "Exec" (or "ClsidExtension" =
// GUID when Exec is empty), "Icon", "HotIcon" (Icon when empty) and "Default Visible" = "yes".
// False, writing nothing, for a GUID not of the form above, an Icon file that does not exist,
// a missing Extensions key, or an existing button key when Overwrite is false; an existing
// key is deleted first when Overwrite is true, so no value of the old button stays. True only
// when every write went through.
bool RegNewIEButton(const AnsiString& GUID, const AnsiString& ButtonText, const AnsiString& Exec,
                    const AnsiString& Icon, const AnsiString& HotIcon, bool Overwrite);
// Deletes the button key Extensions\GUID: true when it is gone or never existed; false,
// without touching the registry, for a GUID not of the form above.
bool UnRegNewIEButton(const AnsiString& GUID);

// Start `RegSvr32 /s "F"` (UnRegistDll: `RegSvr32 /u /s "F"`), with F the full path of
// FileName (so a name such as "/u" cannot become a switch), hidden and without waiting.
// Nothing is started when FileName holds a double quote. RegSvr32 is always the platform's
// stand-in, whatever file of that name the current folder or PATH holds.
void RegistDll(const AnsiString& FileName);
void UnRegistDll(const AnsiString& FileName);
// The same through CmdEx: return once the tool has ended.
void RegistDllEx(const AnsiString& FileName);
void UnRegistDllEx(const AnsiString& FileName);

// The default value of the Flash control key: the control's file, or "" when not installed.
AnsiString GetFlashPlayerAXFile();
// Replaces InfFile (a bare name is a file of the Windows folder, as for the INI functions) by
// an autorun file: section "AutoRun" with "open" = OpenCmd and, when IconFile is not empty,
// "icon" = IconFile. The whole new file replaces the old one in one step; when it cannot
// (refused folder or file, or a text that would add lines) EIniFileException is raised and
// the old file is unchanged.
void MakeCDAutoRunInf(const AnsiString& InfFile, const AnsiString& OpenCmd,
                      const AnsiString& IconFile);

}  // namespace zuv::kelfunction
