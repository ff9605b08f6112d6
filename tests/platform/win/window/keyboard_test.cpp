#include "zuvedazaro/platform/win/window/keyboard.h"

#include <gtest/gtest.h>

#include <thread>

namespace zuv::win {
namespace {

class KeyboardState : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboardState();
    ClearInjectedKeys();
  }
  static void Down(uint8_t Vk) { keybd_event(Vk, 0, 0, 0); }
  static void Up(uint8_t Vk) { keybd_event(Vk, 0, KEYEVENTF_KEYUP, 0); }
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
  Down(VK_RCONTROL);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetAsyncKeyState(VK_RCONTROL), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LCONTROL), 0);
  Down(VK_LCONTROL);
  Up(VK_RCONTROL);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0) << "the left one is still down";
  Up(VK_LCONTROL);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);

  Down(VK_SHIFT);  // a generic press counts as the left key
  EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);
  Up(VK_SHIFT);
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetAsyncKeyState(VK_LSHIFT), 0);

  Down(VK_RMENU);
  Up(VK_MENU);  // releases both sides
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
               {'1', 0x02},       {'0', 0x0B},     {'Z', 0x2C},     {0x7B, 0x58}, {0x5B, 0},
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

TEST(RealKeyboard, StaysOffWithoutTheBuildOption) {
#ifndef ZUV_WITH_XTEST
  EXPECT_FALSE(SetRealKeyboard(true));
#endif
  EXPECT_FALSE(SetRealKeyboard(false));
}

}  // namespace
}  // namespace zuv::win
