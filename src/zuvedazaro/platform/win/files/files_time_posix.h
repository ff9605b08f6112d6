// The host side of files_time.h on POSIX: host times and status data as FILETIMEs. Included
// only by the POSIX sources of the platform.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include "zuvedazaro/platform/win/files/files_time.h"

namespace zuv::win {

// A FILETIME as a host time (seconds and nanoseconds since 1970 UTC).
timespec FileTimeToUnix(const FILETIME& Ft) noexcept;

// The creation, last-access and last-write times of a host entry from its status; creation
// is the birth time where the host file system keeps one, else the earlier of the change and
// modification times.
void HostFileTimes(int Dirfd, const char* Path, const struct stat& St, FILETIME& Creation,
                   FILETIME& Access, FILETIME& Write);

}  // namespace zuv::win
