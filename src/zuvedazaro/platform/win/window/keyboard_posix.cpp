/*
 * Keeps a simulated keyboard in one process-wide record guarded by a mutex. keybd_event logs an
 * event, updates the down and pressed tables through Press and Release, and, in a build with the X
 * test extension and when switched on, forwards it to the display after letting go of the lock.
 * GetAsyncKeyState reads those tables and uses up the pressed bit. Scan codes come from a table
 * built at compile time, which MapVirtualKeyA searches in both directions.
 */
#include "zuvedazaro/platform/win/window/keyboard.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef ZUV_WITH_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace zuv::win {

namespace {

// Lock guards every other field. The helpers that take a Keyboard& do not lock, so their caller
// must already hold it; the mutex is not recursive.
struct Keyboard {
  std::mutex Lock;
  // Indexed by virtual-key code. A generic modifier has its own entry, which Press and Release
  // callers must keep in step with its two sides.
  std::array<bool, 256> Down{};
  // Set by a press and cleared by a query or a reset, but not by a release: a key tapped between
  // two queries reads as 1, up but pressed since.
  std::array<bool, 256> Pressed{};
  std::vector<TInjectedKey> Log;
  // False until the environment has been read or SetRealKeyboard has decided; after that Real
  // stands.
  bool RealLoaded = false;
  bool Real = false;
};

Keyboard& TheKeyboard() {
  // Never deleted, so the record stays usable for threads and static destructors that run while
  // the program exits.
  static Keyboard* keyboard = new Keyboard();
  return *keyboard;
}

// The generic key of a left or right modifier, or 0.
uint8_t GenericOf(uint8_t Vk) {
  switch (Vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

// The left key of a generic modifier, or 0.
uint8_t LeftOf(uint8_t Vk) {
  switch (Vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return 0;
  }
}

void Press(Keyboard& K, uint8_t Vk) {
  K.Down[Vk] = true;
  K.Pressed[Vk] = true;
}

void Release(Keyboard& K, uint8_t Vk) {
  if (const uint8_t left = LeftOf(Vk)) {
    if (!K.Down[Vk]) return;
    // The right side's code is the left's plus one (0xA0 and 0xA1 for Shift), which left + 1
    // relies on here and below.
    K.Down[Vk] = K.Down[left] = K.Down[left + 1] = false;
    return;
  }
  if (!K.Down[Vk]) return;
  K.Down[Vk] = false;
  if (const uint8_t generic = GenericOf(Vk)) {
    const uint8_t left = LeftOf(generic);
    // With both Shift keys down, releasing 0xA1 leaves 0x10 down because 0xA0 still is; releasing
    // 0xA0 as well clears it.
    K.Down[generic] = K.Down[left] || K.Down[left + 1];
  }
}

// The US set-1 scan codes by virtual key (0: none).
constexpr std::array<uint8_t, 256> MakeScanTable() {
  std::array<uint8_t, 256> t{};
  t[VK_BACK] = 0x0E; t[VK_TAB] = 0x0F; t[VK_RETURN] = 0x1C; t[VK_SHIFT] = 0x2A;
  t[VK_CONTROL] = 0x1D; t[VK_MENU] = 0x38; t[0x13] = 0x45; t[0x14] = 0x3A;
  t[VK_ESCAPE] = 0x01; t[VK_SPACE] = 0x39; t[0x21] = 0x49; t[0x22] = 0x51; t[0x23] = 0x4F;
  t[0x24] = 0x47; t[0x25] = 0x4B; t[0x26] = 0x48; t[0x27] = 0x4D; t[0x28] = 0x50;
  t[0x2C] = 0x54; t[0x2D] = 0x52; t[0x2E] = 0x53;
  // Digits 0..9.
  const uint8_t digits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
  for (int i = 0; i < 10; ++i) t[0x30 + i] = digits[i];
  // Letters A..Z.
  const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) t[0x41 + i] = letters[i];
  // Keypad 0..9, *, +, -, ., /.
  const uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  // The keypad shares codes with the navigation keys, 0x52 standing for both 0x60 and 0x2D, so the
  // reverse lookup depends on search order.
  for (int i = 0; i < 10; ++i) t[0x60 + i] = pad[i];
  t[0x6A] = 0x37; t[0x6B] = 0x4E; t[0x6D] = 0x4A; t[0x6E] = 0x53; t[0x6F] = 0x35;
  // F1..F12.
  for (int i = 0; i < 10; ++i) t[0x70 + i] = static_cast<uint8_t>(0x3B + i);
  // F11 and F12 do not continue the run of the loop, which ends at 0x44 for F10.
  t[0x7A] = 0x57; t[0x7B] = 0x58;
  t[0x90] = 0x45; t[0x91] = 0x46;
  t[VK_LSHIFT] = 0x2A; t[VK_RSHIFT] = 0x36; t[VK_LCONTROL] = 0x1D; t[VK_RCONTROL] = 0x1D;
  t[VK_LMENU] = 0x38; t[VK_RMENU] = 0x38;
  t[0xBA] = 0x27; t[0xBB] = 0x0D; t[0xBC] = 0x33; t[0xBD] = 0x0C; t[0xBE] = 0x34;
  t[0xBF] = 0x35; t[0xC0] = 0x29; t[0xDB] = 0x1A; t[0xDC] = 0x2B; t[0xDD] = 0x1B;
  t[0xDE] = 0x28;
  return t;
}

constexpr std::array<uint8_t, 256> kScan = MakeScanTable();

UINT CharOf(UINT Vk) {
  // For these keys the virtual-key code equals the ASCII code of the character, so it is returned
  // as is.
  if ((Vk >= '0' && Vk <= '9') || (Vk >= 'A' && Vk <= 'Z') || Vk == VK_SPACE) return Vk;
  switch (Vk) {
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    case 0xC0: return '`';
    case 0xDB: return '[';
    case 0xDC: return '\\';
    case 0xDD: return ']';
    case 0xDE: return '\'';
    case VK_RETURN: return '\r';
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

bool RealKeyboardWanted(Keyboard& K) {
  if (!K.RealLoaded) {
    // Marked before reading, so later changes to the variable have no effect; only SetRealKeyboard
    // can change the choice.
    K.RealLoaded = true;
    const char* v = std::getenv("ZUV_REAL_KEYBOARD");
#ifdef ZUV_WITH_XTEST
    K.Real = v != nullptr && std::strcmp(v, "1") == 0;
#else
    (void)v;
    K.Real = false;
#endif
  }
  return K.Real;
}

#ifdef ZUV_WITH_XTEST
// Sends the event to the X display through the X test extension; the scan code of set 1
// plus 8 is the X key code of the usual evdev layout.
void SendToDisplay(uint8_t Scan, bool Up) {
  if (Scan == 0) return;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  int event, error, major, minor;
  if (XTestQueryExtension(display, &event, &error, &major, &minor)) {
    // The A key has scan code 0x1E, 30 in decimal, and goes out as X key code 38.
    XTestFakeKeyEvent(display, static_cast<unsigned>(Scan) + 8, Up ? False : True, CurrentTime);
    XFlush(display);
  }
  XCloseDisplay(display);
}
#endif

}  // namespace

int16_t GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  Keyboard& k = TheKeyboard();
  std::lock_guard<std::mutex> guard(k.Lock);
  int value = k.Down[vKey] ? 0x8000 : 0;
  if (k.Pressed[vKey]) value |= 1;
  k.Pressed[vKey] = false;
  // The down bit becomes the sign of the 16-bit result: 0x8001 comes back as -32767, so a negative
  // value means down.
  return static_cast<int16_t>(value);
}

void keybd_event(uint8_t bVk, uint8_t bScan, DWORD dwFlags, uintptr_t /*dwExtraInfo*/) {
  Keyboard& k = TheKeyboard();
  bool real;
  {
    std::lock_guard<std::mutex> guard(k.Lock);
    // Logged before the state changes, so a release of a key that is not down is still recorded.
    k.Log.push_back(TInjectedKey{bVk, bScan, dwFlags});
    if ((dwFlags & KEYEVENTF_KEYUP) != 0) {
      Release(k, bVk);
    } else if (const uint8_t left = LeftOf(bVk)) {
      // Both entries get the pressed bit, and querying one leaves the other's set.
      Press(k, bVk);
      Press(k, left);
    } else {
      Press(k, bVk);
      if (const uint8_t generic = GenericOf(bVk)) Press(k, generic);
    }
    // Decided under the lock, but the sending happens after it, so a slow display does not hold up
    // other callers.
    real = RealKeyboardWanted(k);
  }
#ifdef ZUV_WITH_XTEST
  // A scan code of 0 from the caller is replaced by the table's; the log keeps the 0.
  if (real) SendToDisplay(bScan != 0 ? bScan : kScan[bVk], (dwFlags & KEYEVENTF_KEYUP) != 0);
#else
  (void)real;
#endif
}

UINT MapVirtualKeyA(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    case MAPVK_VK_TO_VSC: return uCode < 256 ? kScan[uCode] : 0;
    case MAPVK_VSC_TO_VK:
      if (uCode == 0 || uCode > 0xFF) return 0;
      // The main block first: the first code in table order with that scan code.
      for (UINT vk = 1; vk < 0x60; ++vk) {
        // The lowest code wins: 0x2A gives VK_SHIFT (0x10) before VK_LSHIFT (0xA0) is reached, and
        // 0x52 gives 0x2D, not keypad 0x60.
        if (kScan[vk] == uCode) return vk;
      }
      for (UINT vk = 0x60; vk < 256; ++vk) {
        if (kScan[vk] == uCode) return vk;
      }
      return 0;
    case MAPVK_VK_TO_CHAR: return CharOf(uCode);
    default: return 0;
  }
}

std::vector<TInjectedKey> InjectedKeys() {
  Keyboard& k = TheKeyboard();
  std::lock_guard<std::mutex> guard(k.Lock);
  return k.Log;
}

void ClearInjectedKeys() {
  Keyboard& k = TheKeyboard();
  std::lock_guard<std::mutex> guard(k.Lock);
  k.Log.clear();
}

void ResetKeyboardState() {
  Keyboard& k = TheKeyboard();
  std::lock_guard<std::mutex> guard(k.Lock);
  // Generic and sided entries are cleared together, which keeps them consistent. The log and the
  // real-keyboard choice are left alone.
  k.Down.fill(false);
  k.Pressed.fill(false);
}

bool SetRealKeyboard(bool On) {
  Keyboard& k = TheKeyboard();
  std::lock_guard<std::mutex> guard(k.Lock);
  // Counts as the decision, so a call made before the first event keeps ZUV_REAL_KEYBOARD from
  // being read at all.
  k.RealLoaded = true;
#ifdef ZUV_WITH_XTEST
  k.Real = On;
#else
  (void)On;
  k.Real = false;
#endif
  return k.Real;
}

}  // namespace zuv::win
