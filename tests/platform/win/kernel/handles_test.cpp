#include "zuvedazaro/platform/win/kernel/handles.h"

#include <gtest/gtest.h>

#include "zuvedazaro/platform/win/kernel/sync.h"

namespace {

using namespace zuv::win;

// An unnamed mutex is a kernel handle on both systems and needs nothing else.
HANDLE NewHandle() { return CreateMutexA(nullptr, FALSE, nullptr); }

TEST(CloseHandle, ClosesOnceAndThenFails) {
  const HANDLE h = NewHandle();
  ASSERT_NE(h, 0);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(OwnedHandle, ClosesWhatItHoldsWhenItGoesOrTakesAnother) {
  HANDLE first = 0;
  {
    OwnedHandle owned(NewHandle());
    ASSERT_TRUE(owned.Valid());
    first = owned.Get();
    *owned.Out() = NewHandle();  // the first one is closed here
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    first = owned.Get();
  }
  EXPECT_FALSE(CloseHandle(first));  // closed when the owner went
  OwnedHandle none;
  EXPECT_FALSE(none.Valid());
  EXPECT_TRUE(none.Close());
  OwnedHandle invalid(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(invalid.Valid());
  EXPECT_TRUE(invalid.Close());  // holds nothing: the value is never given to CloseHandle
}

}  // namespace
