// zuvedazaro sysinfo / key NAME|CODE|HOTKEY / sqlservers / connstr: what the library makes of
// the system (version, architecture, folders, computer name, locale values, taskbar), key
// names and hotkey words both ways, the SQL Server instances of the configured hosts, and an
// OLE DB connection string. connstr never takes the password from its arguments, where other
// users could read it: it comes from ZUV_PASSWORD or the first line of standard input, and is
// masked in the output unless --show-password is given.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "common/terminal.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"
#include "zuvedazaro/system/database.h"
#include "zuvedazaro/system/desktop.h"
#include "zuvedazaro/system/folders.h"
#include "zuvedazaro/system/keyboard.h"
#include "zuvedazaro/system/localeinfo.h"
#include "zuvedazaro/system/osinfo.h"

namespace {

using namespace zuv::cli;
namespace kf = zuv::kelfunction;

// Its length is fixed, so the masked output shows neither how long the password is nor whether one
// was given.
constexpr const char* kMask = "********";

// Library text (ANSI code page) as the terminal shows it.
std::string Shown(const std::string& Ansi) {
  return ToTerminal(zuv::locale::MultiByteToWide(zuv::locale::GetACP(), Ansi));
}

// Terminal text in the library's ANSI code page.
std::string FromTerminalAnsi(std::string_view Bytes) {
  return zuv::locale::WideToMultiByte(zuv::locale::GetACP(), FromTerminal(Bytes));
}

// Only Text goes through the conversion to the terminal's encoding. Otherwise is returned as it
// stands, so it has to be plain ASCII.
std::string Or(const std::string& Text, const char* Otherwise) {
  return Text.empty() ? std::string(Otherwise) : Shown(Text);
}

const char* YesNo(bool B) { return B ? "yes" : "no"; }

int SysInfoCmd(const std::vector<std::string_view>& Args) {
  if (!Args.empty()) return UsageError("sysinfo takes no arguments");
  auto& out = std::cout;
  zuv::win::SYSTEM_INFO info;
  zuv::win::GetSystemInfo(&info);
  out << "version:        " << kf::GetWindowsVersion(true, true) << " (" << kf::GetOS() << ")\n"
      << "at least:       2000 " << YesNo(kf::CheckWin2K()) << ", XP " << YesNo(kf::CheckWinXP())
      << ", Vista " << YesNo(kf::CheckWinVista()) << "\n"
      << "architecture:   " << info.wProcessorArchitecture
      << (kf::IsWin64() ? " (64-bit)" : " (32-bit)") << "\n"
      << "computer name:  " << Or(kf::GetLocalComputerName(), "(none)") << "\n"
      << "disk serial:    " << Or(kf::GetIdeSerialNumber(), "(no identify data)") << "\n"
      << "windows folder: " << Shown(kf::GetWindowsPath()) << "\n"
      << "system folder:  " << Shown(kf::GetWindowsSysPath()) << "\n"
      << "temp folder:    " << Shown(kf::GetWindowsTempPath()) << "\n"
      << "desktop:        " << Or(kf::GetSpecialFolderDir(0), "(none)") << "\n"
      << "documents:      " << Or(kf::GetMyDocumentPath(), "(none)") << "\n"
      << "pictures:       " << Or(kf::MyPicturePath(), "(none)") << "\n"
      << "app data:       " << Or(kf::GetSpecialFolderDir(26), "(none)") << "\n";
  // Each row pairs a padded label with the number handed to GetLocaleInformation. The padding
  // lines the values up with the rows printed above.
  const struct {
    const char* Label;
    uint32_t LCType;
  } values[] = {{"language:       ", 0x1001}, {"country:        ", 0x1002},
                {"ISO names:      ", 0x59},   {"decimal:        ", 14},
                {"thousands:      ", 15},     {"list separator: ", 12},
                {"short date:     ", 31},     {"time separator: ", 30}};
  for (const auto& v : values) {
    out << v.Label << Or(kf::GetLocaleInformation(v.LCType), "(none)");
    // This row holds two values: the one for 0x59, a dash, then the one for 0x5A, with "?"
    // standing in when the second is empty.
    if (v.LCType == 0x59) out << "-" << Or(kf::GetLocaleInformation(0x5A), "?");
    out << "\n";
  }
  out << "scroll bars:    " << kf::SysScrollBarWidth() << " x " << kf::SysScrollBarHeight() << "\n";
  const int32_t height = kf::GetTaskBarHeight();
  // A height of 0 is taken as having no taskbar, so the anchor, auto-hide and on-top calls are
  // made only when there is one.
  if (height == 0) {
    out << "taskbar:        none\n";
  } else {
    static const char* const edges[] = {"left", "top", "right", "bottom"};
    // The anchor is used directly as an index, so it has to be 0 to 3 in the order of edges: 0
    // prints "left", 3 prints "bottom".
    out << "taskbar:        " << edges[kf::GetTaskbarAnchor()] << ", " << height
        << " high, auto-hide " << YesNo(kf::IsTaskbarAutoHideOn()) << ", always on top "
        << YesNo(kf::IsTaskbarAlwaysOnTop()) << "\n";
  }
  // The flush comes before the test because a failed write of buffered text shows in the stream's
  // state only once the buffer has been written out.
  out.flush();
  return out ? kExitOk : kExitFailed;
}

// Reads a whole argument as an unsigned 32-bit number, decimal or hexadecimal after "0x". "65"
// gives 65 and "0x6041" gives 24641. A sign, trailing characters ("12ab") or a value past 32 bits
// give nullopt, and so does "0x" alone: it is too short for the hexadecimal branch, and the
// decimal parse stops at the "x".
std::optional<uint32_t> Number(std::string_view Text) {
  uint32_t value = 0;
  int base = 10;
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    Text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value, base);
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
  return value;
}

