// Fuzzes the Windows path parser: any byte string either fails with a code or gives a full
// path whose components are real names (never empty, "." or ".."), and whose text parses
// back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/files/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::win;
  const std::string_view name(reinterpret_cast<const char*>(Data), Size);
  for (const char* cwd : {"C:\\work\\dir", "\\\\srv\\share\\x"}) {
    WinPath parsed;
    DWORD error = 0;
    if (!ParseFullPath(name, cwd, parsed, error)) {
      if (error == ERROR_SUCCESS) std::abort();
      continue;
    }
    for (const std::string& c : parsed.Components) {
      if (c.empty() || c == "." || c == ".." || c.find_first_of("\\/") != std::string::npos) {
        std::abort();
      }
    }
    const std::string text = FormatWinPath(parsed);
    WinPath again;
    if (!ParseFullPath(text, "D:\\", again, error) || FormatWinPath(again) != text) std::abort();
  }
  return 0;
}
