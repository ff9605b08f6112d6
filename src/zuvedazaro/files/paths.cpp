/*
 * Takes Windows path strings apart and rebuilds them, with some answers coming from the file
 * system. The small text helpers carry the larger functions: folder comparison adds the trailing
 * backslash to both sides first, and the search for a free save name splits the name and puts it
 * together again. Long names are built from left to right, one component at a time, each looked up
 * below the part already converted. No state is kept between calls.
 */
#include "zuvedazaro/files/paths.h"

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/files/shortnames.h"
#include "zuvedazaro/text/tokens.h"

namespace zuv::kelfunction {

namespace {

// The long form of the last component of N (step 4 of the long-name walk); Failed is set
// when the component does not exist.
AnsiString LongComponent(const AnsiString& N, bool& Failed) {
  Failed = false;
  AnsiString name = N;
  const bool slash = !name.empty() && name.back() == '\\';
  if (slash) name.pop_back();
  // A bare drive has no directory entry to look up, so "C:\" comes back as it is, and so does an
  // empty name.
  if (name.size() <= rtl::ExtractFileDrive(name).size()) return N;
  rtl::TSearchRec sr;
  if (rtl::FindFirst(name, rtl::faAnyFile, sr) != 0) {
    Failed = true;
    return N;
  }
  // Only the last component is replaced, and the backslash removed for the search is put back so
  // that the next component can be appended directly.
  AnsiString result = rtl::ExtractFilePath(name) + sr.Name;
  rtl::FindClose(sr);
  if (slash) result += '\\';
  return result;
}

}  // namespace

AnsiString AppPath() {
  AnsiString buffer(32768, '\0');
  const win::DWORD n =
      win::GetModuleFileNameA(0, buffer.data(), static_cast<win::DWORD>(buffer.size()));
  // A count equal to the buffer size means the name was cut, so an empty result is given rather
  // than a wrong folder.
  if (n == 0 || n >= buffer.size()) return AnsiString();
  buffer.resize(n);
  return rtl::ExtractFilePath(buffer);
}

AnsiString AddDirChar(const AnsiString& Path) {
  if (Path.empty() || Path.back() == '\\') return Path;
  return Path + '\\';
}

AnsiString GetParentPath(const AnsiString& Path) {
  if (Path.empty()) return AnsiString();
  AnsiString rest = Path;
  if (rest.back() == '\\') rest.pop_back();
  const int32_t p = LastPos("\\", rest);
  // The position counts from 1: in "C:\a\b" the last backslash is at 5, so the first 4 characters,
  // "C:\a", are kept.
  return p > 0 ? rest.substr(0, static_cast<size_t>(p - 1)) : AnsiString();
}

AnsiString ExtractDirectory(const AnsiString& FileName) {
  AnsiString dir = rtl::ExtractFilePath(FileName);
  // Without its closing backslash the folder becomes the last name: "C:\a\b\" turns into "C:\a\b",
  // which yields "b".
  DeleteEnd(dir, 1);
  return rtl::ExtractFileName(dir);
}

AnsiString PureFileName(const AnsiString& FileName) {
  return rtl::ChangeFileExt(rtl::ExtractFileName(FileName), "");
}

bool SameExt(const AnsiString& FileName, const AnsiString& Ext) {
  return rtl::SameText(rtl::ExtractFileExt(FileName), Ext);
}

bool SameDir(const AnsiString& Dir1, const AnsiString& Dir2) {
  return rtl::SameText(AddDirChar(Dir1), AddDirChar(Dir2));
}

bool IsParentDir(const AnsiString& Parent, const AnsiString& Child, bool Deep) {
  if (!rtl::DirectoryExists(Parent) || !rtl::DirectoryExists(Child)) return false;
  if (Deep) return rtl::Pos(rtl::UpperCase(Parent), rtl::UpperCase(Child)) == 1;
  // The parent of "C:\a" is "C:" here, and it still matches "C:\" because SameDir completes both
  // sides.
  return SameDir(Parent, GetParentPath(Child));
}

bool IsValidFileName(const AnsiString& Name) {
  if (rtl::Trim(Name).empty()) return false;
  return Name.find_first_of("\"*/:<>?\\|") == AnsiString::npos;
}

bool IsWildcardFile(const AnsiString& FileName) {
  return rtl::ExtractFileName(FileName).find_first_of("*?") != AnsiString::npos;
}

bool IsAbsoluteName(const WideString& Name) { return Name.size() >= 2 && Name[1] == u':'; }

WideString GetAbsoluteName(const WideString& FileName, const WideString& BaseName) {
  if (FileName.empty()) return WideString();
  if (IsAbsoluteName(FileName)) return FileName;
  const AnsiString baseDir =
      rtl::ExtractFilePath(locale::WideToMultiByte(locale::CP_ACP, BaseName));
  // Joining comes before expanding so that dot parts are folded against the base folder:
  // "..\c.txt" with base "C:\a\b.txt" becomes "C:\a\..\c.txt", then "C:\c.txt".
  const WideString joined = locale::MultiByteToWide(locale::CP_ACP, baseDir) + FileName;
  return locale::MultiByteToWide(
      locale::CP_ACP, rtl::ExpandFileName(locale::WideToMultiByte(locale::CP_ACP, joined)));
}

AnsiString MakeSaveFileName(const AnsiString& FileName) {
  if (!rtl::FileExists(FileName)) return FileName;
  const AnsiString dir = rtl::ExtractFilePath(FileName);
  const AnsiString name = PureFileName(FileName);
  const AnsiString ext = rtl::ExtractFileExt(FileName);
  // The number goes before the extension, as in "x(2).txt". No file is created, so a repeated call
  // gives the same name until the caller saves.
  for (int64_t n = 2;; ++n) {
    AnsiString candidate = dir + name + "(" + rtl::IntToStr(n) + ")" + ext;
    if (!rtl::FileExists(candidate)) return candidate;
  }
}

AnsiString GetShortName(const AnsiString& FileName) {
  char buffer[win::MAX_PATH];
  const win::DWORD n = win::GetShortPathNameA(FileName.c_str(), buffer, win::MAX_PATH - 1);
  // Too long a short name is reported as the size it needs: nothing was written then.
  if (n == 0 || n >= win::MAX_PATH - 1) return AnsiString();
  return AnsiString(buffer, n);
}

AnsiString GetLongName(const AnsiString& FileName) {
  if (FileName.find('~') == AnsiString::npos) return FileName;
  AnsiString acc;
  AnsiString rest = FileName;
  bool failed = false;
  // For "C:\PROGRA~1\x.txt" the passes take "C:\" and then "PROGRA~1\", and "x.txt" is left for
  // the step after the loop.
  for (int32_t p = rtl::Pos("\\", rest); p > 0; p = rtl::Pos("\\", rest)) {
    acc = LongComponent(acc + rest.substr(0, static_cast<size_t>(p)), failed);
    rest.erase(0, static_cast<size_t>(p));
    if (failed) return FileName;
  }
  if (!rest.empty()) {
    acc = LongComponent(acc + rest, failed);
    if (failed) return FileName;
  }
  return acc;
}

}  // namespace zuv::kelfunction
