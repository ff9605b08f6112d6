/*
 * Layers typed values over the string-based profile functions. The integer, Boolean and float
 * methods convert text and go through ReadString and WriteString, while the listing, existence and
 * removal methods call the profile functions directly. The object holds just the file name and no
 * contents, so a value read earlier is not reused here by a later call.
 */
#include "zuvedazaro/platform/rtl/inifiles.h"

#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/registry/profile.h"

namespace zuv::rtl {

void TIniFile::WriteError() const { throw EIniFileException("Unable to write to " + file_); }

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) const {
  AnsiString value;
  return win::ReadProfileString(file_, Section, Ident, value) ? value : Default;
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value) {
  // The checks see the whole texts, NULs included, which the C strings below would hide.
  if (!win::IsValidProfileSection(Section) || !win::IsValidProfileKey(Ident) ||
      !win::IsValidProfileValue(Value) ||
      !win::WriteProfileString(file_, Section, Ident.c_str(), Value.c_str())) {
    WriteError();
  }
}

int32_t TIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident,
                              int32_t Default) const {
  AnsiString text = ReadString(Section, Ident, "");
  // The text "0x1F" becomes "$1F" before conversion. A bare "0x" is too short to be rewritten, and
  // "-0x1F" is passed on as it stands because the sign comes first.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  return StrToIntDef(text, Default);
}

void TIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const {
  // A nonzero integer counts as true, so "-1" gives true, while a word such as "True" is no
  // integer and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TIniFile::ReadFloat(const AnsiString& Section, const AnsiString& Ident,
                           double Default) const {
  const AnsiString text = ReadString(Section, Ident, "");
  double value = 0;
  if (text.empty() || !TryStrToFloat(text, value)) return Default;
  return value;
}

void TIniFile::WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

bool TIniFile::SectionExists(const AnsiString& Section) const {
  return !win::ReadProfileKeys(file_, Section).empty();
}

bool TIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) const {
  AnsiString value;
  return win::ReadProfileString(file_, Section, Ident, value);
}

void TIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) const {
  // The keys are fetched before the list is touched, so an exception here leaves Strings as it
  // was.
  const auto keys = win::ReadProfileKeys(file_, Section);
  Strings->BeginUpdate();
  Strings->Clear();
  for (const auto& k : keys) Strings->Add(k);
  Strings->EndUpdate();
}

void TIniFile::ReadSections(TStrings* Strings) const {
  const auto names = win::ReadProfileSections(file_);
  Strings->BeginUpdate();
  Strings->Clear();
  for (const auto& n : names) Strings->Add(n);
  Strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings) const {
  const auto keys = win::ReadProfileKeys(file_, Section);
  Strings->BeginUpdate();
  Strings->Clear();
  // Each value takes a lookup of its own, so a key removed since the keys were read is listed with
  // empty text, as "key=".
  for (const auto& k : keys) Strings->Add(k + "=" + ReadString(Section, k, ""));
  Strings->EndUpdate();
}

void TIniFile::EraseSection(const AnsiString& Section) {
  // A null key with a null value asks for the whole section to go; DeleteKey passes the key and so
  // removes just that one.
  if (!win::IsValidProfileSection(Section) ||
      !win::WriteProfileString(file_, Section, nullptr, nullptr)) {
    WriteError();
  }
}

void TIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
  // Invalid names end here silently, whereas EraseSection raises for an invalid section.
  if (win::IsValidProfileSection(Section) && win::IsValidProfileKey(Ident)) {
    win::WriteProfileString(file_, Section, Ident.c_str(), nullptr);
  }
}

}  // namespace zuv::rtl
