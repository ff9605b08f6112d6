// TIniFile: an INI file read and written key by key through the profile functions
// (win/registry/profile.h), which fix the file rules: a name without a folder is a file of the
// Windows folder, sections and keys are found without regard to case, and every write
// replaces the whole file in one step under the file's lock.
//
// Values of any length are read whole. A write that the profile functions refuse (a folder
// that does not exist, a read-only file, a section, key or value that would add lines) raises
// EIniFileException "Unable to write to FILENAME".
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

class TIniFile : public TObject {
  ZUV_CLASS(TIniFile, TObject)

 public:
  explicit TIniFile(AnsiString FileName) : file_(std::move(FileName)) {}

  const AnsiString& FileName() const noexcept { return file_; }

  // The stored text, or Default when the file, the section or the key is missing.
  AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                        const AnsiString& Default) const;
  void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
  // StrToIntDef of the text, where a leading "0x" or "0X" counts as "$" (hexadecimal), so
  // "0x1F" is 31; Default for text that is no integer ("12abc").
  int32_t ReadInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Default) const;
  void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Value);
  // ReadInteger with Ord(Default) is not 0. WriteBool writes "1" or "0".
  bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const;
  void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
  // The text in the user's number format (FormatSettings); Default when it is empty or no
  // number. WriteFloat writes FloatToStr with the user's decimal separator.
  double ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const;
  void WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value);

  // The section holds at least one key.
  bool SectionExists(const AnsiString& Section) const;
  bool ValueExists(const AnsiString& Section, const AnsiString& Ident) const;
  // Fill Strings (cleared first): the key names of Section, the section names, the
  // "key=value" lines of Section (values as ReadString gives them).
  void ReadSection(const AnsiString& Section, TStrings* Strings) const;
  void ReadSections(TStrings* Strings) const;
  void ReadSectionValues(const AnsiString& Section, TStrings* Strings) const;
  // Removes the section with its keys; raises when the write is refused.
  void EraseSection(const AnsiString& Section);
  // Removes the key; a refused write is not reported.
  void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
  // Every write is on disk when it returns: nothing to flush.
  void UpdateFile() {}

 private:
  [[noreturn]] void WriteError() const;
  AnsiString file_;
};

}  // namespace zuv::rtl
