// Windows only: the system's own code pages, for tests that check the library takes them.
#pragma once

#include <cstdint>

namespace zuv::test {

// GetACP.
uint32_t SystemAnsiCodePage();
// GetConsoleOutputCP, or GetOEMCP for a process without a console.
uint32_t SystemTerminalCodePage();

}  // namespace zuv::test
