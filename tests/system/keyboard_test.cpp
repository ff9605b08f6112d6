/*
 * Checks the key-name tables, the packed hot-key word with its display text, hot-key message
 * matching, and the calls that read or inject keys. The table tests need no setup, while those on
 * the Keys fixture share one keyboard state and one log of injected keys, both cleared before each
 * test. They press keys through keybd_event, call the function under test, then read the state or
 * the log. Querying a key also clears its pressed-since bit, so the order of the queries is part
 * of what is tested.
 */
#include "zuvedazaro/system/keyboard.h"

#include <gtest/gtest.h>

#include "support/hostsystem.h"
#include "support/raises.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

using rtl::Variant;
using win::TInjectedKey;

TEST(KeyNames, CodesToNames) {
  struct Case {
    uint8_t Code;
    const char* Name;
  } cases[] = {{8, "Backspace"}, {33, "Page Up"}, {48, "0"},     {57, "9"},    {65, "A"},
               {90, "Z"},        {96, "Num 0"},   {105, "Num 9"}, {106, "Num *"}, {111, "Num /"},
               {112, "F1"},      {123, "F12"},    {145, "Scroll Lock"}, {160, "LShift"},
               {165, "RAlt"},    {186, ";"},      {220, "\\"},   {222, "'"},   {108, ""},
               {144, ""},        {91, ""},        {0, ""},       {124, ""},    {255, ""}};
  // The cast to int makes a failure print the code as a number, since uint8_t would stream as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(VK2Str(c.Code), c.Name) << int(c.Code);
}

TEST(KeyNames, NamesToCodes) {
  // The whole name has to match, with case ignored, and 0 means that no key was found. "A " fails
  // on its trailing blank, and "Num Lock" fails because code 144 has no name.
  struct Case {
    const char* Name;
    uint8_t Code;
  } cases[] = {{"a", 65},       {"Z", 90},       {"7", 55},        {"F12", 123},  {"f12", 123},
               {"num 5", 101},  {"NUM *", 106},  {"page up", 33},  {";", 186},    {"'", 222},
               {"\\", 220},     {"Num Lock", 0}, {"", 0},          {"ctrl", 17},  {"LCTRL", 162},
               {"Sys Req", 44}, {"F", 70},       {"A ", 0},        {"aa", 0},     {"Del", 46},
               {"F1", 112},     {"f10", 121}};
  for (const Case& c : cases) EXPECT_EQ(Str2VK(c.Name), c.Code) << c.Name;
  // Each code that has a name must come back from it, so two codes cannot share one. Codes without
  // a name are skipped, because an empty name gives 0.
  for (int code = 0; code < 256; ++code) {
    const AnsiString name = VK2Str(static_cast<uint8_t>(code));
    if (!name.empty()) {
      EXPECT_EQ(Str2VK(name), code) << name;
    }
  }
}

TEST(HotKeyWord, PacksAndUnpacks) {
  // The key code fills the low byte and the modifiers the top three bits in reverse order: 1
  // becomes 0x8000, 2 becomes 0x4000 and 4 becomes 0x2000. So 2 + 4 with key 65 (0x41) gives
  // 0x6041.
  EXPECT_EQ(MakeHotKey(2 + 4, 65), 0x6041);
  EXPECT_EQ(GetHotKeyMod(0x6041), 6);
  EXPECT_EQ(GetHotKeyVK(0x6041), 65);
  // Modifier 8 has no bit in the word and is dropped.
  EXPECT_EQ(MakeHotKey(8, 65), 65);
  EXPECT_EQ(MakeHotKey(0xFF, 0), 0xE000);
  // Bits 8 to 12 carry no modifier, so they must not leak into the result.
  EXPECT_EQ(GetHotKeyMod(0x1F00), 0);
  EXPECT_EQ(MakeHotKey(1 + 2, 'F'), 0xC046) << "Ctrl+Alt+F";
  for (uint8_t mods = 0; mods < 8; ++mods) EXPECT_EQ(GetHotKeyMod(MakeHotKey(mods, 9)), mods);
}

