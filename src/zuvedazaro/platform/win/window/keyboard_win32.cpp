// The keyboard on Windows: the system's key state and input. keybd_event goes into the
// desktop's input as the user's keys do; the library records each event as well, since
// InjectedKeys is part of its interface.
#include "zuvedazaro/platform/win/window/keyboard.h"

#include <mutex>

#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win {

namespace {

struct Injected {
  std::mutex Lock;
  std::vector<TInjectedKey> Log;
};

// Never destroyed: threads ending while the program exits may still inject keys.
Injected& TheLog() {
  static Injected* const log = new Injected();
  return *log;
}

}  // namespace

int16_t GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  return static_cast<int16_t>(::GetAsyncKeyState(vKey));
}

void keybd_event(uint8_t bVk, uint8_t bScan, DWORD dwFlags, uintptr_t dwExtraInfo) {
  {
    Injected& log = TheLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    log.Log.push_back(TInjectedKey{bVk, bScan, dwFlags});
  }
  ::keybd_event(bVk, bScan, dwFlags, static_cast<ULONG_PTR>(dwExtraInfo));
}

UINT MapVirtualKeyA(UINT uCode, UINT uMapType) { return ::MapVirtualKeyW(uCode, uMapType); }

std::vector<TInjectedKey> InjectedKeys() {
  Injected& log = TheLog();
  std::lock_guard<std::mutex> guard(log.Lock);
  return log.Log;
}

void ClearInjectedKeys() {
  Injected& log = TheLog();
  std::lock_guard<std::mutex> guard(log.Lock);
  log.Log.clear();
}

void ResetKeyboardState() {
  // Releases the keys that are down (not the mouse buttons, which have codes among them), the
  // generic modifiers last (their sides go with them), then reads every key once, which clears
  // the pressed-since bits.
  for (int vk = 255; vk >= 1; --vk) {
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) continue;
    if (vk == 0x01 || vk == 0x02 || vk == 0x04 || vk == 0x05 || vk == 0x06) continue;
    if ((::GetAsyncKeyState(vk) & 0x8000) != 0) {
      ::keybd_event(static_cast<BYTE>(vk), 0, KEYEVENTF_KEYUP, 0);
    }
  }
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    if ((::GetAsyncKeyState(vk) & 0x8000) != 0) {
      ::keybd_event(static_cast<BYTE>(vk), 0, KEYEVENTF_KEYUP, 0);
    }
  }
  for (int vk = 1; vk <= 255; ++vk) (void)::GetAsyncKeyState(vk);
}

// The events are the system's input already; there is no other keyboard to reach.
bool SetRealKeyboard(bool On) {
  (void)On;
  return true;
}

}  // namespace zuv::win
