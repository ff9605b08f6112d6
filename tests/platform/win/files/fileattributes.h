// What a test of this folder expects the system to report for a file's attributes.
#pragma once

#include "support/hostsystem.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::test {

// The attributes reported for a file whose attributes were set to Set: Linux and Windows report
// what was set; Wine adds FILE_ATTRIBUTE_ARCHIVE to every file (so it never reports
// FILE_ATTRIBUTE_NORMAL).
inline win::DWORD FileReports(win::DWORD Set) {
  if (!UnderWine()) return Set;
  return (Set == win::FILE_ATTRIBUTE_NORMAL ? 0 : Set) | win::FILE_ATTRIBUTE_ARCHIVE;
}

}  // namespace zuv::test
