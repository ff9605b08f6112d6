// The keyboard of the process: GetAsyncKeyState, keybd_event and MapVirtualKeyA over a key
// state that only this process sees. A key pressed with keybd_event is down until it is
// released; the "pressed since the last query" bit (the low bit of GetAsyncKeyState) is set
// when a key goes down and cleared when that key is queried, process-wide. Every injected
// event is recorded in order (InjectedKeys), since nothing on the host shows it.
//
// The left and right modifier keys (VK_LSHIFT/VK_RSHIFT 160/161, VK_LCONTROL/VK_RCONTROL
// 162/163, VK_LMENU/VK_RMENU 164/165) also move their generic key (16, 17, 18), which is down
// while either side is; a press of the generic key counts as the left one, its release
// releases both sides. A key-up for a key that is not down changes no state.
//
// Built with ZUV_XTEST=ON, the events also go to the real keyboard of the X display through
// the X test extension, but only when the process opts in at run time as well
// (ZUV_REAL_KEYBOARD=1, or SetRealKeyboard(true)) and a display is there. Tests never do.
//
// On Windows the key state is the system's (the desktop's), keybd_event is the system's input
// (recorded as well), and MapVirtualKeyA is the system's table of the keyboard layout. The
// system takes the side of a modifier from the event: KEYEVENTF_EXTENDEDKEY makes Ctrl and Alt
// the right ones, the scan code 0x36 Shift; a generic key's release is the left key's.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::win {

inline constexpr uint8_t VK_BACK = 0x08;
inline constexpr uint8_t VK_TAB = 0x09;
inline constexpr uint8_t VK_RETURN = 0x0D;
inline constexpr uint8_t VK_SHIFT = 0x10;
inline constexpr uint8_t VK_CONTROL = 0x11;
inline constexpr uint8_t VK_MENU = 0x12;
inline constexpr uint8_t VK_ESCAPE = 0x1B;
inline constexpr uint8_t VK_SPACE = 0x20;
inline constexpr uint8_t VK_F1 = 0x70;
inline constexpr uint8_t VK_LSHIFT = 0xA0;
inline constexpr uint8_t VK_RSHIFT = 0xA1;
inline constexpr uint8_t VK_LCONTROL = 0xA2;
inline constexpr uint8_t VK_RCONTROL = 0xA3;
inline constexpr uint8_t VK_LMENU = 0xA4;
inline constexpr uint8_t VK_RMENU = 0xA5;

inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

inline constexpr UINT MAPVK_VK_TO_VSC = 0;
inline constexpr UINT MAPVK_VSC_TO_VK = 1;
inline constexpr UINT MAPVK_VK_TO_CHAR = 2;

// The hotkey message: LOWORD(lParam) holds the modifiers (MOD_ALT 1, MOD_CONTROL 2,
// MOD_SHIFT 4, MOD_WIN 8), HIWORD(lParam) the virtual-key code.
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT MOD_ALT = 1;
inline constexpr UINT MOD_CONTROL = 2;
inline constexpr UINT MOD_SHIFT = 4;
inline constexpr UINT MOD_WIN = 8;

// The message record handed to message handlers: number, word and long parameters, result.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// 0x8000 while the key is down, | 1 when it went down since the last query of this key
// (which this call clears); 0 for a code outside 0..255.
int16_t GetAsyncKeyState(int vKey);
// Presses (dwFlags without KEYEVENTF_KEYUP) or releases bVk and records the event.
void keybd_event(uint8_t bVk, uint8_t bScan, DWORD dwFlags, uintptr_t dwExtraInfo);
// MAPVK_VK_TO_VSC: the US set-1 scan code of a virtual key (Ctrl 0x1D, Shift 0x2A, Alt 0x38,
// A 0x1E, Enter 0x1C, Esc 0x01, Space 0x39, F1 0x3B); MAPVK_VSC_TO_VK the reverse (the
// generic modifier keys, the main block before the keypad); MAPVK_VK_TO_CHAR the unshifted character of letters (upper
// case), digits and the main punctuation keys. 0 when there is none.
UINT MapVirtualKeyA(UINT uCode, UINT uMapType);

struct TInjectedKey {
  uint8_t Vk;
  uint8_t Scan;
  uint32_t Flags;
  friend bool operator==(const TInjectedKey&, const TInjectedKey&) = default;
};

// The events keybd_event sent since the process began or the last ClearInjectedKeys.
std::vector<TInjectedKey> InjectedKeys();
void ClearInjectedKeys();
// Releases every key and clears the pressed-since bits (records nothing). On Windows it injects
// the releases of the keys that are down and reads every key once.
void ResetKeyboardState();
// Whether events also reach the X display (only in a build with ZUV_XTEST=ON); returns
// whether that is now on. Without the build option it stays off. On Windows the events are
// the system's input whatever is asked: true.
bool SetRealKeyboard(bool On);

}  // namespace zuv::win
