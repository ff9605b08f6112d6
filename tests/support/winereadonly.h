// Wine run by root keeps the read-only attribute as the Unix mode without write bits, which
// root's opens ignore: a read-only file opens for writing there, where Windows refuses with
// ERROR_ACCESS_DENIED. Tests of that promise check what the system they run on does.
#pragma once

namespace zuv::test {

#ifdef _WIN32
// True under Wine when a file with the read-only attribute opens for writing (Wine run by
// root); false on Windows and for Wine run by another user. Probed once, in the temporary
// folder.
bool WineWritesReadOnlyFiles();
#else
inline bool WineWritesReadOnlyFiles() { return false; }
#endif

}  // namespace zuv::test
