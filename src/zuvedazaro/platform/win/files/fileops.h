// Copying, moving and deleting files and folders: the Win32 calls CopyFileA, MoveFileA,
// ReplaceFileA, DeleteFileA, CreateDirectoryA and RemoveDirectoryA, and the shell's
// SHFileOperationA for whole trees. On Windows they are the system's own (the shell's deletion
// with "allow undo" goes to the Recycle Bin).
//
// On Linux, "allow undo" moves the tree to the user's freedesktop trash ($XDG_DATA_HOME/Trash).
// Tree operations never follow a symbolic link: a link inside a tree is copied, moved or
// deleted as a link, so no operation reaches outside the tree it was given. A copy is written
// under a temporary name beside its target and renamed into place when complete, so a failed
// copy never leaves a half-written file. Only regular files are copied: a fifo, socket or
// device node (also reached through a link) is refused with ERROR_ACCESS_DENIED without being
// opened for reading, so no copy can block on one; a tree copy that meets one reports that
// error and ends. A symbolic link whose target is missing is an entry like any other: it is
// deleted, moved and copied as the link it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// Copies content, times and attributes. Fails with ERROR_FILE_EXISTS when bFailIfExists and
// the target exists, ERROR_ACCESS_DENIED when the source is a folder or special file or the
// target is a folder or read-only, ERROR_FILE_NOT_FOUND for a link to nothing,
// ERROR_SHARING_VIOLATION when both names are the same file.
BOOL CopyFileA(const char* lpExistingFileName, const char* lpNewFileName, BOOL bFailIfExists);
// Renames a file or folder; across devices it copies and then deletes. Fails with
// ERROR_ALREADY_EXISTS when the target exists (a change of case of the same entry is allowed).
BOOL MoveFileA(const char* lpExistingFileName, const char* lpNewFileName);
// Puts the file lpReplacementFileName in the place of the existing file lpReplacedFileName in
// one step (a rename on the same device), so the name holds the old or the new contents at
// every moment. The result keeps the replaced file's permission bits, owner (where the host
// allows) and hidden, system and archive attributes; the replacement's name is gone
// afterwards. lpBackupFileName must be null and dwReplaceFlags 0 (neither is served:
// ERROR_INVALID_PARAMETER). Fails with ERROR_FILE_NOT_FOUND when either file is missing,
// ERROR_ACCESS_DENIED when either is a folder or the replaced file is read-only,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT when the two are on different devices.
BOOL ReplaceFileA(const char* lpReplacedFileName, const char* lpReplacementFileName,
                  const char* lpBackupFileName, DWORD dwReplaceFlags, void* lpExclude,
                  void* lpReserved);
// Deletes a file (a symbolic link itself, not its target). ERROR_ACCESS_DENIED for a
// read-only file or a folder.
BOOL DeleteFileA(const char* lpFileName);
// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its folder does not.
BOOL CreateDirectoryA(const char* lpPathName, void* lpSecurityAttributes);
// Removes an empty folder: ERROR_DIR_NOT_EMPTY otherwise, ERROR_DIRECTORY for a file,
// ERROR_ACCESS_DENIED for a read-only folder.
BOOL RemoveDirectoryA(const char* lpPathName);

inline constexpr uint32_t FO_MOVE = 1;
inline constexpr uint32_t FO_COPY = 2;
inline constexpr uint32_t FO_DELETE = 3;
inline constexpr uint32_t FO_RENAME = 4;

inline constexpr uint16_t FOF_MULTIDESTFILES = 0x0001;
inline constexpr uint16_t FOF_SILENT = 0x0004;
inline constexpr uint16_t FOF_NOCONFIRMATION = 0x0010;
inline constexpr uint16_t FOF_ALLOWUNDO = 0x0040;
inline constexpr uint16_t FOF_FILESONLY = 0x0080;
inline constexpr uint16_t FOF_NOCONFIRMMKDIR = 0x0200;
inline constexpr uint16_t FOF_NOERRORUI = 0x0400;

// Results of SHFileOperationA besides 0 (success) and the Win32 codes of failed steps.
inline constexpr int32_t DE_SAMEFILE = 0x71;
inline constexpr int32_t DE_DESTSUBTREE = 0x76;
inline constexpr int32_t DE_INVALIDFILES = 0x7C;

struct SHFILEOPSTRUCTA {
  intptr_t hwnd = 0;
  uint32_t wFunc = 0;
  const char* pFrom = nullptr;  // names, each ending in NUL, the list ending in a second NUL
  const char* pTo = nullptr;    // the same form; one name unless FOF_MULTIDESTFILES
  uint16_t fFlags = 0;
  BOOL fAnyOperationsAborted = FALSE;
  void* hNameMappings = nullptr;
  const char* lpszProgressTitle = nullptr;
};

// Copies (into an existing folder, or as the named target when there is one source), moves,
// renames or deletes every source; a source's last component may hold wildcards. Returns 0
// when all succeeded, else the code of the first failure (the steps before it stay done):
// ERROR_FILE_NOT_FOUND for a missing source, DE_DESTSUBTREE for a folder copied or moved into
// itself, DE_SAMEFILE for a file onto itself, ERROR_CANCELLED (and fAnyOperationsAborted set)
// when the user declined.
int32_t SHFileOperationA(SHFILEOPSTRUCTA* lpFileOp);

// The question the shell asks before a step that overwrites or deletes when
// FOF_NOCONFIRMATION is not given: receives the question's text and returns whether to go on;
// applications and tests install their own, and an empty function restores the default. On
// Linux the default answers yes (there is no display to ask on); on Windows the default is the
// system shell's own dialog, and an installed provider is asked instead, before the system does
// any work: once for each source to be deleted, and once for each source whose target (in the
// folder it is copied or moved into, or the named target) exists.
using ShellConfirmation = std::function<bool(const std::string& Question)>;
void SetShellConfirmation(ShellConfirmation Confirm);

#ifndef _WIN32
// The folder of the user's trash ($XDG_DATA_HOME/Trash, a host path) on Linux.
std::string TrashFolder();
#endif

}  // namespace zuv::win