TEST(HotKeyWord, DisplayText) {
  // The text order is Ctrl, Shift, Alt whatever the bit values. A modifier as the key itself adds
  // no text: code 17 leaves "Ctrl + " with nothing behind it, and 160 gives an empty text although
  // VK2Str names it.
  struct Case {
    uint16_t HotKey;
    const char* Text;
  } cases[] = {{0x6041, "Ctrl + Shift + A"}, {MakeHotKey(2 + 1, 46), "Ctrl + Alt + Del"},
               {MakeHotKey(4, 112), "Shift + F1"}, {MakeHotKey(2, 17), "Ctrl + "},
               {0, ""},                            {MakeHotKey(1 + 2 + 4, 116), "Ctrl + Shift + Alt + F5"},
               {MakeHotKey(0, 144), ""},           {MakeHotKey(0, 160), ""},
               {MakeHotKey(1, 192), "Alt + `"}};
  for (const Case& c : cases) EXPECT_EQ(GetHotKeyStr(c.HotKey), c.Text) << c.HotKey;
}

TEST(HotKeyMessage, MatchesOnLParamOnly) {
  win::TMessage msg;
  msg.Msg = win::WM_HOTKEY;
  // The high word holds the key, 0x41, and the low word the modifiers, 6 for Ctrl and Shift.
  msg.LParam = 0x00410006;
  EXPECT_TRUE(IsHotKeyMsg(msg, 0x6041));
  msg.Msg = 0;  // the number and wParam are not looked at
  msg.WParam = 99;
  EXPECT_TRUE(IsHotKeyMsg(msg, 0x6041));
  // Shift is missing here; the modifiers have to be equal, not just overlap.
  msg.LParam = 0x00410002;
  EXPECT_FALSE(IsHotKeyMsg(msg, 0x6041));
  msg.LParam = static_cast<win::LPARAM>(0x7FFF000000410006LL);  // only the low 32 bits count
  EXPECT_TRUE(IsHotKeyMsg(msg, 0x6041));
  msg.LParam = 0x00410008 | 0x6;  // MOD_WIN never matches
  EXPECT_FALSE(IsHotKeyMsg(msg, 0x6041));
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    // Down bits and pressed-since bits outlive a test, so one left by an earlier test would change
    // the answers here.
    win::ResetKeyboardState();
    win::ClearInjectedKeys();
  }
  void TearDown() override { win::ResetKeyboardState(); }
  static void Down(uint8_t Vk) { win::keybd_event(Vk, 0, 0, 0); }
  static void Up(uint8_t Vk) { win::keybd_event(Vk, 0, win::KEYEVENTF_KEYUP, 0); }
  static void Settle() {  // clear the pressed-since bits of the three modifiers
    // The results are dropped because the query itself clears the bit.
    for (uint8_t vk : {win::VK_CONTROL, win::VK_SHIFT, win::VK_MENU}) win::GetAsyncKeyState(vk);
  }
};

TEST_F(Keys, CurrentKeyModeLooksAtTheDownBitOnly) {
  EXPECT_EQ(GetCurrentKeyMode(), 0);
  Down(win::VK_RCONTROL);
  Down(win::VK_MENU);
  // The right Ctrl key counts as Ctrl, so the result is 2 for Ctrl plus 1 for Alt.
  EXPECT_EQ(GetCurrentKeyMode(), 3);
  Up(win::VK_MENU);
  EXPECT_EQ(GetCurrentKeyMode(), 2) << "pressed since the last query does not count";
  Down(win::VK_SHIFT);
  EXPECT_EQ(GetCurrentKeyMode(), 6);
}

