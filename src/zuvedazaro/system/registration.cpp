/*
 * Builds the command lines, value texts and key paths for entries in fixed system places and hands
 * them on, keeping no state between calls. Registry work goes through the helpers of settings,
 * RegSvr32 commands to CmdEx or WinExec, and the autorun file to WriteWholeProfile. AddAutoRun and
 * AutoRunInfo share one value layout, so a change to the quoting in one must be matched in the
 * other. The button functions let a GUID into a key path only after IsGuidText accepts it.
 */
#include "zuvedazaro/system/registration.h"

#include <cctype>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/process/process.h"
#include "zuvedazaro/platform/win/registry/profile.h"
#include "zuvedazaro/system/processes.h"
#include "zuvedazaro/system/settings.h"

namespace zuv::kelfunction {

using win::HKEY_CLASSES_ROOT;
using win::HKEY_LOCAL_MACHINE;

void AddAutoRun(const AnsiString& Name, const AnsiString& FileName, const AnsiString& Params) {
  AnsiString value;
  if (!Params.empty()) {
    // With Params the name is quoted even when it has no blank, because AutoRunInfo finds the
    // start of the parameters by the closing quote.
    value = rtl::AnsiQuotedStr(FileName, '"') + " " + Params;
  } else if (FileName.find_first_of(" \t") != AnsiString::npos) {
    value = rtl::AnsiQuotedStr(FileName, '"');
  } else {
    value = FileName;
  }
  WriteReg(HKEY_LOCAL_MACHINE, kRunKey, Name, rtl::Variant(value));
}

void DelAutoRun(const AnsiString& Name) { DeleteRegName(HKEY_LOCAL_MACHINE, kRunKey, Name); }

bool AutoRunExists(const AnsiString& Name) {
  return IsValueExists(HKEY_LOCAL_MACHINE, kRunKey, Name);
}

void AutoRunInfo(const AnsiString& Name, AnsiString& FileName, AnsiString& Params) {
  FileName.clear();
  Params.clear();
  const AnsiString value = ReadRegString(HKEY_LOCAL_MACHINE, kRunKey, Name);
  if (value.empty()) return;
  if (value[0] != '"') {
    FileName = value;
    return;
  }
  // Example: the value "C:\a b.exe" -x becomes C:\a b.exe" -x once the first quote is dropped; the
  // next quote is at index 10, so FileName is the first 10 characters and Params is -x after
  // trimming.
  const AnsiString rest = value.substr(1);
  const std::size_t quote = rest.find('"');
  if (quote == AnsiString::npos) {
    Params = rtl::TrimLeft(rest);
    return;
  }
  FileName = rest.substr(0, quote);
  Params = rtl::TrimLeft(rest.substr(quote + 1));
}

bool IsGuidText(const AnsiString& GUID) {
  static constexpr const char* kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  // The length check keeps the index into kShape in range. The fixed shape also leaves no room for
  // a backslash, so a key path built from GUID names a direct child of the Extensions key.
  if (GUID.size() != 38) return false;
  for (std::size_t i = 0; i < GUID.size(); ++i) {
    const char want = kShape[i];
    const char c = GUID[i];
    if (want == 'X' ? !std::isxdigit(static_cast<unsigned char>(c)) : c != want) return false;
  }
  return true;
}

bool RegNewIEButton(const AnsiString& GUID, const AnsiString& ButtonText, const AnsiString& Exec,
                    const AnsiString& Icon, const AnsiString& HotIcon, bool Overwrite) {
  if (!IsGuidText(GUID) || !rtl::FileExists(Icon)) return false;
  // Tested here because WriteReg creates missing keys and would otherwise make the Extensions key
  // itself.
  if (!IsKeyExists(HKEY_LOCAL_MACHINE, kBrowserExtensionsKey)) return false;
  const AnsiString key = AnsiString(kBrowserExtensionsKey) + "\\" + GUID;
  if (IsKeyExists(HKEY_LOCAL_MACHINE, key)) {
    if (!Overwrite || !DeleteRegKey(HKEY_LOCAL_MACHINE, key)) return false;
  }
  const auto put = [&](const char* Name, const AnsiString& Value) {
    return WriteReg(HKEY_LOCAL_MACHINE, key, Name, rtl::Variant(Value));
  };
  // The chain stops at the first write that fails; values written before it stay in the key.
  return put("CLSID", kToolbarButtonClass) && put("ButtonText", ButtonText) &&
         (Exec.empty() ? put("ClsidExtension", GUID) : put("Exec", Exec)) && put("Icon", Icon) &&
         put("HotIcon", HotIcon.empty() ? Icon : HotIcon) && put("Default Visible", "yes");
}

bool UnRegNewIEButton(const AnsiString& GUID) {
  if (!IsGuidText(GUID)) return false;
  return DeleteRegKey(HKEY_LOCAL_MACHINE, AnsiString(kBrowserExtensionsKey) + "\\" + GUID);
}

namespace {

// The registration command for FileName, or "" when FileName may not be passed.
AnsiString RegistrationCommand(const AnsiString& FileName, bool Unregister) {
  // A quote inside the name would close the quoted argument early and turn the rest into further
  // arguments.
  if (FileName.find('"') != AnsiString::npos) return {};
  const AnsiString full = rtl::ExpandFileName(FileName);
  if (full.empty()) return {};
  return AnsiString(Unregister ? "RegSvr32 /u /s \"" : "RegSvr32 /s \"") + full + "\"";
}

void Start(const AnsiString& FileName, bool Unregister, bool Wait) {
  const AnsiString command = RegistrationCommand(FileName, Unregister);
  if (command.empty()) return;
  if (Wait) {
    CmdEx(command, win::SW_HIDE);
  } else {
    win::WinExec(command.c_str(), win::SW_HIDE);
  }
}

}  // namespace

void RegistDll(const AnsiString& FileName) { Start(FileName, false, false); }
void UnRegistDll(const AnsiString& FileName) { Start(FileName, true, false); }
void RegistDllEx(const AnsiString& FileName) { Start(FileName, false, true); }
void UnRegistDllEx(const AnsiString& FileName) { Start(FileName, true, true); }

AnsiString GetFlashPlayerAXFile() { return ReadRegString(HKEY_CLASSES_ROOT, kFlashControlKey, ""); }

void MakeCDAutoRunInf(const AnsiString& InfFile, const AnsiString& OpenCmd,
                      const AnsiString& IconFile) {
  win::ProfileSectionData section{"AutoRun", {{"open", OpenCmd}}};
  if (!IconFile.empty()) section.Keys.emplace_back("icon", IconFile);
  if (!win::WriteWholeProfile(InfFile, {section})) {
    throw rtl::EIniFileException("Unable to write to " + InfFile);
  }
}

}  // namespace zuv::kelfunction
