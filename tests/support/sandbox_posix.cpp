/*
 * Makes a fresh temporary folder and points environment variables at subfolders of it. Code that
 * reads those variables must run after the constructor to stay inside. The destructor removes the
 * folder but leaves the variables set.
 */
#include "support/sandbox.h"

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace zuv::test {

namespace {
std::filesystem::path g_root;

void SetDir(const char* var, const char* sub) {
  const auto dir = g_root / sub;
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  setenv(var, dir.c_str(), 1);
}
}  // namespace

Sandbox::Sandbox() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zuvtest-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_root = tmpl;
  SetDir("XDG_DATA_HOME", "data");
  SetDir("XDG_CONFIG_HOME", "config");
  SetDir("XDG_RUNTIME_DIR", "run");
  SetDir("TMPDIR", "tmp");
  unsetenv("ZUV_DRIVES");
  SetDir("ZUV_REGISTRY_DIR", "registry");  // both registry databases
  unsetenv("ZUV_MACHINE_REGISTRY");
  unsetenv("ZUV_ADMIN");
}

Sandbox::~Sandbox() {
  // With an error_code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

const std::filesystem::path& Sandbox::Root() { return g_root; }

}  // namespace zuv::test
