#include "zuvedazaro/files/contents.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "zuvedazaro/frame/debug.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/files_time.h"
#include "zuvedazaro/platform/win/resources/version.h"

namespace zuv::kelfunction {

namespace {

// The run-time library's default mode for untyped files: reading and writing.
constexpr uint32_t kUntypedFileMode = rtl::fmOpenReadWrite;
// Write access, shared with everybody.
constexpr uint32_t kCreateDateMode = rtl::fmOpenWrite | rtl::fmShareDenyNone;

// Whether Text breaks a line with a bare LF or a bare CR (not the two together).
bool HasBareLineBreak(std::string_view Text) {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) return true;
    if (Text[i] == '\r' && (i + 1 == Text.size() || Text[i + 1] != '\n')) return true;
  }
  return false;
}

}  // namespace

AnsiString GetFileText(const AnsiString& FileName) {
  rtl::TMemoryStream bytes;
  bytes.LoadFromFile(FileName);
  rtl::TStringList list;
  list.LoadFromStream(&bytes);
  AnsiString text = list.Text();
  // Opening for reading and writing is part of the contract: a file that cannot be opened
  // that way is refused here as well.
  const int64_t size = GetFileSize(FileName);
  if (static_cast<int64_t>(text.size()) <= size) return text;
  // The list's text (every line followed by CR LF) is longer than the file. The excess is cut
  // from the end, unless the file breaks its lines with bare LF or CR: those breaks grew by a
  // byte each, and cutting would lose the end of the text, so only the CR LF that the list
  // put after a last line without a break is dropped.
  const std::string_view raw(static_cast<const char*>(bytes.Memory()),
                             static_cast<size_t>(bytes.Size()));
  const std::string_view read = raw.substr(0, raw.find('\0'));
  if (!HasBareLineBreak(read)) {
    text.resize(static_cast<std::size_t>(size));
  } else if (!read.empty() && read.back() != '\r' && read.back() != '\n') {
    text.resize(text.size() - 2);
  }
  return text;
}

void SaveTextFile(const AnsiString& Text, const AnsiString& FileName) {
  rtl::TStringList list;
  list.SetText(Text);
  list.SaveToFile(FileName);
}

int64_t GetFileSize(const AnsiString& FileName) {
  win::OwnedHandle file(rtl::FileOpen(FileName, kUntypedFileMode));
  if (!file.Valid()) rtl::RaiseInOutError(win::GetLastError());
  int64_t size = 0;
  if (!win::GetFileSizeEx(file.Get(), &size)) rtl::RaiseInOutError(win::GetLastError());
  return size;
}

void UnReadonlyFile(const AnsiString& FileName) {
  const win::DWORD attrs = win::GetFileAttributesA(FileName.c_str());
  if (attrs == win::INVALID_FILE_ATTRIBUTES || (attrs & win::FILE_ATTRIBUTE_READONLY) == 0) {
    return;
  }
  win::SetFileAttributesA(FileName.c_str(), attrs & ~win::FILE_ATTRIBUTE_READONLY);
}

bool DeleteFileEx(const AnsiString& FileName) {
  win::SetFileAttributesA(FileName.c_str(), 0);
  return win::DeleteFileA(FileName.c_str()) != 0;
}

bool CopyFileEx(const AnsiString& Source, const AnsiString& Dest) {
  return win::CopyFileA(Source.c_str(), Dest.c_str(), win::FALSE) != 0;
}

bool MoveFileEx(const AnsiString& Source, const AnsiString& Dest) {
  return win::MoveFileA(Source.c_str(), Dest.c_str()) != 0;
}

void CheckFileExists(const AnsiString& FileName, const AnsiString& MsgFmt) {
  if (rtl::FileExists(FileName)) return;
  MsgBox(rtl::Format(MsgFmt, {FileName}), 1, 3, 1);
  throw rtl::EAbort();
}

TDateTime FileDate(const AnsiString& FileName) {
  const int32_t age = rtl::FileAge(FileName);
  return age == -1 ? 0 : rtl::FileDateToDateTime(age);
}

TDateTime FileCreateDate(const AnsiString& FileName) {
  win::FILETIME created;
  {
    win::OwnedHandle file(rtl::FileOpen(FileName, kCreateDateMode));
    if (!file.Valid() || !win::GetFileTime(file.Get(), &created, nullptr, nullptr)) return 0;
  }
  win::FILETIME local;
  win::SYSTEMTIME system;
  if (!win::FileTimeToLocalFileTime(&created, &local) ||
      !win::FileTimeToSystemTime(&local, &system)) {
    return 0;
  }
  return rtl::SystemTimeToDateTime(system);
}

TFileVersion FileVersionFromFixed(uint32_t FileVersionMS, uint32_t FileVersionLS) noexcept {
  return TFileVersion{
      static_cast<uint16_t>(FileVersionMS >> 16), static_cast<uint16_t>(FileVersionMS & 0xFFFF),
      static_cast<uint16_t>(FileVersionLS >> 16), static_cast<uint16_t>(FileVersionLS & 0xFFFF)};
}

AnsiString FileVersionText(const TFileVersion& Version, int32_t Parts) {
  switch (Parts) {
    case 1:
      return rtl::Format("%d", {Version.Major});
    case 2:
      return rtl::Format("%d.%d", {Version.Major, Version.Minor});
    case 3:
      return rtl::Format("%d.%d.%d", {Version.Major, Version.Minor, Version.Release});
    default:
      return rtl::Format("%d.%d.%d.%d",
                         {Version.Major, Version.Minor, Version.Release, Version.Build});
  }
}

int32_t VersionTextToInt(const AnsiString& Text) {
  return rtl::StrToIntDef(rtl::StringReplace(Text, ".", "", rtl::rfReplaceAll), 0);
}

bool ReadFileVersion(const AnsiString& FileName, TFileVersion& Version) {
  win::DWORD handle = 0;
  const win::DWORD size = win::GetFileVersionInfoSizeA(FileName.c_str(), &handle);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!win::GetFileVersionInfoA(FileName.c_str(), handle, size, block.data())) return false;
  void* fixed = nullptr;
  win::UINT length = 0;
  if (!win::VerQueryValueA(block.data(), "\\", &fixed, &length) ||
      length < sizeof(win::VS_FIXEDFILEINFO)) {
    return false;
  }
  win::VS_FIXEDFILEINFO info;
  std::memcpy(&info, fixed, sizeof info);
  if (info.dwSignature != win::VS_FFI_SIGNATURE) return false;
  Version = FileVersionFromFixed(info.dwFileVersionMS, info.dwFileVersionLS);
  return true;
}

AnsiString GetProVersion(const AnsiString& FileName, bool Short) {
  return GetProVersionEx(FileName, Short ? 3 : 4);
}

AnsiString GetProVersionEx(const AnsiString& FileName, int32_t Parts) {
  TFileVersion version;
  return ReadFileVersion(FileName, version) ? FileVersionText(version, Parts) : AnsiString();
}

int32_t GetProVerInt(const AnsiString& FileName, bool Short) {
  return VersionTextToInt(GetProVersion(FileName, Short));
}

}  // namespace zuv::kelfunction
