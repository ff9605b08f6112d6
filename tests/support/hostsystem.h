// Which system a test runs on, for the promises that Wine keeps differently from Windows: a
// test of such a promise checks what the system it runs on does and says which one it
// describes. No system header here: the library's headers after it keep their own names.
#pragma once

namespace zuv::test {

#ifdef _WIN32
// True on Windows-compatible hosts running under Wine (ntdll exports wine_get_version there).
bool UnderWine();
#else
inline bool UnderWine() { return false; }
#endif

}  // namespace zuv::test
