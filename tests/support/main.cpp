// Test entry point: every test process runs in its own temporary home, so the default C:
// drive, the registry (its databases on Linux, redirected keys on Windows) and the runtime
// folder never touch the user's real ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/registry_sandbox.h"
#include "support/sandbox.h"

int main(int argc, char** argv) {
  zuv::test::Sandbox sandbox;
#ifdef _WIN32
  // On Windows the registry is the system's: every test program works in keys of its own.
  zuv::test::EnterRegistrySandbox();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
