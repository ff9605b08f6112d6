/*
 * Turns error numbers into Win32 codes and Win32 codes into English text. One constant table holds
 * the texts: SysErrorMessage searches it by halving, and FormatMessageA scans it to check that a
 * code is known before asking SysErrorMessage for the words. ErrorFromErrno is a pure mapping, and
 * SetLastErrorFromErrno feeds it the current errno and stores the result through SetLastError,
 * which each platform build defines in its own source. No state is kept here beyond that last
 * error.
 */
#include "zuvedazaro/platform/win/kernel/errors.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace zuv::win {

namespace {
// One row of the message table. The binary search relies on ascending codes, so a new row must go
// in at its numeric place; in the wrong place, SysErrorMessage can miss it while HasText still
// finds it.
struct MessageEntry {
  DWORD Code;
  // Plain text without a line ending, because FormatMessageA adds one on request. Marks such as %1
  // stay as written, since nothing here fills them in.
  const char* Text;
};

// Sorted by code.
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is "
     "corrupted, or the system's memory image of the file is corrupted, or the file could not be "
     "recovered because the alternate copy or log was absent or corrupted."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not read "
     "in, or write out, or flush, one of the files that contain the system's image of the "
     "registry."},
    {ERROR_KEY_DELETED,
     "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_ASSOCIATION,
     "No application is associated with the specified file for this operation."},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT, "The replacement file could not be renamed."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_INVALID_DATATYPE, "The specified datatype is invalid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The specified resource language ID cannot be found in the image file."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};
}  // namespace

DWORD ErrorFromErrno(int Errno) noexcept {
  switch (Errno) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    // Windows also answers an attempt to open a folder as a file with access denied, so EISDIR
    // belongs in this group.
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    // Gives 80, not ERROR_ALREADY_EXISTS (183); CreateMutexA sets that one itself for a name
    // already known.
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOSPC:
#ifdef EDQUOT  // not in the Windows C run-time
    // Shares the result of ENOSPC, so a used-up quota reads as a full disk.
    case EDQUOT:
#endif
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EBUSY:
      return ERROR_BUSY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    // Also the result of opening a link with O_NOFOLLOW, as OpenNamed does for lock files.
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    // Linux gives EOPNOTSUPP the same value, so a separate case for it would not compile there.
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

DWORD SetLastErrorFromErrno() noexcept {
  // Call this straight after the failing call, because a later library call may overwrite errno.
  // An errno of 0 stores ERROR_SUCCESS.
  const DWORD code = ErrorFromErrno(errno);
  SetLastError(code);
  return code;
}

std::string SysErrorMessage(DWORD ErrorCode) {
  size_t lo = 0;
  size_t hi = std::size(kMessages);
  // Finds the first row whose code is not below ErrorCode. For 7 it stops at index 7, which holds
  // code 8.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kMessages[mid].Code < ErrorCode) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The bound check comes first because a code above the last row, 1921, leaves lo one past the
  // end. In the example of 7 the codes differ, so the result is "Unknown error (7)".
  if (lo < std::size(kMessages) && kMessages[lo].Code == ErrorCode) return kMessages[lo].Text;
  return "Unknown error (" + std::to_string(ErrorCode) + ")";
}

namespace {
// Needed because SysErrorMessage returns a non-empty string for unknown codes too, so its result
// cannot tell the two cases apart. Order does not matter to this scan.
bool HasText(DWORD Code) {
  for (const MessageEntry& e : kMessages) {
    if (e.Code == Code) return true;
  }
  return false;
}
}  // namespace

DWORD FormatMessageA(DWORD dwFlags, const void* /*lpSource*/, DWORD dwMessageId,
                     DWORD /*dwLanguageId*/, char* lpBuffer, DWORD nSize, void* /*Arguments*/) {
  // Other flags may be set as well. Every failure path returns before the copy, leaving the buffer
  // untouched.
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!HasText(dwMessageId)) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string text = SysErrorMessage(dwMessageId);
  // Any non-zero low byte drops the CR LF; its value is not used as a line width.
  if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == 0) text += "\r\n";
  // Equality fails too, as the NUL needs a byte. "Access is denied." has 17 characters, 19 with CR
  // LF, so nSize must be at least 20. An nSize of 0 always ends here.
  if (text.size() >= nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, text.data(), text.size());
  lpBuffer[text.size()] = '\0';
  // The count includes the CR LF when added. Success leaves the last error as it was, so callers
  // should test for 0 first.
  return static_cast<DWORD>(text.size());
}

}  // namespace zuv::win
