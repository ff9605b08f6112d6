#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/files/paths_win32.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// Listing folders through the system's FindFirstFileW / FindNextFileW: the system matches the
// wildcards (its 8.3 names included) and delivers "." and ".."; names come back in the ANSI
// code page. Wine 8's matching takes "?" for exactly one character, where Windows lets it match
// nothing at the end of a name or before a dot ("?????" lists "sub" on Windows, not on Wine);
// FolderEntries::Matches keeps the Windows rule on both.
namespace zuv::win {

namespace {

const ::HANDLE kNoHandle = reinterpret_cast<::HANDLE>(INVALID_HANDLE_VALUE);

FILETIME FromSystem(const ::FILETIME& T) noexcept {
  return FILETIME{T.dwLowDateTime, T.dwHighDateTime};
}

// Fills Data from the system's entry; false when the name does not fit MAX_PATH bytes in the
// ANSI code page (such entries are skipped, as the header says).
bool Describe(const ::WIN32_FIND_DATAW& W, WIN32_FIND_DATAA& Data) {
  const std::string name = NarrowName(W.cFileName);
  if (name.size() >= MAX_PATH) return false;
  std::string alias = NarrowName(W.cAlternateFileName);
  if (alias.size() >= sizeof(WIN32_FIND_DATAA::cAlternateFileName)) alias.clear();
  Data = WIN32_FIND_DATAA();
  Data.dwFileAttributes = W.dwFileAttributes;
  Data.ftCreationTime = FromSystem(W.ftCreationTime);
  Data.ftLastAccessTime = FromSystem(W.ftLastAccessTime);
  Data.ftLastWriteTime = FromSystem(W.ftLastWriteTime);
  Data.nFileSizeHigh = W.nFileSizeHigh;
  Data.nFileSizeLow = W.nFileSizeLow;
  Data.dwReserved0 = W.dwReserved0;
  Data.dwReserved1 = W.dwReserved1;
  std::memcpy(Data.cFileName, name.data(), name.size());
  std::memcpy(Data.cAlternateFileName, alias.data(), alias.size());
  return true;
}

// The next entry of an open search that fits, into Data; false (the system's last error set)
// at the end.
bool NextFitting(::HANDLE Find, WIN32_FIND_DATAA& Data) {
  ::WIN32_FIND_DATAW w;
  while (::FindNextFileW(Find, &w)) {
    if (Describe(w, Data)) return true;
  }
  return false;
}

}  // namespace

HANDLE FindFirstFileA(const char* lpFileName, WIN32_FIND_DATAA* lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  ::WIN32_FIND_DATAW w;
  const ::HANDLE find = ::FindFirstFileW(WideName(lpFileName).c_str(), &w);
  if (find == kNoHandle) return INVALID_HANDLE_VALUE;
  if (!Describe(w, *lpFindFileData) && !NextFitting(find, *lpFindFileData)) {
    ::FindClose(find);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(find);
}

BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData) {
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!NextFitting(reinterpret_cast<::HANDLE>(hFindFile), *lpFindFileData)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) { return ::FindClose(reinterpret_cast<::HANDLE>(hFindFile)); }

// The folder's UTF-16 name with a final separator, and per entry what the listing told: its
// UTF-16 name (the ANSI one may have lost characters), attributes and 8.3 alias.
struct FolderEntries::Host {
  std::wstring Folder;
  std::vector<std::wstring> Wide;
  std::vector<DWORD> Attributes;
  std::vector<std::string> Aliases;
  // A link's target, looked at on first need: 0 unknown, 1 a folder, 2 anything else.
  std::vector<unsigned char> Target;
};

FolderEntries::FolderEntries() = default;
FolderEntries::~FolderEntries() = default;

FolderEntries::Host& FolderEntries::HostState() {
  if (!host_) host_ = std::make_unique<Host>();
  return *host_;
}

bool FolderEntries::Read(std::string_view Folder) {
  Host& h = HostState();
  h = Host();
  names_.clear();
  std::wstring folder = WideName(Folder.empty() ? GetCurrentDir() : std::string(Folder));
  // A drive alone ("C:") names the drive's current folder: its entries are "C:*", not "C:\\*".
  const bool driveAlone = folder.size() == 2 && folder[1] == L':';
  if (!folder.empty() && !driveAlone && folder.back() != L'\\' && folder.back() != L'/') {
    folder += L'\\';
  }
  ::WIN32_FIND_DATAW w;
  const ::HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &w);
  if (find == kNoHandle) {
    // An existing but empty folder has "." and ".." at least, but a drive's root has neither.
    const DWORD attrs = ::GetFileAttributesW(folder.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      h.Folder = std::move(folder);
      SetLastError(ERROR_SUCCESS);
      return true;
    }
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  do {
    const std::wstring_view wide(w.cFileName);
    if (wide == L"." || wide == L"..") continue;
    std::string name = NarrowName(wide);
    if (name.size() >= MAX_PATH) continue;  // FindFirstFileA cannot report it either
    std::string alias = NarrowName(w.cAlternateFileName);
    if (alias.size() >= sizeof(WIN32_FIND_DATAA::cAlternateFileName)) alias.clear();
    names_.push_back(std::move(name));
    h.Wide.emplace_back(wide);
    h.Attributes.push_back(w.dwFileAttributes);
    h.Aliases.push_back(std::move(alias));
  } while (::FindNextFileW(find, &w));
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES) {
    names_.clear();
    h = Host();
    SetLastError(error);
    return false;
  }
  h.Target.assign(names_.size(), 0);
  h.Folder = std::move(folder);
  SetLastError(ERROR_SUCCESS);
  return true;
}

std::string FolderEntries::ShortName(size_t I) { return host_->Aliases[I]; }

bool FolderEntries::Matches(size_t I, std::string_view Pattern) {
  if (MatchesPattern(Pattern, names_[I])) return true;
  return !host_->Aliases[I].empty() && MatchesPattern(Pattern, host_->Aliases[I]);
}

bool FolderEntries::IsDirectory(size_t I) {
  const DWORD attrs = host_->Attributes[I];
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link counts as a folder when what it reaches is one (a dangling link is neither).
  unsigned char& target = host_->Target[I];
  if (target == 0) {
    target = 2;
    const ::HANDLE file =
        ::CreateFileW((host_->Folder + host_->Wide[I]).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != kNoHandle) {
      ::BY_HANDLE_FILE_INFORMATION info;
      if (::GetFileInformationByHandle(file, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        target = 1;
      }
      ::CloseHandle(file);
    }
  }
  return target == 1;
}

bool FolderEntries::IsLink(size_t I) {
  return (host_->Attributes[I] & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DWORD FolderEntries::Attributes(size_t I) {
  // Asked now, as the host is: an entry gone since the reading has none.
  return ::GetFileAttributesW((host_->Folder + host_->Wide[I]).c_str());
}

}  // namespace zuv::win
