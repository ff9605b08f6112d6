/*
 * Asks Windows itself for its code pages, independently of the library's own locale functions.
 */
#include <windows.h>

#include "support/systemcodepages.h"

namespace zuv::test {

uint32_t SystemAnsiCodePage() { return ::GetACP(); }

uint32_t SystemTerminalCodePage() {
  const UINT console = ::GetConsoleOutputCP();
  return console != 0 ? console : ::GetOEMCP();
}

}  // namespace zuv::test
