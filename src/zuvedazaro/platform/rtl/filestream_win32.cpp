#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::rtl {
namespace {

// The volume and file index of Name (in the ANSI code page); false when it cannot be opened.
// OpenLink takes a symbolic link itself instead of what it points to.
bool FileIdentity(const AnsiString& Name, bool OpenLink, ::BY_HANDLE_FILE_INFORMATION& Info) {
  const WideString wide = locale::MultiByteToWide(locale::CP_ACP, Name);
  const std::wstring path(wide.begin(), wide.end());
  ::DWORD flags = win::FILE_FLAG_BACKUP_SEMANTICS;  // folders open too
  if (OpenLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  ::HANDLE h = ::CreateFileW(path.c_str(), 0,
                             win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                             nullptr, win::OPEN_EXISTING, flags, nullptr);
  if (h == reinterpret_cast<::HANDLE>(win::INVALID_HANDLE_VALUE)) return false;
  const bool ok = ::GetFileInformationByHandle(h, &Info) != 0;
  ::CloseHandle(h);
  return ok;
}

}  // namespace

// The same file: the same volume and file index, the target itself (a link is what gets
// replaced) against the other file with its links followed. The last error is left as it was.
bool TFileReplaceStream::Replaces(const AnsiString& OtherFile) const {
  const ::DWORD saved = ::GetLastError();
  ::BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
  const bool same = FileIdentity(name_, true, mine) && FileIdentity(OtherFile, false, theirs) &&
                    mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
                    mine.nFileIndexHigh == theirs.nFileIndexHigh &&
                    mine.nFileIndexLow == theirs.nFileIndexLow;
  ::SetLastError(saved);
  return same;
}

}  // namespace zuv::rtl
