// Whole-file writes that a kill, a crash or a full disk cannot tear: the one way the library
// and its tools write a file anew.
//
// The new content goes to a file beside the target that no one else can name or redirect: on
// Linux an unnamed file (O_TMPFILE) where the host file system has them, otherwise (and on
// Windows) a new file with a random name, created exclusively and without following links.
// Commit flushes it to the disk, gives it the replaced file's hidden, system and archive
// attributes (on Linux also its permission bits and owner, where the host allows; on Windows
// its creation time), and renames it over the target in one step (on Windows MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), so the name holds the whole old or the
// whole new content at every moment. A target that is a symbolic
// link is replaced by the new file, never followed. Without a successful Commit the target
// is left as it was and the temporary file is removed; named temporaries left by writers
// that were killed are removed by the next write into the same folder.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

class AtomicFileWriter {
 public:
  // Opens a replacement for FileName (a Windows name). Null, with the last error set, when
  // the folder is missing (ERROR_PATH_NOT_FOUND), the name is a folder or a read-only file
  // (ERROR_ACCESS_DENIED), a device name (ERROR_ACCESS_DENIED) or not a valid file name.
  static std::unique_ptr<AtomicFileWriter> Open(std::string_view FileName);
  // Opens a replacement for an absolute host path (on Windows, a Windows name), with the same
  // rules.
  static std::unique_ptr<AtomicFileWriter> OpenHost(const std::string& HostPath);

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // Discards the new content unless Commit succeeded.
  ~AtomicFileWriter();

  // Appends Size bytes. False, with the last error set (ERROR_DISK_FULL when the disk or the
  // quota is full, ERROR_FILE_TOO_LARGE past the process's file-size limit), when not all of
  // them were written; the writer is then failed and Commit fails too.
  bool Write(const void* Data, size_t Size);
  // Appends the whole content of the regular host file HostSource, and makes the new file take
  // HostSource's permission bits (on Windows its read-only attribute), access and modification
  // times and stored attributes instead of the replaced file's (a copy). A fifo, socket or
  // device node (on Windows a device name or anything but a disk file) is refused with
  // ERROR_ACCESS_DENIED, and the open cannot block. False, with the last
  // error set, as Write.
  bool CopyFrom(const std::string& HostSource);
  // Flushes the content and puts it in the target's place. False, with the last error set,
  // when anything failed; the target is then unchanged. Once only.
  bool Commit();
  // As Commit, but only where the target does not exist by then: ERROR_FILE_EXISTS otherwise,
  // and the existing file is left alone.
  bool CommitNew();

  // The host path of the target.
  const std::string& TargetPath() const noexcept;

 private:
  struct State;
  bool Finish(bool Replace);
  explicit AtomicFileWriter(std::unique_ptr<State> S);
  std::unique_ptr<State> s_;
};

// Writes Size bytes as the whole new content of FileName (a Windows name) through an
// AtomicFileWriter. FALSE, with the last error set, when it did not; the old file is then
// unchanged.
BOOL WriteWholeFileA(const char* FileName, const void* Data, size_t Size);

}  // namespace zuv::win
