// Loading and unloading the library: the start-up and closing sections only count, and a
// program that loads and unloads the shared library without calls sees nothing left behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <filesystem>
#include <set>
#include <string>

#include "support/sandbox.h"
#include "zuvedazaro/kelfunction.h"

namespace kf = zuv::kelfunction;
namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
std::set<std::string> Entries(const fs::path& Dir, bool Recursive) {
  std::set<std::string> names;
  if (Recursive) {
    for (const auto& e : fs::recursive_directory_iterator(Dir)) names.insert(e.path().string());
  } else {
    for (const auto& e : fs::directory_iterator(Dir)) names.insert(e.path().string());
  }
  return names;
}
#endif

TEST(Package, EveryUnitStartedOnceAndNoneClosedWhileLinked) {
  for (size_t u = 0; u < kf::PackageUnitNames.size(); ++u) {
    const auto unit = static_cast<kf::TPackageUnit>(u);
    EXPECT_EQ(kf::UnitStartupCount(unit), 1) << kf::PackageUnitNames[u];
    EXPECT_EQ(kf::UnitClosingCount(unit), 0) << kf::PackageUnitNames[u];
  }
  EXPECT_EQ(kf::UnitStartupCount(static_cast<kf::TPackageUnit>(200)), 0);
}

TEST(Package, EntryPointsCountEachSection) {
  const int32_t started = kf::UnitStartupCount(kf::puIconUtils);
  const int32_t closed = kf::UnitClosingCount(kf::puKelFunction);
  kf::InitializePackage();
  kf::FinalizePackage();
  EXPECT_EQ(kf::UnitStartupCount(kf::puIconUtils), started + 1);
  EXPECT_EQ(kf::UnitClosingCount(kf::puKelFunction), closed + 1);
}

#ifndef _WIN32
// Linux (host): the test program has the static library and loads the shared one beside it,
// counting its threads in /proc. On Windows the test program runs on the DLL itself, which is
// loaded before the test starts.
TEST(Package, LoadAndUnloadLeaveNothingBehind) {
  const auto home_before = Entries(zuv::test::Sandbox::Root(), true);
  const auto tasks_before = Entries("/proc/self/task", false);

  void* lib = dlopen(ZUV_SHARED_LIB, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_EQ(Entries("/proc/self/task", false), tasks_before) << "loading started a thread";
  ASSERT_EQ(dlclose(lib), 0) << dlerror();

  EXPECT_EQ(Entries("/proc/self/task", false), tasks_before);
  EXPECT_EQ(Entries(zuv::test::Sandbox::Root(), true), home_before);
}
#endif  // _WIN32

}  // namespace
