#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/fileops_confirm.h"
#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/files/paths_win32.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// The system's copies, moves and deletions; names in the ANSI code page.
//
// Wine 8 keeps several of these promises differently (the tests say which system they
// describe): MoveFileW to a name differing only in case succeeds without renaming; ReplaceFileW
// leaves the replacement's own attributes instead of the replaced file's and does not refuse a
// folder as the replaced file (the file takes the folder's place); SHFileOperationW reports a
// folder copied or moved into itself and a file copied onto itself as done (doing nothing),
// reports a move into a folder that holds one of the same name as done without moving, copies
// a pattern's single match as a missing target itself, and gives 0x402 for a missing source.
// A read-only file is the host's permission to Wine, which root is not held to.
namespace zuv::win {

namespace {

BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

std::vector<std::string> SplitList(const char* List) {
  std::vector<std::string> names;
  if (List == nullptr) return names;
  for (const char* p = List; *p != '\0'; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

std::string FullName(const std::string& Name) {
  std::string full;
  return FullPathName(Name, full) ? full : Name;
}

// The full names of the entries a source names: itself, or the matches of its pattern.
std::vector<std::string> Expand(const std::string& Source) {
  const std::string full = FullName(Source);
  const size_t split = full.find_last_of("\\/");
  if (full.find_first_of("*?", split == std::string::npos ? 0 : split) == std::string::npos) {
    return {full};
  }
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(full.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  const std::string folder = full.substr(0, split + 1);
  do {
    if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
      names.push_back(folder + data.cFileName);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

std::string LastComponent(const std::string& Full) {
  const size_t split = Full.find_last_of("\\/");
  return split == std::string::npos ? Full : Full.substr(split + 1);
}

bool IsFolder(const std::string& Name) {
  const DWORD attrs = GetFileAttributesA(Name.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Asks the installed provider the questions the operation would raise; false at the first
// one declined.
bool Confirm(const SHFILEOPSTRUCTA& Op, const std::vector<std::string>& Sources,
             const std::vector<std::string>& Targets) {
  const bool multi = (Op.fFlags & FOF_MULTIDESTFILES) != 0;
  for (size_t i = 0; i < Sources.size(); ++i) {
    for (const std::string& entry : Expand(Sources[i])) {
      if (GetFileAttributesA(entry.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      if (Op.wFunc == FO_DELETE) {
        if (!AskShellConfirmation(DeleteQuestion(entry, (Op.fFlags & FOF_ALLOWUNDO) != 0))) {
          return false;
        }
        continue;
      }
      // Into an existing folder, or as the named target (a single source given with its own
      // target), as the shell does.
      const std::string target = FullName(multi && i < Targets.size() ? Targets[i] : Targets[0]);
      const std::string destination =
          IsFolder(target) && !multi ? target + "\\" + LastComponent(entry) : target;
      if (GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES &&
          !AskShellConfirmation(ReplaceQuestion(destination))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

BOOL CopyFileA(const char* lpExistingFileName, const char* lpNewFileName, BOOL bFailIfExists) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) return InvalidParameter();
  return ::CopyFileW(WideName(lpExistingFileName).c_str(), WideName(lpNewFileName).c_str(),
                     bFailIfExists);
}

BOOL MoveFileA(const char* lpExistingFileName, const char* lpNewFileName) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) return InvalidParameter();
  return ::MoveFileW(WideName(lpExistingFileName).c_str(), WideName(lpNewFileName).c_str());
}

BOOL ReplaceFileA(const char* lpReplacedFileName, const char* lpReplacementFileName,
                  const char* lpBackupFileName, DWORD dwReplaceFlags, void* /*lpExclude*/,
                  void* /*lpReserved*/) {
  if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr ||
      lpBackupFileName != nullptr || dwReplaceFlags != 0) {
    return InvalidParameter();
  }
  return ::ReplaceFileW(WideName(lpReplacedFileName).c_str(),
                        WideName(lpReplacementFileName).c_str(), nullptr, 0, nullptr, nullptr);
}

BOOL DeleteFileA(const char* lpFileName) {
  if (lpFileName == nullptr) return InvalidParameter();
  return ::DeleteFileW(WideName(lpFileName).c_str());
}

BOOL CreateDirectoryA(const char* lpPathName, void* lpSecurityAttributes) {
  if (lpPathName == nullptr) return InvalidParameter();
  return ::CreateDirectoryW(WideName(lpPathName).c_str(),
                            static_cast<::LPSECURITY_ATTRIBUTES>(lpSecurityAttributes));
}

BOOL RemoveDirectoryA(const char* lpPathName) {
  if (lpPathName == nullptr) return InvalidParameter();
  return ::RemoveDirectoryW(WideName(lpPathName).c_str());
}

int32_t SHFileOperationA(SHFILEOPSTRUCTA* lpFileOp) {
  if (lpFileOp == nullptr) return ERROR_INVALID_PARAMETER;
  SHFILEOPSTRUCTA& op = *lpFileOp;
  op.fAnyOperationsAborted = FALSE;
  const std::vector<std::string> sources = SplitList(op.pFrom);
  const std::vector<std::string> targets = SplitList(op.pTo);
  if (sources.empty()) return DE_INVALIDFILES;
  if (op.wFunc != FO_DELETE && targets.empty()) return DE_INVALIDFILES;
  uint16_t flags = op.fFlags;
  if ((flags & FOF_NOCONFIRMATION) == 0 && HasShellConfirmation()) {
    if (!Confirm(op, sources, targets)) {
      op.fAnyOperationsAborted = TRUE;
      return static_cast<int32_t>(ERROR_CANCELLED);
    }
    flags |= FOF_NOCONFIRMATION;
  }
  const std::wstring from = WideNameList(op.pFrom);
  const std::wstring to = WideNameList(op.pTo);
  const std::wstring title =
      op.lpszProgressTitle != nullptr ? WideName(op.lpszProgressTitle) : std::wstring();
  ::SHFILEOPSTRUCTW system{};
  system.hwnd = reinterpret_cast<::HWND>(op.hwnd);
  system.wFunc = op.wFunc;
  system.pFrom = from.c_str();
  system.pTo = op.pTo != nullptr ? to.c_str() : nullptr;
  system.fFlags = flags;
  system.lpszProgressTitle = op.lpszProgressTitle != nullptr ? title.c_str() : nullptr;
  const int result = ::SHFileOperationW(&system);
  op.fAnyOperationsAborted = system.fAnyOperationsAborted;
  op.hNameMappings = system.hNameMappings;
  return result;
}

}  // namespace zuv::win
