// Internal to the profile functions (not installed): the file access of the host, which is
// all that differs between Linux and Windows; the parser and the writer are profile.cpp's.
#pragma once

#include <cstdint>
#include <string>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win::profile_host {

// Where the file of a full Windows name is. Path is what the calls below take.
struct Place {
  std::string Path;
  bool Exists = false;     // an entry of that name exists
  bool Directory = false;  // ... and it is a folder
};
// False, with the last error set, when the folders on the way are missing
// (ERROR_PATH_NOT_FOUND) or the name cannot be a file name; a missing last component is fine.
bool Find(const std::string& WindowsName, Place& Out);

// What tells a file that changed from the one read before: identity, size and times.
struct Stamp {
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t MtimeSec = 0, MtimeNsec = 0, CtimeSec = 0, CtimeNsec = 0;
  bool operator==(const Stamp&) const = default;
};
// The stamp of the regular file Path; false when it is missing or no regular file.
bool StampOf(const std::string& Path, Stamp& Out);
// Reads the regular file Path whole (also when it grows meanwhile); Out gets the stamp of the
// open file. Complete is true when as many bytes were read as that stamp's size. False when it
// cannot be opened or read.
bool ReadAll(const std::string& Path, std::string& Data, Stamp& Out, bool& Complete);

// An exclusive lock on the lock file ".NAME.lock" beside the file Path (".zuvedazaro-HASH.lock"
// for a name too long for that), held for the object's life; writers in every process queue
// behind it.
class WriteLock {
 public:
  explicit WriteLock(const std::string& Path);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool Held() const { return handle_ != -1; }
  // Why it is not held (ERROR_PATH_NOT_FOUND for a missing folder).
  DWORD Error() const { return error_; }

 private:
  intptr_t handle_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

// The name of the lock file for the file named Name (the last component of its path).
std::string LockName(const std::string& Name);

// Puts Data in the place of the file Path in one step (AtomicFileWriter) and sets its archive
// attribute. FALSE with the last error set when it could not; the old file is then unchanged.
BOOL Replace(const std::string& Path, const std::string& Data);

}  // namespace zuv::win::profile_host
