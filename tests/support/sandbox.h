// A private temporary home for one test process, removed at the end. On Linux XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR, TMPDIR and ZUV_REGISTRY_DIR point into it
// (sandbox.cpp); on Windows it is a new folder in the system's temporary folder, and TMP, TEMP
// and TMPDIR point into it (sandbox_win32.cpp).
#pragma once

#include <filesystem>

namespace zuv::test {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  // The root of this process's sandbox.
  static const std::filesystem::path& Root();
};

}  // namespace zuv::test
