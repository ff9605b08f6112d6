#include "zuvedazaro/platform/rtl/sysutils_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {
namespace {

TEST(AppendToFile, MakesTheFileAndAppendsWholeWritesFromManyThreads) {
  zuv::test::TempDrive drive;
  AppendToFile("C:\\log.txt", "first\r\n");
  EXPECT_EQ(drive.Get("log.txt"), "first\r\n");
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 250; ++i) AppendToFile("c:/LOG.TXT", std::string(40, 'a' + t) + "\n");
    });
  }
  for (auto& w : writers) w.join();
  const std::string all = drive.Get("log.txt");
  ASSERT_EQ(all.size(), 7 + 1000 * 41u);
  for (size_t at = 7; at < all.size(); at += 41) {
    EXPECT_EQ(all.substr(at, 41), std::string(40, all[at]) + "\n") << at;
  }
}

TEST(AppendToFile, FailuresRaiseTheInputOutputErrorAndChangeNothing) {
  zuv::test::TempDrive drive;
  drive.Put("ro.txt", "keep");
  ASSERT_EQ(::chmod(drive.Host("ro.txt").c_str(), 0444), 0);
  struct Case {
    const char* name;
    win::DWORD code;
    const char* message;
  } cases[] = {
      {"C:\\missing\\x.txt", win::ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {"C:\\ro.txt", win::ERROR_ACCESS_DENIED, "File access denied"},
  };
  for (const Case& c : cases) {
    try {
      AppendToFile(c.name, "x");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
  EXPECT_EQ(drive.Get("ro.txt"), "keep");
  ::chmod(drive.Host("ro.txt").c_str(), 0644);
}

}  // namespace
}  // namespace zuv::rtl
