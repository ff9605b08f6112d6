#include "zuvedazaro/platform/win/files/atomicfile.h"

#include <vector>

#include "zuvedazaro/platform/win/files/atomicfile_host.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/process/process.h"

// On Windows the new content goes to a named temporary in the target's folder, made with
// CREATE_NEW (which never follows a link), written and flushed (FlushFileBuffers). Commit
// gives it the replaced file's hidden, system and archive attributes and creation time and
// renames it over the target in one step with MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH); a link in the target's place is replaced, not followed. The new
// file has the folder's inherited security, not the replaced file's.
//
// ReplaceFileW, which would keep the replaced file's identity and security, is not used: it
// is not one step under Wine (8.0), which moves the replaced file away to a temporary name
// before moving the replacement in, so the name is missing in between (and a kill there loses
// both names' content from it).
namespace zuv::win {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsSeparator(wchar_t C) { return C == L'\\' || C == L'/'; }

// Whether Name is a single valid file name (no separators, wildcards or control characters).
bool ValidName(std::wstring_view Name) {
  if (Name.empty() || Name == L"." || Name == L"..") return false;
  for (const wchar_t c : Name) {
    if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) {
      return false;
    }
  }
  return true;
}

bool IsDeviceName(std::wstring_view Path) {
  return Path.size() >= 4 && IsSeparator(Path[0]) && IsSeparator(Path[1]) && Path[2] == L'.' &&
         IsSeparator(Path[3]);
}

