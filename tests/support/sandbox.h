// A private temporary home for one test process: XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_RUNTIME_DIR, TMPDIR and ZUV_REGISTRY_DIR point into it, and it is removed at the end.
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
