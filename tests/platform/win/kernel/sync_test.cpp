/*
 * Checks mutexes: ownership by thread, nested takes, timeouts, abandonment and names. Handles made
 * with the same name reach one mutex. Whether it is held is probed from a second thread, because
 * the owner would simply be let in again; the probe leaves its result in an atomic and is joined
 * before the check. Abandonment by a process needs a real child, which is started on a disabled
 * test and killed. On hosts other than Windows the user's runtime folder is checked too.
 */
#include "zuvedazaro/platform/win/kernel/sync.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "zuvedazaro/platform/rtl/threads.h"

namespace {

using namespace zuv::win;
using zuv::test::WaitUntil;

using zuv::test::UniqueName;

// Closes the handle at the end of the scope, also when an ASSERT leaves the test early; 0 from a
// failed create is skipped. It must not be copied, since both copies would close the same handle.
struct Handle {
  HANDLE H;
  ~Handle() {
    if (H != 0) CloseHandle(H);
  }
};

TEST(NamedMutex, SecondCreateOpensTheSameMutex) {
  const std::string name = UniqueName("same");
  Handle a{CreateMutexA(nullptr, FALSE, name.c_str())};
  ASSERT_NE(a.H, 0);
  // A create that succeeds also sets the last error, and that is how a caller tells a new mutex
  // from an opened one. It is read before any other call.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  Handle b{CreateMutexA(nullptr, FALSE, name.c_str())};
  ASSERT_NE(b.H, 0);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_EQ(WaitForMutex(a.H, INFINITE), WAIT_OBJECT_0);
  // Held through a, so another thread cannot take it through b.
  std::atomic<DWORD> other{0};
  std::thread([&] { other = WaitForMutex(b.H, 20); }).join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(a.H));
  std::thread([&] {
    other = WaitForMutex(b.H, 1000);
    // The thread has to release before it ends, or the mutex would be left abandoned.
    ReleaseMutex(b.H);
  }).join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
}