// The full form of Name; empty with the last error set when there is none.
std::wstring FullPath(const std::wstring& Name) {
  const ::DWORD need = ::GetFullPathNameW(Name.c_str(), 0, nullptr, nullptr);
  if (need == 0) return {};
  std::wstring full(need, L'\0');
  const ::DWORD got = ::GetFullPathNameW(Name.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return {};
  full.resize(got);
  return full;
}

// The write error of the system's: a full disk is ERROR_DISK_FULL.
DWORD WriteError(DWORD Code) {
  return Code == DWORD{ERROR_HANDLE_DISK_FULL} ? ERROR_DISK_FULL : Code;
}

// Whether the process Pid has ended: no such process, or one that has exited.
bool Ended(long Pid) {
  const ::HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<::DWORD>(Pid));
  if (p == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = ::WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
  ::CloseHandle(p);
  return ended;
}

// Removes named temporaries in Folder (ending in a separator) whose writer no longer runs.
void RemoveStaleTemporaries(const std::wstring& Folder) {
  ::WIN32_FIND_DATAW data;
  const ::HANDLE find = ::FindFirstFileExW((Folder + L".zuvtmp-*").c_str(), ::FindExInfoBasic,
                                           &data, ::FindExSearchNameMatch, nullptr, 0);
  if (find == SysInvalidHandle()) return;
  std::vector<std::wstring> stale;
  do {
    const long pid = WriterOfTemporary(NarrowName(data.cFileName));
    if (pid > 0 && Ended(pid)) stale.emplace_back(data.cFileName);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  for (const std::wstring& name : stale) ::DeleteFileW((Folder + name).c_str());
}

}  // namespace

struct AtomicFileWriter::State : AtomicWriterStatus {
  std::string Target;    // the full path, in the ANSI code page
  std::wstring WTarget;  // the same in UTF-16
  std::wstring Folder;   // the target's folder, ending in a separator
  std::wstring Temp;     // the temporary's full path, empty until made
  ::HANDLE File = SysInvalidHandle();
  // A copy takes its source's times and attributes (CopyFrom).
  bool Copy = false;
  ::FILETIME CopyTimes[2] = {};
  DWORD CopyAttributes = 0;

  ~State() {
    CloseFile();
    if (!Done && !Temp.empty()) ::DeleteFileW(Temp.c_str());
  }

  void CloseFile() {
    if (File != SysInvalidHandle()) ::CloseHandle(File);
    File = SysInvalidHandle();
  }
};

AtomicFileWriter::AtomicFileWriter(std::unique_ptr<State> S) : s_(std::move(S)) {}
AtomicFileWriter::~AtomicFileWriter() = default;

const std::string& AtomicFileWriter::TargetPath() const noexcept { return s_->Target; }

std::unique_ptr<AtomicFileWriter> AtomicFileWriter::Open(std::string_view FileName) {
  return OpenHost(std::string(FileName));
}

std::unique_ptr<AtomicFileWriter> AtomicFileWriter::OpenHost(const std::string& HostPath) {
  const std::wstring name = WideName(HostPath);
  if (name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  if (IsDeviceName(name)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::wstring full = FullPath(name);
  if (full.empty()) return nullptr;
  // A reserved device name ("NUL", "COM1") comes back as a device path.
  if (IsDeviceName(full)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t slash = full.size();
  while (slash > 0 && !IsSeparator(full[slash - 1])) --slash;
  const std::wstring leaf = full.substr(slash);
  if (leaf.empty()) {
    // A folder's name (a root, or a name ending in a separator).
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!ValidName(leaf)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  auto s = std::make_unique<State>();
  s->Folder = full.substr(0, slash);
  s->WTarget = full;
  // An existing file keeps its own name, whatever the case of the one given.
  ::WIN32_FIND_DATAW found;
  const ::HANDLE find = ::FindFirstFileExW(full.c_str(), ::FindExInfoBasic, &found,
                                           ::FindExSearchNameMatch, nullptr, 0);
  if (find != SysInvalidHandle()) {
    s->WTarget = s->Folder + found.cFileName;
    ::FindClose(find);
  }
  s->Target = NarrowName(s->WTarget);
  const ::DWORD folder = ::GetFileAttributesW(s->Folder.c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  const ::DWORD old = ::GetFileAttributesW(s->WTarget.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  RemoveStaleTemporaries(s->Folder);
  const long pid = static_cast<long>(::GetCurrentProcessId());
  for (int attempt = 0; attempt < 8 && s->File == SysInvalidHandle(); ++attempt) {
    std::wstring temp = s->Folder + WideName(TemporaryName(pid));
    s->File = ::CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s->File != SysInvalidHandle()) {
      s->Temp = std::move(temp);
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (s->File == SysInvalidHandle()) {
    SetLastError(WriteError(GetLastError()));
    return nullptr;
  }
  return std::unique_ptr<AtomicFileWriter>(new AtomicFileWriter(std::move(s)));
}

bool AtomicFileWriter::Write(const void* Data, size_t Size) {
  if (s_->Closed()) return false;
  const char* p = static_cast<const char*>(Data);
  while (Size > 0) {
    const ::DWORD part = static_cast<::DWORD>(Size < (size_t{1} << 30) ? Size : size_t{1} << 30);
    ::DWORD n = 0;
    if (!::WriteFile(s_->File, p, part, &n, nullptr)) return s_->Fail(WriteError(GetLastError()));
    if (n == 0) return s_->Fail(ERROR_DISK_FULL);
    p += n;
    Size -= n;
  }
  return true;
}

bool AtomicFileWriter::CopyFrom(const std::string& HostSource) {
  State& s = *s_;
  if (s.Closed()) return false;
  const std::wstring source = WideName(HostSource);
  // Devices and pipes are refused before they are opened, so the open cannot block.
  if (IsDeviceName(source)) return s.Fail(ERROR_ACCESS_DENIED);
  const ::DWORD attrs = ::GetFileAttributesW(source.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return s.Fail(GetLastError());
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return s.Fail(ERROR_ACCESS_DENIED);
  const ::HANDLE in = ::CreateFileW(source.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == SysInvalidHandle()) return s.Fail(GetLastError());
  const FileObject input(in);
  if (::GetFileType(in) != FILE_TYPE_DISK) return s.Fail(ERROR_ACCESS_DENIED);
  std::vector<char> buffer(size_t{1} << 16);
  for (;;) {
    ::DWORD n = 0;
    if (!::ReadFile(in, buffer.data(), static_cast<::DWORD>(buffer.size()), &n, nullptr)) {
      return s.Fail(GetLastError());
    }
    if (n == 0) break;
    if (!Write(buffer.data(), n)) return false;
  }
  ::FILETIME creation;
  if (!::GetFileTime(in, &creation, &s.CopyTimes[0], &s.CopyTimes[1])) {
    return s.Fail(GetLastError());
  }
  s.Copy = true;
  s.CopyAttributes = attrs & (FILE_ATTRIBUTE_READONLY | kStoredAttributes);
  return true;
}

bool AtomicFileWriter::Commit() { return Finish(true); }
bool AtomicFileWriter::CommitNew() { return Finish(false); }

bool AtomicFileWriter::Finish(bool Replace) {
  State& s = *s_;
  if (s.Closed()) return false;
  if (s.Copy && !::SetFileTime(s.File, nullptr, &s.CopyTimes[0], &s.CopyTimes[1])) {
    return s.Fail(GetLastError());
  }
  if (!::FlushFileBuffers(s.File)) return s.Fail(WriteError(GetLastError()));
  s.CloseFile();
  // The attributes of the source of a copy, else the hidden, system and archive ones of the
  // replaced file (a new name gets a new file's), go with the content. Read-only is set last,
  // once the name is the new file's.
  ::WIN32_FILE_ATTRIBUTE_DATA old;
  const bool replacing =
      ::GetFileAttributesExW(s.WTarget.c_str(), ::GetFileExInfoStandard, &old) &&
      (old.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
  DWORD attrs = s.Copy ? s.CopyAttributes : FILE_ATTRIBUTE_ARCHIVE;
  if (!s.Copy && replacing) attrs = old.dwFileAttributes & kStoredAttributes;
  if (replacing) {
    // The replaced file's creation time stays with the name.
    const ::HANDLE temp = ::CreateFileW(s.Temp.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temp == SysInvalidHandle()) return s.Fail(GetLastError());
    const bool set = ::SetFileTime(temp, &old.ftCreationTime, nullptr, nullptr) != 0;
    const DWORD code = GetLastError();
    ::CloseHandle(temp);
    if (!set) return s.Fail(code);
  }
  const DWORD first = attrs & ~FILE_ATTRIBUTE_READONLY;
  if (!::SetFileAttributesW(s.Temp.c_str(), first == 0 ? FILE_ATTRIBUTE_NORMAL : first)) {
    return s.Fail(GetLastError());
  }
  const ::DWORD how = MOVEFILE_WRITE_THROUGH | (Replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!::MoveFileExW(s.Temp.c_str(), s.WTarget.c_str(), how)) {
    const DWORD code = GetLastError();
    return s.Fail(!Replace && code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code);
  }
  s.Done = true;
  s.Temp.clear();
  if ((attrs & FILE_ATTRIBUTE_READONLY) != 0 && !::SetFileAttributesW(s.WTarget.c_str(), attrs)) {
    return s.Fail(GetLastError());
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace zuv::win