void PrintHotKey(uint16_t Word) {
  // "0x", four digits and the terminating null take 7 bytes. A 16-bit word never needs more than
  // four digits, so 8 are enough.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", Word);
  std::cout << "hotkey " << hex << ": \"" << kf::GetHotKeyStr(Word) << "\" (modifier set "
            << int(kf::GetHotKeyMod(Word)) << ", key " << int(kf::GetHotKeyVK(Word)) << ")\n";
}

// "Ctrl+Shift+F5": modifiers, then one key name; nullopt when it is not of that form.
std::optional<uint16_t> Combination(std::string_view Text) {
  uint8_t mods = 0;
  std::optional<uint8_t> key;
  size_t start = 0;
  // The test is <= so that the empty piece after a trailing "+" is still examined: "Ctrl+" leaves
  // start at 5, the size of the text, and the lookup then gets an empty name.
  while (start <= Text.size()) {
    size_t plus = Text.find('+', start);
    // "Num +" names a key, so a "+" right after "Num " belongs to it.
    if (plus != std::string_view::npos && plus >= 4 &&
        zuv::rtl::SameText(zuv::rtl::Trim(Text.substr(start, plus - start)), "Num")) {
      // The separator is the next "+" after the one in the key name. In "Ctrl+Num +" the second
      // piece starts at 5 and finds the "+" at 9; the search from 10 finds none, so the piece is
      // "Num +" and the last one.
      plus = Text.find('+', plus + 1);
    }
    const std::string part =
        zuv::rtl::Trim(Text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    // Anything after the key is refused, so "F5+Ctrl" and "A+B" both give nullopt.
    if (key) return std::nullopt;  // the key comes last
    if (zuv::rtl::SameText(part, "Ctrl")) {
      // The modifiers are bits of one set: Alt 1, Ctrl 2, Shift 4. "Ctrl+Shift" makes 6 in either
      // order, and a repeated modifier changes nothing.
      mods |= 2;
    } else if (zuv::rtl::SameText(part, "Shift")) {
      mods |= 4;
    } else if (zuv::rtl::SameText(part, "Alt")) {
      mods |= 1;
    } else {
      const uint8_t code = kf::Str2VK(part);
      if (code == 0) return std::nullopt;
      key = code;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Modifiers without a key, as in "Ctrl+Shift", do not make a hotkey.
  if (!key) return std::nullopt;
  return kf::MakeHotKey(mods, *key);
}

// The argument is tried as a number, then as a whole key name, then as a combination, and the
// first match decides. A lone digit is therefore a code: "5" prints the name of code 5, not the
// code of the key labelled 5.
int KeyCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() != 1 || Args[0].empty()) {
    return UsageError("key takes one NAME, CODE or HOTKEY (quote names with blanks)");
  }
  const std::string_view arg = Args[0];
  if (const auto n = Number(arg)) {
    // The notation decides between a key code and a hotkey word when the value is 255 or less:
    // "65" is looked up as a key code, while "0x41", the same value, is printed as a hotkey word.
    // Decimal values from 256 to 65535 are hotkey words too.
    const bool hex = arg.size() > 2 && (arg[1] == 'x' || arg[1] == 'X');
    // Checked before the casts below, which would silently drop the upper bits.
    if (*n > 0xFFFF) return CommandFailed("key", "no key or hotkey word is " + std::string(arg));
    if (!hex && *n <= 0xFF) {
      const std::string name = kf::VK2Str(static_cast<uint8_t>(*n));
      std::cout << *n << " " << (name.empty() ? std::string("(no name)") : name) << "\n";
      return kExitOk;
    }
    PrintHotKey(static_cast<uint16_t>(*n));
    return kExitOk;
  }
  // Str2VK answers 0 for a name it does not know, which lets the argument go on to Combination.
  // Trying the whole name first keeps a key name that contains "+" from being split.
  if (const uint8_t code = kf::Str2VK(std::string(arg))) {
    std::cout << int(code) << " " << kf::VK2Str(code) << "\n";
    return kExitOk;
  }
  if (const auto word = Combination(arg)) {
    PrintHotKey(*word);
    return kExitOk;
  }
  return CommandFailed("key", "no key is named \"" + std::string(arg) + "\"");
}

int SqlServersCmd(const std::vector<std::string_view>& Args) {
  if (!Args.empty()) return UsageError("sqlservers takes no arguments (set ZUV_SQLSERVERS)");
  zuv::rtl::TStringList list;
  try {
    kf::GetSQLServerList(&list);
  } catch (const std::exception& e) {
    return CommandFailed("sqlservers", e.what());
  }
  for (int32_t i = 0; i < list.Count(); ++i) std::cout << Shown(list.Strings(i)) << "\n";
  // An empty list is not an error: the note goes to standard error, standard output stays empty
  // and the exit code is still success.
  if (list.Count() == 0) std::cerr << "zuvedazaro: sqlservers: no SQL Server answered\n";
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailed;
}

int ConnStrCmd(const std::vector<std::string_view>& Args) {
  std::optional<int32_t> kind;
  std::string server, database, user;
  bool show = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string_view a = Args[i];
    if (a == "--show-password") {
      show = true;
      continue;
    }
    // Both spellings are caught before the general option check, and the message does not repeat
    // the argument, so a password typed here is not echoed.
    if (a == "--password" || a.rfind("--password=", 0) == 0) {
      return UsageError("connstr never takes the password on the command line: set ZUV_PASSWORD "
                        "or give it on standard input");
    }
    if (a != "--kind" && a != "--server" && a != "--database" && a != "--user") {
      return UsageError("connstr: unknown option " + std::string(a));
    }
    // The next argument is taken as the value whatever it looks like, and a repeated option
    // overwrites the earlier value.
    if (i + 1 >= Args.size()) return UsageError("connstr: " + std::string(a) + " needs a value");
    const std::string value(Args[++i]);
    if (a == "--kind") {
      int32_t n = 0;
      if (!zuv::rtl::TryStrToInt(value, n)) return UsageError("connstr: --kind takes a number");
      kind = n;
    } else if (a == "--server") {
      server = FromTerminalAnsi(value);
    } else if (a == "--database") {
      database = FromTerminalAnsi(value);
    } else {
      user = FromTerminalAnsi(value);
    }
  }
  if (!kind) return UsageError("connstr needs --kind N (0 SQL Server, 1 Oracle)");
  std::string password;
  // A variable that is set wins even when it is empty; standard input is read only when it is not
  // set at all.
  if (const char* env = std::getenv("ZUV_PASSWORD")) {
    password = env;
  } else {
    std::getline(std::cin, password);
    // getline removes the line feed only, so a line ending in CR LF would leave a carriage return
    // as part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }
  password = FromTerminalAnsi(password);
  // The mask goes into the builder in place of the password, so without --show-password the real
  // one is never part of text.
  const std::string text =
      kf::GetAdoConnStr(server, database, user, show ? password : std::string(kMask), *kind);
  std::cout << Shown(text) << "\n";
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailed;
}

ZUV_COMMAND("sysinfo",
            "sysinfo             the system as the library sees it: version, architecture, "
            "folders, computer name, locale values, taskbar",
            SysInfoCmd);
ZUV_COMMAND("key",
            "key NAME|CODE|HOTKEY   a key's code or name, or a hotkey word (0x6041, "
            "Ctrl+Shift+A) and its text",
            KeyCmd);
ZUV_COMMAND("sqlservers",
            "sqlservers          list the SQL Server instances of the hosts in ZUV_SQLSERVERS",
            SqlServersCmd);
ZUV_COMMAND("connstr",
            "connstr --kind N [--server S] [--database D] [--user U] [--show-password]   an OLE DB "
            "connection string; the password from ZUV_PASSWORD or standard input, masked",
            ConnStrCmd);

}  // namespace
