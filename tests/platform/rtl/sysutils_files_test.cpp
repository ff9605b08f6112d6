#include "zuvedazaro/platform/rtl/sysutils_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "support/winereadonly.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {
namespace {

TEST(AppendToFile, MakesTheFileAndAppendsWholeWritesFromManyThreads) {
  zuv::test::TempDrive drive;
  AppendToFile(drive.Name("log.txt"), "first\r\n");
  // The same file in another spelling: other case, '/' separators, a small drive letter.
  std::string other = drive.Name("LOG.TXT");
  std::replace(other.begin(), other.end(), '\\', '/');
  other[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(other[0])));
  EXPECT_EQ(drive.Get("log.txt"), "first\r\n");
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t, &other] {
      for (int i = 0; i < 250; ++i) AppendToFile(other, std::string(40, 'a' + t) + "\n");
    });
  }
  for (auto& w : writers) w.join();
  const std::string all = drive.Get("log.txt");
  if (zuv::test::UnderWine()) {
    // Wine fault (8.0): appends of several threads through FILE_APPEND_DATA handles are not
    // atomic; two can land at the same end, the later overwriting the earlier, so lines may
    // be missing (whole ones: they are all the same length). Windows and Linux keep them all.
    ASSERT_LE(all.size(), 7 + 1000 * 41u);
    ASSERT_EQ((all.size() - 7) % 41, 0u);
  } else {
    ASSERT_EQ(all.size(), 7 + 1000 * 41u);
  }
  for (size_t at = 7; at < all.size(); at += 41) {
    EXPECT_EQ(all.substr(at, 41), std::string(40, all[at]) + "\n") << at;
  }
}

TEST(AppendToFile, FailuresRaiseTheInputOutputErrorAndChangeNothing) {
  zuv::test::TempDrive drive;
  drive.Put("ro.txt", "keep");
  namespace fs = std::filesystem;
  // Mode 0444 on Linux, the read-only attribute on Windows.
  fs::permissions(drive.Host("ro.txt"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::string name;
    win::DWORD code;
    const char* message;
  } cases[] = {
      {drive.Name("missing/x.txt"), win::ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {drive.Name("ro.txt"), win::ERROR_ACCESS_DENIED, "File access denied"},
  };
  // Wine run by root opens a read-only file for writing, so the append works there; Windows
  // and Linux refuse it.
  const bool wineWrites = zuv::test::WineWritesReadOnlyFiles();
  if (wineWrites) {
    AppendToFile(drive.Name("ro.txt"), "x");
    EXPECT_EQ(drive.Get("ro.txt"), "keepx");
  }
  for (const Case& c : cases) {
    if (wineWrites && c.code == win::ERROR_ACCESS_DENIED) continue;  // above
    try {
      AppendToFile(c.name, "x");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
  EXPECT_EQ(drive.Get("ro.txt"), wineWrites ? "keepx" : "keep");
  fs::permissions(drive.Host("ro.txt"), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace zuv::rtl
