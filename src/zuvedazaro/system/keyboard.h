// Key names, hotkeys and key injection: English names of virtual-key codes and the reverse
// lookup, the hotkey word with its display text ("Ctrl + Shift + F5"), matching hotkey
// messages, the state of the modifier keys, and synthesised key presses.
//
// Three encodings of modifiers exist side by side and are never converted through a shared
// helper, since their bits differ:
//   - the modifier set (RegisterHotKey and WM_HOTKEY): Alt 1, Ctrl 2, Shift 4;
//   - the hotkey word of this unit: Shift 0x2000, Ctrl 0x4000, Alt 0x8000, the virtual-key
//     code in the low byte (bits 8 to 12 unused);
//   - the hotkey of a shell link (LINK_FILE_INFO.HotKey and the .lnk header): the virtual-key
//     code in the low byte, HOTKEYF_SHIFT 0x01, HOTKEYF_CONTROL 0x02, HOTKEYF_ALT 0x04 and
//     HOTKEYF_EXT 0x08 in the high byte.
// So Ctrl+Alt+F is 0xC046 as a hotkey word and 0x0646 in a link; its modifier set is 3.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"
#include "zuvedazaro/platform/win/window/keyboard.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// The name of a virtual-key code ("Page Up", "Num 5", "F12", ";"); empty for a code without
// one (108, 144, the Windows keys, ...).
AnsiString VK2Str(uint8_t Key);
// The code of a name: a single digit or letter (either case) gives its upper-case code;
// otherwise the first table entry whose name matches, word names without regard to ASCII
// case and punctuation byte for byte; 0 when none does.
uint8_t Str2VK(const AnsiString& Name);

// The modifier set of a hotkey word: bit 15 gives 1 (Alt), 14 gives 2 (Ctrl), 13 gives 4
// (Shift).
uint8_t GetHotKeyMod(uint16_t HotKey);
// The low byte of a hotkey word.
uint8_t GetHotKeyVK(uint16_t HotKey);
// The hotkey word of a modifier set and a key; other bits of Modifiers are dropped.
uint16_t MakeHotKey(uint8_t Modifiers, uint8_t Key);
// "Ctrl + ", "Shift + ", "Alt + " for the set modifiers in that order, then the key's name
// (none for the modifier keys themselves), so the text may end in "+ " or be empty.
AnsiString GetHotKeyStr(uint16_t HotKey);

// True when the low 16 bits of Msg.LParam are GetHotKeyMod(HotKey) and bits 16 to 31 are
// GetHotKeyVK(HotKey). The message number and WParam are not looked at, so any message
// with a matching LParam matches.
bool IsHotKeyMsg(const win::TMessage& Msg, uint16_t HotKey);
// The modifier set of the keys down now (the high bit of GetAsyncKeyState).
uint8_t GetCurrentKeyMode();
// Whether the modifiers of the set are down (All) or any one is (not All), counting a key
// whose GetAsyncKeyState is not zero (down, or pressed since the last query). Ctrl, Shift
// and Alt are queried in this order and only as far as needed; 0 gives False at once.
bool CheckHotModDown(uint8_t Modifiers, bool All);

// Presses every key from the first to the last, then releases them from the last to the
// first (keybd_event with the scan code MapVirtualKeyA gives). A string element stands for
// the upper-cased code of its first byte and an empty string is skipped; any other element
// is converted to an integer (True is -1) and cut to a byte. Every element is converted
// before any key is sent: an element that cannot be (a Null, a text that is no number)
// raises EVariantTypeCastError with no key pressed.
void mykeybd_event(const std::vector<rtl::Variant>& Keys);

}  // namespace zuv::kelfunction
