// Anonymous pipes: reads, peeks, waits and the ends of a pipe.
#include "zuvedazaro/platform/win/process/pipes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::win {
namespace {

TEST(Pipes, PeekReadAndBrokenEnds) {
  HANDLE r = 0;
  HANDLE w = 0;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 1024));
  DWORD avail = 99;
  ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(avail, 0u);
  EXPECT_EQ(WaitForSingleObject(r, 0), WAIT_TIMEOUT);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(WaitForSingleObject(r, 1000), WAIT_OBJECT_0);

  char peek[5] = {};
  DWORD got = 0;
  ASSERT_TRUE(PeekNamedPipe(r, peek, sizeof peek, &got, &avail, nullptr));
  EXPECT_EQ(std::string(peek, got), "hello");
  EXPECT_EQ(avail, 11u);
  // A read takes the peeked bytes first and returns what is waiting, not the size asked.
  char buffer[64];
  ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "hello world");
  EXPECT_FALSE(ReadFile(w, buffer, 1, &got, nullptr));
  EXPECT_FALSE(PeekNamedPipe(w, nullptr, 0, nullptr, &avail, nullptr));

  ASSERT_TRUE(WriteFile(w, "tail", 4, &n, nullptr));
  ASSERT_TRUE(CloseHandle(w));
  ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "tail");
  EXPECT_EQ(WaitForSingleObject(r, 0), WAIT_OBJECT_0);  // no writer: nothing will block
  EXPECT_FALSE(ReadFile(r, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_FALSE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  ASSERT_TRUE(CloseHandle(r));

  // Writing without a reader fails instead of ending the process.
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  ASSERT_TRUE(CloseHandle(r));
  EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  ASSERT_TRUE(CloseHandle(w));
}

TEST(Pipes, PeekedBytesBeyondTheHostBufferAreKeptInOrder) {
  HANDLE r = 0;
  HANDLE w = 0;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  // More than the host pipe holds: the writer blocks until peeks and reads make room.
  std::string sent(300000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  std::thread writer([&] {
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(w, sent.data(), static_cast<DWORD>(sent.size()), &n, nullptr));
    EXPECT_EQ(n, sent.size());
    CloseHandle(w);
  });
  std::string got;
  char buffer[1000];
  for (;;) {
    ASSERT_NE(WaitForSingleObject(r, 10000), WAIT_TIMEOUT);
    DWORD avail = 0;
    if (!PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr)) {
      EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
      break;
    }
    // Peek twice before reading: the second peek must not lose or reorder the first's bytes.
    DWORD again = 0;
    ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &again, nullptr));
    EXPECT_GE(again, avail);
    if (again == 0) continue;
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &n, nullptr));
    got.append(buffer, n);
  }
  writer.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  CloseHandle(r);
}

TEST(Pipes, WaitsForSeveralReadEnds) {
  HANDLE r1 = 0, w1 = 0, r2 = 0, w2 = 0;
  ASSERT_TRUE(CreatePipe(&r1, &w1, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&r2, &w2, nullptr, 0));
  const HANDLE both[2] = {r1, r2};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w2, "b", 1, &n, nullptr));
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
  // A writer in another thread ends the wait for all.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(w1, "a", 1, &written, nullptr));
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
  writer.join();
  for (const HANDLE h : {r1, w1, r2, w2}) EXPECT_TRUE(CloseHandle(h));
}

TEST(Pipes, BadHandlesAndArguments) {
  DWORD avail = 0;
  EXPECT_FALSE(PeekNamedPipe(0, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(PeekNamedPipe(0x7ffffff0, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE r = 0;
  EXPECT_FALSE(CreatePipe(&r, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace zuv::win