TEST_F(Keys, CheckHotModDownQueriesInOrderAndOnlyAsFarAsNeeded) {
  // With no modifier asked for, the answer is false even when all of them are required.
  EXPECT_FALSE(CheckHotModDown(0, true));
  Down(win::VK_MENU);  // Alt down: its pressed-since bit shows whether it was queried
  EXPECT_FALSE(CheckHotModDown(2 | 1, true)) << "Ctrl is up";
  if (zuv::test::UnderWine()) {
    // Wine 8.0 keeps the pressed-since bit on the sided codes (VK_LMENU) only: the generic
    // VK_MENU never shows it, so whether Alt was queried cannot be seen here.
    EXPECT_EQ(win::GetAsyncKeyState(win::VK_MENU) & 1, 0);
  } else {
    // Linux and Windows: the bit is still set, so Alt was not queried.
    EXPECT_EQ(win::GetAsyncKeyState(win::VK_MENU) & 1, 1) << "Alt was not queried";
  }
  EXPECT_TRUE(CheckHotModDown(1, true));
  Down(win::VK_CONTROL);
  // With false as the second argument one held modifier is enough: Shift is up, but Ctrl is down.
  EXPECT_TRUE(CheckHotModDown(2 | 4 | 1, false));
  // The mask keeps the down bit and the pressed-since bit. Only 0x8000 is left because the call
  // above used up the low bit.
  EXPECT_EQ(win::GetAsyncKeyState(win::VK_CONTROL) & 0x8001, 0x8000) << "Ctrl was queried";
  Down(win::VK_SHIFT);
  Settle();
  Down(win::VK_SHIFT);  // pressed again: only the bit changes
  EXPECT_TRUE(CheckHotModDown(4, false));
  // Ctrl, Shift and Alt are all held by now, so the down bits alone satisfy the strict form.
  EXPECT_TRUE(CheckHotModDown(2 | 4 | 1, true));

  // A key released again still counts once: it was pressed since the last query.
  win::ResetKeyboardState();
  Down(win::VK_SHIFT);
  Up(win::VK_SHIFT);
  if (zuv::test::UnderWine()) {
    // Wine 8.0: the generic VK_SHIFT has no pressed-since bit (only VK_LSHIFT has), so a
    // Shift released again does not count.
    EXPECT_FALSE(CheckHotModDown(4, true));
  } else {
    // Linux and Windows.
    EXPECT_TRUE(CheckHotModDown(4, true));
  }
  // The query before has used up the pressed-since bit and the key is up, so the same press cannot
  // count twice.
  EXPECT_FALSE(CheckHotModDown(4, true));
}

TEST_F(Keys, MyKeybdEventPressesInOrderAndReleasesInReverse) {
  mykeybd_event({Variant(17), Variant("c")});
  // Each entry is key code, scan code and flags. The letter "c" is sent as key 67, the code of
  // capital C, and the scan codes are filled in by the call.
  const std::vector<TInjectedKey> want = {
      {17, 0x1D, 0}, {67, 0x2E, 0}, {67, 0x2E, win::KEYEVENTF_KEYUP}, {17, 0x1D, win::KEYEVENTF_KEYUP}};
  EXPECT_EQ(win::InjectedKeys(), want);
  EXPECT_EQ(GetCurrentKeyMode(), 0) << "everything released";
  win::ClearInjectedKeys();
  mykeybd_event({});
  EXPECT_TRUE(win::InjectedKeys().empty());
}

TEST_F(Keys, MyKeybdEventConvertsElementsAsTheVariantsDo) {
  mykeybd_event({Variant(true), Variant(321), Variant(65.5), Variant(66.5), Variant(""),
                 Variant(u"shift"), Variant("12")});
  const auto keys = win::InjectedKeys();
  ASSERT_EQ(keys.size(), 12u) << "the empty string is skipped";
  // True converts to -1, whose low byte is 255, and 321 is cut to 65. Halves round to the even
  // number, so 65.5 and 66.5 both give 66. A string gives its first character in upper case, so
  // "12" presses the key 1, not code 12.
  const uint8_t codes[] = {255, 321 & 0xFF, 66, 66, 'S', '1'};
  // Six keys make twelve events; event 11 - i is the release of press i, which proves the reverse
  // order.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(keys[i].Vk, codes[i]) << i;
    EXPECT_EQ(keys[i].Flags, 0u);
    EXPECT_EQ(keys[11 - i].Vk, codes[i]) << i;
    EXPECT_EQ(keys[11 - i].Flags, win::KEYEVENTF_KEYUP);
  }
}

TEST_F(Keys, MyKeybdEventWithABadElementSendsNothing) {
  // The bad element stands behind two good ones, so all elements must be converted before the
  // first key goes out. Otherwise Ctrl and Shift would be pressed and never released.
  for (const Variant& bad : {Variant::Null(), rtl::VarArrayOf({Variant(1)}), Variant(1e12)}) {
    win::ClearInjectedKeys();
    EXPECT_THROW(mykeybd_event({Variant(17), Variant(16), bad, Variant("c")}),
                 rtl::EVariantTypeCastError);
    EXPECT_TRUE(win::InjectedKeys().empty()) << "no key was sent";
    EXPECT_EQ(GetCurrentKeyMode(), 0) << "Ctrl is not left down";
  }
}

}  // namespace
}  // namespace zuv::kelfunction
