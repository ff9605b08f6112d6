#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/codepage_host.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the code pages are the system's: its ANSI code page, and the output code page of
// the console (the OEM code page for a process without one, which is what a console it opens
// starts with).
namespace zuv::locale {

uint32_t HostAnsiCodePage() { return ::GetACP(); }

uint32_t TerminalCodePage() {
  const ::UINT console = ::GetConsoleOutputCP();
  return console != 0 ? console : ::GetOEMCP();
}

uint32_t ArgumentCodePage() { return ::GetACP(); }

}  // namespace zuv::locale
