/*
 * Translates between virtual-key codes, their English names and packed hotkey words, reads the
 * modifier keys and synthesises key presses. Names come from one table, built on first use and
 * never changed afterwards: VK2Str and GetHotKeyStr search it by code, Str2VK by name.
 * GetHotKeyMod and GetHotKeyVK unpack a hotkey word for both the display text and the message
 * test, so the bit layout is known only to them and MakeHotKey. The key-state functions and
 * mykeybd_event do not use the table and go straight to the system.
 */
#include "zuvedazaro/system/keyboard.h"

#include <optional>
#include <string>

#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::kelfunction {

namespace {

struct KeyName {
  uint8_t Code;
  AnsiString Name;
  bool InHotKeyText;  // the GetHotKeyStr column
  bool Punctuation;   // compared byte for byte by Str2VK
};

// The table of names in code order, which is the order Str2VK searches.
std::vector<KeyName> MakeTable() {
  std::vector<KeyName> t;
  // Entries added here match without regard to case; passing Hot as false keeps the name out of
  // hotkey text while VK2Str and Str2VK still know it.
  auto word = [&t](uint8_t Code, std::string Name, bool Hot = true) {
    t.push_back({Code, std::move(Name), Hot, false});
  };
  // "Num 0".."Num 9" and "F1".."F12", built by appending (not by concatenating temporaries).
  auto numbered = [](const char* Prefix, int N) {
    std::string name(Prefix);
    name.append(std::to_string(N));
    return name;
  };
  word(8, "Backspace");
  word(9, "Tab");
  word(13, "Enter");
  word(16, "Shift", false);
  word(17, "Ctrl", false);
  word(18, "Alt", false);
  word(19, "Break");
  word(20, "Caps Lock");
  word(27, "Esc");
  word(32, "Space");
  word(33, "Page Up");
  word(34, "Page Down");
  word(35, "End");
  word(36, "Home");
  word(37, "Left");
  word(38, "Up");
  word(39, "Right");
  word(40, "Down");
  word(44, "Sys Req");
  word(45, "Insert");
  word(46, "Del");
  // Digit and letter keys have their upper-case ASCII character as code, so 65 is named "A".
  for (int c = 48; c <= 57; ++c) word(static_cast<uint8_t>(c), std::string(1, static_cast<char>(c)));
  for (int c = 65; c <= 90; ++c) word(static_cast<uint8_t>(c), std::string(1, static_cast<char>(c)));
  // The name counts from the start of the range: 101 gives "Num 5", and 116 gives "F5" in the
  // function-key loop.
  for (int c = 96; c <= 105; ++c) word(static_cast<uint8_t>(c), numbered("Num ", c - 96));
  word(106, "Num *");
  word(107, "Num +");
  word(109, "Num -");
  word(110, "Num .");
  word(111, "Num /");
  for (int c = 112; c <= 123; ++c) word(static_cast<uint8_t>(c), numbered("F", c - 111));
  word(145, "Scroll Lock");
  word(160, "LShift", false);
  word(161, "RShift", false);
  word(162, "LCtrl", false);
  word(163, "RCtrl", false);
  word(164, "LAlt", false);
  word(165, "RAlt", false);
  const struct {
    uint8_t Code;
    const char* Name;
  } punctuation[] = {{186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"},
                     {192, "`"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"}};
  for (const auto& p : punctuation) t.push_back({p.Code, p.Name, true, true});
  return t;
}

const std::vector<KeyName>& Table() {
  // Allocated once and never freed, so the pointers Find returns stay valid for the life of the
  // process.
  static const std::vector<KeyName>* table = new std::vector<KeyName>(MakeTable());
  return *table;
}

const KeyName* Find(uint8_t Code) {
  for (const KeyName& k : Table()) {
    if (k.Code == Code) return &k;
  }
  return nullptr;
}

// Whether a key counts for CheckHotModDown: down now or pressed since the last query.
bool Counts(uint8_t Vk) { return win::GetAsyncKeyState(Vk) != 0; }

// The code of one mykeybd_event element; nullopt for an empty string (skipped).
std::optional<uint8_t> KeyOf(const rtl::Variant& Element) {
  const rtl::TVarType vt = Element.VarType();
  if (vt == rtl::varString || vt == rtl::varOleStr) {
    const AnsiString text = Element.AsString();
    if (text.empty()) return std::nullopt;
    // Only the first byte counts: "c" and "Copy" both give 67.
    return static_cast<uint8_t>(rtl::UpperCase(text.substr(0, 1))[0]);
  }
  // A Null, an array or a value outside the integer range raises the platform's cast error.
  return static_cast<uint8_t>(static_cast<uint32_t>(Element.AsInteger()) & 0xFF);
}

}  // namespace

AnsiString VK2Str(uint8_t Key) {
  const KeyName* k = Find(Key);
  return k != nullptr ? k->Name : AnsiString();
}

uint8_t Str2VK(const AnsiString& Name) {
  if (Name.size() == 1) {
    // A lone digit means the main keyboard: "5" gives 53, while the keypad key needs its full
    // name, "Num 5", and gives 101.
    const char c = rtl::UpperCase(Name)[0];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<uint8_t>(c);
  }
  for (const KeyName& k : Table()) {
    if (k.Name.size() == 1 && !k.Punctuation) continue;  // digits and letters: handled above
    const bool match = k.Punctuation ? k.Name == Name : rtl::SameText(k.Name, Name);
    if (match) return k.Code;
  }
  return 0;
}

uint8_t GetHotKeyMod(uint16_t HotKey) {
  uint8_t mods = 0;
  if ((HotKey & 0x8000) != 0) mods |= 1;
  if ((HotKey & 0x4000) != 0) mods |= 2;
  if ((HotKey & 0x2000) != 0) mods |= 4;
  return mods;
}

uint8_t GetHotKeyVK(uint16_t HotKey) { return static_cast<uint8_t>(HotKey & 0xFF); }

uint16_t MakeHotKey(uint8_t Modifiers, uint8_t Key) {
  uint16_t word = Key;
  if ((Modifiers & 1) != 0) word |= 0x8000;
  if ((Modifiers & 2) != 0) word |= 0x4000;
  if ((Modifiers & 4) != 0) word |= 0x2000;
  return word;
}

AnsiString GetHotKeyStr(uint16_t HotKey) {
  AnsiString text;
  const uint8_t mods = GetHotKeyMod(HotKey);
  if ((mods & 2) != 0) text += "Ctrl + ";
  if ((mods & 4) != 0) text += "Shift + ";
  if ((mods & 1) != 0) text += "Alt + ";
  const KeyName* k = Find(GetHotKeyVK(HotKey));
  // Modifier keys are left out because their bits already wrote the prefix; 0x4011 (Ctrl with key
  // 17) reads "Ctrl + ", not "Ctrl + Ctrl".
  if (k != nullptr && k->InHotKeyText) text += k->Name;
  return text;
}

bool IsHotKeyMsg(const win::TMessage& Msg, uint16_t HotKey) {
  // Narrowed to 32 bits first so that the shift leaves just the key. Ctrl+Alt+F, 0xC046, matches
  // an LParam of 0x00460003.
  const uint32_t lparam = static_cast<uint32_t>(static_cast<uintptr_t>(Msg.LParam));
  return (lparam & 0xFFFF) == GetHotKeyMod(HotKey) && (lparam >> 16) == GetHotKeyVK(HotKey);
}

uint8_t GetCurrentKeyMode() {
  uint8_t mods = 0;
  if ((win::GetAsyncKeyState(win::VK_CONTROL) & 0x8000) != 0) mods |= 2;
  if ((win::GetAsyncKeyState(win::VK_SHIFT) & 0x8000) != 0) mods |= 4;
  if ((win::GetAsyncKeyState(win::VK_MENU) & 0x8000) != 0) mods |= 1;
  return mods;
}

bool CheckHotModDown(uint8_t Modifiers, bool All) {
  if (Modifiers == 0) return false;
  bool r;
  if (All) {
    r = true;
    // A query also clears the system's "pressed since" mark, so a key is asked only while the
    // result is still open.
    if ((Modifiers & 2) != 0) r = Counts(win::VK_CONTROL);
    if (r && (Modifiers & 4) != 0) r = Counts(win::VK_SHIFT);
    if (r && (Modifiers & 1) != 0) r = Counts(win::VK_MENU);
  } else {
    r = false;
    if ((Modifiers & 2) != 0) r = Counts(win::VK_CONTROL);
    if (!r && (Modifiers & 4) != 0) r = Counts(win::VK_SHIFT);
    if (!r && (Modifiers & 1) != 0) r = Counts(win::VK_MENU);
  }
  return r;
}

void mykeybd_event(const std::vector<rtl::Variant>& Keys) {
  // Codes are collected first, so a failing conversion cannot leave keys held down.
  std::vector<uint8_t> codes;
  codes.reserve(Keys.size());
  for (const rtl::Variant& element : Keys) {
    if (const auto code = KeyOf(element)) codes.push_back(*code);
  }
  for (const uint8_t code : codes) {
    win::keybd_event(code, static_cast<uint8_t>(win::MapVirtualKeyA(code, win::MAPVK_VK_TO_VSC)), 0, 0);
  }
  // Reverse order keeps modifiers held around the key: 17 and "C" send Ctrl down, C down, C up,
  // Ctrl up.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    win::keybd_event(*it, static_cast<uint8_t>(win::MapVirtualKeyA(*it, win::MAPVK_VK_TO_VSC)),
                     win::KEYEVENTF_KEYUP, 0);
  }
}

}  // namespace zuv::kelfunction
