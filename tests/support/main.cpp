// Test entry point: every test process runs in its own temporary home, so the default C:
// drive, the registry databases and the runtime folder never touch the user's real ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/sandbox.h"

int main(int argc, char** argv) {
  zuv::test::Sandbox sandbox;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
