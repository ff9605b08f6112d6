// The keyboard. On Windows keybd_event is the system's input: these tests press keys on the
// desktop they run on (under Wine with the null graphics driver, the test prefix's own).
#include "zuvedazaro/platform/win/window/keyboard.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef _WIN32
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/kernel/sync.h"
#include "zuvedazaro/platform/win/process/process.h"
#endif

namespace zuv::win {
namespace {

class KeyboardState : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // Windows keeps one key state for the desktop: the test processes that run side by side
    // take turns.
    turn_ = CreateMutexA(nullptr, FALSE, "ZuvKeyboardStateTests");
    ASSERT_NE(turn_, 0);
    const DWORD got = WaitForMutex(turn_, INFINITE);
    ASSERT_TRUE(got == WAIT_OBJECT_0 || got == WAIT_ABANDONED);
#endif
    ResetKeyboardState();
    ClearInjectedKeys();
  }
#ifdef _WIN32
  void TearDown() override {
    ResetKeyboardState();
    ReleaseMutex(turn_);
    CloseHandle(turn_);
  }
  HANDLE turn_ = 0;
#endif
  static void Down(uint8_t Vk) { keybd_event(Vk, 0, 0, 0); }
  static void Up(uint8_t Vk) { keybd_event(Vk, 0, KEYEVENTF_KEYUP, 0); }
  // The right Ctrl and Alt keys are extended keys: Windows takes the side from that flag.
  static void DownRight(uint8_t Vk) { keybd_event(Vk, 0, KEYEVENTF_EXTENDEDKEY, 0); }
  static void UpRight(uint8_t Vk) {
    keybd_event(Vk, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  }
};

TEST_F(KeyboardState, ThePressedSinceBitIsClearedByQueryingThatKey) {
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  Down('A');
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('A')), 0x8001);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('A')), 0x8000) << "cleared by the query";
  Down('B');
  Up('B');
  EXPECT_EQ(GetAsyncKeyState('A') & 1, 0) << "another key's query";
  EXPECT_EQ(GetAsyncKeyState('B'), 1) << "up again, but pressed since the last query";
  EXPECT_EQ(GetAsyncKeyState('B'), 0);
  for (int bad : {-1, 256, 100000}) EXPECT_EQ(GetAsyncKeyState(bad), 0);
}

TEST_F(KeyboardState, TheBitIsProcessWide) {
  Down('Q');
  std::thread([] { EXPECT_EQ(GetAsyncKeyState('Q') & 1, 1); }).join();
  EXPECT_EQ(GetAsyncKeyState('Q') & 1, 0) << "the other thread's query cleared it";
}

TEST_F(KeyboardState, SidesMoveTheirGenericKey) {
  DownRight(VK_RCONTROL);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetAsyncKeyState(VK_RCONTROL), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LCONTROL), 0);
  Down(VK_LCONTROL);
  UpRight(VK_RCONTROL);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0) << "the left one is still down";
  Up(VK_LCONTROL);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);

  Down(VK_SHIFT);  // a generic press counts as the left key
  EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);
  Up(VK_SHIFT);
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetAsyncKeyState(VK_LSHIFT), 0);

  DownRight(VK_RMENU);
#ifdef _WIN32
  // Windows: a release of the generic key is one of the left key; the right one stays down.
  Up(VK_MENU);
  EXPECT_LT(GetAsyncKeyState(VK_RMENU), 0);
  EXPECT_LT(GetAsyncKeyState(VK_MENU), 0);
  UpRight(VK_RMENU);
#else
  // The Linux key state: a release of the generic key releases both sides.
  Up(VK_MENU);
#endif
  EXPECT_GE(GetAsyncKeyState(VK_RMENU), 0);
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
}

TEST_F(KeyboardState, AKeyUpForAKeyNotDownChangesNothingButIsRecorded) {
  Up('Z');
  EXPECT_EQ(GetAsyncKeyState('Z'), 0);
  ASSERT_EQ(InjectedKeys().size(), 1u);
  EXPECT_EQ(InjectedKeys()[0], (TInjectedKey{'Z', 0, KEYEVENTF_KEYUP}));
}

TEST_F(KeyboardState, EventsAreRecordedInOrderAndCleared) {
  keybd_event(VK_CONTROL, 0x1D, 0, 0);
  keybd_event('C', 0x2E, 0, 7);
  keybd_event('C', 0x2E, KEYEVENTF_KEYUP, 0);
  const std::vector<TInjectedKey> want = {
      {VK_CONTROL, 0x1D, 0}, {'C', 0x2E, 0}, {'C', 0x2E, KEYEVENTF_KEYUP}};
  EXPECT_EQ(InjectedKeys(), want);
  ClearInjectedKeys();
  EXPECT_TRUE(InjectedKeys().empty());
}

TEST(ScanCodes, FollowTheUsSetOne) {
  struct Case {
    UINT Vk, Scan;
  } cases[] = {{VK_CONTROL, 0x1D}, {VK_SHIFT, 0x2A}, {VK_MENU, 0x38}, {'A', 0x1E}, {'C', 0x2E},
               {VK_RETURN, 0x1C}, {VK_ESCAPE, 0x01}, {VK_SPACE, 0x39}, {VK_F1, 0x3B},
               {'1', 0x02},       {'0', 0x0B},     {'Z', 0x2C},     {0x7B, 0x58},
#ifdef _WIN32
               {0x5B, 0x5B},  // the system's table has the left Windows key (extended 0x5B)
#else
               {0x5B, 0},  // the Linux table has no Windows key
#endif
               {300, 0}};
  for (const Case& c : cases) EXPECT_EQ(MapVirtualKeyA(c.Vk, MAPVK_VK_TO_VSC), c.Scan) << c.Vk;
  EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
  EXPECT_EQ(MapVirtualKeyA(0x1D, MAPVK_VSC_TO_VK), VK_CONTROL);
  EXPECT_EQ(MapVirtualKeyA(0x52, MAPVK_VSC_TO_VK), 0x2Du) << "Insert before keypad 0";
  EXPECT_EQ(MapVirtualKeyA(0, MAPVK_VSC_TO_VK), 0u);
  EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_CHAR), static_cast<UINT>('A'));
  EXPECT_EQ(MapVirtualKeyA(0xBA, MAPVK_VK_TO_CHAR), static_cast<UINT>(';'));
  EXPECT_EQ(MapVirtualKeyA(VK_F1, MAPVK_VK_TO_CHAR), 0u);
  EXPECT_EQ(MapVirtualKeyA('A', 9), 0u);
}

#ifdef _WIN32
TEST(RealKeyboard, IsAlwaysTheSystemsInput) {
  EXPECT_TRUE(SetRealKeyboard(false));
  EXPECT_TRUE(SetRealKeyboard(true));
}
#else
TEST(RealKeyboard, StaysOffWithoutTheBuildOption) {
#ifndef ZUV_WITH_XTEST
  EXPECT_FALSE(SetRealKeyboard(true));
#endif
  EXPECT_FALSE(SetRealKeyboard(false));
}
#endif

}  // namespace
}  // namespace zuv::win