TEST(NamedMutex, OwnerMayTakeItAgainAndReleasesEachLevel) {
  // Created as owned, which counts as the first level. The wait below makes it two, so two
  // releases free it and a third one fails.
  Handle m{CreateMutexA(nullptr, TRUE, UniqueName("nest").c_str())};
  ASSERT_NE(m.H, 0);
  EXPECT_EQ(WaitForMutex(m.H, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m.H));
  std::atomic<DWORD> other{0};
  std::thread([&] { other = WaitForMutex(m.H, 10); }).join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);  // one level is still held
  EXPECT_TRUE(ReleaseMutex(m.H));
  EXPECT_FALSE(ReleaseMutex(m.H));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(NamedMutex, OnlyTheOwnerReleases) {
  Handle m{CreateMutexA(nullptr, TRUE, UniqueName("owner").c_str())};
  // Starts as TRUE, so the FALSE expected below must come from the call.
  std::atomic<BOOL> released{TRUE};
  std::atomic<DWORD> error{0};
  std::thread([&] {
    released = ReleaseMutex(m.H);
    // The last error belongs to the thread, so it has to be read here and not after the join.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error.load(), ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(m.H));
}

TEST(NamedMutex, SerialisesThreads) {
  const std::string name = UniqueName("count");
  int counter = 0;  // unguarded except by the mutex
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      Handle m{CreateMutexA(nullptr, FALSE, name.c_str())};
      for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(WaitForMutex(m.H, INFINITE), WAIT_OBJECT_0);
        // Read and write are separate steps so that a lost update can show: two threads inside at
        // once could both read 7 and both write 8, and the total would fall short of 4 * 2000.
        const int seen = counter;
        counter = seen + 1;
        ReleaseMutex(m.H);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(NamedMutex, AThreadThatEndsHoldingItAbandonsIt) {
  Handle m{CreateMutexA(nullptr, FALSE, UniqueName("gone").c_str())};
  std::thread([&] { ASSERT_EQ(WaitForMutex(m.H, INFINITE), WAIT_OBJECT_0); }).join();
  // An abandoned wait still makes the caller the owner, which is why the release succeeds.
  EXPECT_EQ(WaitForMutex(m.H, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m.H));
  EXPECT_EQ(WaitForMutex(m.H, 0), WAIT_OBJECT_0);  // abandoned only once
  ReleaseMutex(m.H);
}

TEST(NamedMutex, WaitForSingleObjectTakesItToo) {
  Handle m{CreateMutexA(nullptr, FALSE, UniqueName("wfso").c_str())};
  ASSERT_EQ(WaitForSingleObject(m.H, 100), WAIT_OBJECT_0);
  std::atomic<DWORD> other{0};
  std::thread([&] { other = WaitForSingleObject(m.H, 30); }).join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  // Succeeds only if the general wait recorded this thread as the owner, just as WaitForMutex
  // does.
  EXPECT_TRUE(ReleaseMutex(m.H));
}

TEST(NamedMutex, OpenFindsOnlyExistingNames) {
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, UniqueName("none").c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const std::string name = UniqueName("open");
  Handle a{CreateMutexA(nullptr, FALSE, name.c_str())};
  Handle b{OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str())};
  EXPECT_NE(b.H, 0);
}

TEST(NamedMutex, UnnamedMutexesAreSeparate) {
  Handle a{CreateMutexA(nullptr, TRUE, nullptr)};
  Handle b{CreateMutexA(nullptr, FALSE, "")};
  std::atomic<DWORD> other{0};
  std::thread([&] {
    // The first mutex is owned by the main thread, so if both handles led to the same one, this
    // wait of 0 ms would time out.
    other = WaitForMutex(b.H, 0);
    ReleaseMutex(b.H);
  }).join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(a.H));
}

TEST(NamedMutex, BadHandlesFail) {
  EXPECT_EQ(WaitForMutex(12345, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(12345));
}

TEST(NamedMutex, NamesWithAnyBytesAreKeptApart) {
  // Names that a plain file name could not hold, or that escaping could confuse.
  const std::string base = UniqueName("odd");
#ifdef _WIN32
  // Windows: a backslash separates a namespace ("Global\\") from the name, so a name with one
  // in another place names a namespace that does not exist.
  EXPECT_EQ(CreateMutexA(nullptr, TRUE, (base + "\\a").c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  const std::vector<std::string> names = {base + "/a", base + "%2Fa",
                                          base + std::string(300, 'x'),
                                          base + std::string(300, 'x') + "y"};
#else
  // The first two would clash if a slash were escaped as %2F but the percent sign left alone, the
  // last two if long names were cut to a file name's length.
  const std::vector<std::string> names = {base + "/a", base + "%2Fa", base + "\\a",
                                          base + std::string(300, 'x'),
                                          base + std::string(300, 'x') + "y"};
#endif
  // The handles stay open until all names have been created. A mutex goes away with its last
  // handle, and a clash with an earlier name could then not show as ERROR_ALREADY_EXISTS.
  std::vector<HANDLE> handles;
  for (auto& n : names) {
    handles.push_back(CreateMutexA(nullptr, TRUE, n.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << n;
    EXPECT_NE(handles.back(), 0) << n;
  }
  for (HANDLE h : handles) {
    ReleaseMutex(h);
    CloseHandle(h);
  }
}

#ifndef _WIN32
// Linux (host): the runtime folder of the stand-ins' cross-process objects.
TEST(RuntimeFolder, IsPrivateToTheUser) {
  const std::string folder = UserRuntimeFolder("mutex");
  ASSERT_FALSE(folder.empty());
  // Filled by lstat, which describes a link itself and not its target, so a link in the folder's
  // place would not pass unnoticed.
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder that others may enter is narrowed to the user.
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(UserRuntimeFolder("mutex"), folder);
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, RefusesALinkInItsPlace) {
  const std::string base = UserRuntimeFolder("");
  ASSERT_FALSE(base.empty());
  const std::string link = base + "/linked";
  // The target really exists, so the refusal is due to the link and not to a missing folder.
  std::filesystem::create_directories(base + "/../elsewhere");
  ASSERT_EQ(::symlink((base + "/../elsewhere").c_str(), link.c_str()), 0);
  EXPECT_EQ(UserRuntimeFolder("linked"), "");
  ::unlink(link.c_str());
}
#endif

// The child's part of the abandonment test: takes the mutex, says so, and waits to be killed.
TEST(NamedMutexChild, DISABLED_HoldAndWait) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  // The argument is the mutex name and the flag file's path, joined by the first '|'; the name
  // itself must not contain one.
  const std::string name = arg.substr(0, arg.find('|'));
  const std::string flag = arg.substr(arg.find('|') + 1);
  HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_EQ(WaitForMutex(m, INFINITE), WAIT_OBJECT_0);
  // Written only once the mutex is held, as the parent takes the file's existence as proof of
  // that.
  std::ofstream(flag) << "held";
  for (;;) zuv::rtl::Sleep(1000);
}

TEST(NamedMutex, AProcessKilledWhileHoldingItDoesNotBlockTheOthers) {
  const std::string name = UniqueName("killed");
  const std::string flag = std::string(std::getenv("TMPDIR")) + "/" + name + ".held";
  zuv::test::ChildProcess child;
  ASSERT_TRUE(child.Start("NamedMutexChild.DISABLED_HoldAndWait", name + "|" + flag));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(flag); }));
  // Opened while the child is alive. This handle keeps the mutex in being after the kill, so that
  // the wait can report it as abandoned.
  Handle m{CreateMutexA(nullptr, FALSE, name.c_str())};
  EXPECT_EQ(WaitForMutex(m.H, 50), WAIT_TIMEOUT);  // the other process holds it
  child.Kill();
  EXPECT_EQ(WaitForMutex(m.H, 5000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m.H));
  EXPECT_EQ(WaitForMutex(m.H, 0), WAIT_OBJECT_0);
  ReleaseMutex(m.H);
}

}  // namespace
