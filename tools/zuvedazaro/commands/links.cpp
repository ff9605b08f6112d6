// zuvedazaro lnk show FILE: every field of a shell link (.lnk file); zuvedazaro lnk set FILE
// [--target P] [--args A] [--workdir D] [--description T] [--icon FILE,INDEX]: changes those
// fields, making the link when it is missing (a new link needs --target). Files are host
// paths or Windows paths; the paths a link holds are Windows paths. Texts are in the
// terminal's encoding. The link is written in one step once every option was taken, so a
// refused option leaves it as it was.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/terminal.h"
#include "common/winpaths.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace {

using namespace zuv::cli;
namespace win = zuv::win;
namespace loc = zuv::locale;

// Digits is a minimum width: Hex(0x1F, 4) gives "0x001F", and longer values are not cut. The
// longest result, "0x" with eight digits and the closing null, takes 11 of the 16 bytes.
std::string Hex(uint32_t V, int Digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", Digits, V);
  return buf;
}

// The link hotkey in words: its own modifier bits in the high byte, the key in the low one.
std::string HotkeyText(uint16_t HotKey) {
  if (HotKey == 0) return "none";
  // For 0x0241 the high byte 0x02 is HOTKEYF_CONTROL and the low byte 0x41 is the letter A, so the
  // result is "0x0241 (Ctrl+A)".
  const uint8_t mods = HotKey >> 8;
  const uint8_t vk = HotKey & 0xFF;
  std::string text;
  if (mods & win::HOTKEYF_CONTROL) text += "Ctrl+";
  if (mods & win::HOTKEYF_ALT) text += "Alt+";
  if (mods & win::HOTKEYF_SHIFT) text += "Shift+";
  if (mods & win::HOTKEYF_EXT) text += "Ext+";
  // The virtual key codes of digits and letters equal their ASCII codes, so the byte can be
  // appended as a character.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    text += static_cast<char>(vk);
  } else if (vk >= 0x70 && vk <= 0x87) {
    text += 'F';
    // 0x70 is F1 and 0x87 is F24: 0x70 - 0x6F = 1 and 0x87 - 0x6F = 24.
    text += std::to_string(vk - 0x6F);
  } else {
    text += "key ";
    text += Hex(vk, 2);
  }
  return Hex(HotKey, 4) + " (" + text + ")";
}

// A link knows just three window states, and a stored number other than the two named here counts
// as normal. The text therefore shows 1, not the number found.
std::string ShowText(int32_t Show) {
  switch (Show) {
    case win::SW_SHOWMAXIMIZED:
      return "3 (maximised)";
    case win::SW_SHOWMINNOACTIVE:
      return "7 (minimised)";
    default:
      return "1 (normal)";
  }
}

// A zero time means that none was recorded. Without this test it would print as a date in 1601,
// where FILETIME starts counting. The value is shown in UTC, with no change to local time.
std::string TimeText(const win::FILETIME& T) {
  win::SYSTEMTIME s;
  if (win::FileTimeValue(T) == 0 || !win::FileTimeToSystemTime(&T, &s)) return "none";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u UTC", s.wYear, s.wMonth, s.wDay,
                s.wHour, s.wMinute, s.wSecond);
  return buf;
}

// Makes sure the component library is ready on this thread.
struct ComReady {
  ComReady() { win::CoInitialize(nullptr); }
};

int Show(const std::vector<std::string_view>& Args) {
  if (Args.size() != 1) return UsageError("lnk show takes FILE");
  std::string name, error;
  if (!ArgumentToWindows(Args[0], name, error)) return CommandFailed("lnk show", error);
  win::ShellLinkData d;
  const win::HRESULT hr = win::ReadShellLinkFile(name, d, error);
  // E_FAIL must be tested before the general failure below: its details are in error, and its low
  // 16 bits are no Windows error code. In other failures those bits are looked up as one, as in
  // 0x80070002, where they give 2, file not found.
  if (hr == win::E_FAIL) return CommandFailed("lnk show", std::string(Args[0]) + ": not a shell link: " + error);
  if (win::FAILED(hr)) {
    return CommandFailed("lnk show", std::string(Args[0]) + ": " +
                                         win::SysErrorMessage(static_cast<uint32_t>(hr) & 0xFFFF));
  }
  std::string list = "none";
  if (!d.IDList.empty()) {
    list = std::to_string(d.IDList.size()) + " bytes";
    // An item list can also name things outside the file system, such as a control panel page;
    // path is then empty.
    const auto path = win::ItemListPath(d.IDList);
    list += ", naming ";
    list += path ? ToTerminal(*path) : "no file-system path";
  }
  std::string blocks = std::to_string(d.ExtraBlocks.size());
  for (const std::string& b : d.ExtraBlocks) {
    uint32_t signature = 0;
    // A block starts with a four-byte size, followed by its signature with the lowest byte first.
    // Going from byte 7 down to byte 4 turns 01 00 00 A0 into 0xA0000001. Each block must hold at
    // least 8 bytes.
    for (int i = 3; i >= 0; --i) signature = (signature << 8) | static_cast<uint8_t>(b[4 + i]);
    blocks += ' ';
    blocks += Hex(signature, 8);
  }
  const std::pair<const char*, std::string> lines[] = {
      {"Target", ToTerminal(d.Path)},
      {"Arguments", ToTerminal(d.Arguments)},
      {"Working directory", ToTerminal(d.WorkingDirectory)},
      {"Description", ToTerminal(d.Description)},
      {"Icon location", ToTerminal(d.IconLocation)},
      {"Icon index", std::to_string(d.IconIndex)},
      {"Show command", ShowText(d.ShowCommand)},
      {"Hotkey", HotkeyText(d.HotKey)},
      {"Relative path", ToTerminal(d.RelativePath)},
      {"Item list", list},
      {"Target attributes", Hex(d.FileAttributes, 8)},
      {"Target size", std::to_string(d.FileSize)},
      {"Target created", TimeText(d.CreationTime)},
      {"Target accessed", TimeText(d.AccessTime)},
      {"Target written", TimeText(d.WriteTime)},
      {"Link flags", Hex(d.LinkFlags, 8)},
      {"Extra blocks", blocks}};
  for (const auto& [label, value] : lines) {
    // Pads the values to one column. The longest labels have 17 characters and get 2 spaces. A
    // label longer than 19 would make the unsigned subtraction wrap to a huge count, so widen the
    // column before adding one.
    std::cout << label << ":" << std::string(19 - std::string(label).size(), ' ') << value << "\n";
  }
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailed;
}

// Terminal text in the library's ANSI code page.
std::string Ansi(std::string_view Text) {
  // The text passes through UTF-16 on its way from the terminal's encoding, since the IShellLinkA
  // setters take ANSI strings.
  return loc::WideToMultiByte(loc::CP_ACP, FromTerminal(Text));
}

// Works in three stages: collect the options, check and convert their values, then load, change
// and save the link. The setters change the object in memory; the file changes at Save.
int Set(const std::vector<std::string_view>& Arguments) {
  std::vector<std::string_view> args = Arguments;
  const bool windows = TakeWindowsFlag(args);
  if (args.empty()) return UsageError("lnk set takes FILE and options");
  std::string name, error;
  if (!ArgumentToWindows(args[0], name, error)) return CommandFailed("lnk set", error);
  struct Option {
    const char* flag;
    // Keeps an option that was not given apart from one given an empty text: --description ""
    // empties the field, while leaving the option out keeps what the link had.
    bool given = false;
    std::string value;
  } target{"--target", false, ""}, arguments{"--args", false, ""},
      workdir{"--workdir", false, ""}, description{"--description", false, ""},
      icon{"--icon", false, ""};
  Option* options[] = {&target, &arguments, &workdir, &description, &icon};
  for (size_t i = 1; i < args.size(); ++i) {
    Option* found = nullptr;
    // The loop runs on after a match, which is harmless because the flags all differ. found points
    // at one of the named variables above, so the checks below can read them directly.
    for (Option* o : options) found = args[i] == o->flag ? o : found;
    if (found == nullptr) return UsageError("lnk set: unknown option '" + std::string(args[i]) + "'");
    if (i + 1 == args.size()) return UsageError("lnk set: " + std::string(args[i]) + " needs a value");
    found->given = true;
    // The value is taken as it stands, even if it begins with "--". When an option is repeated,
    // the last value counts.
    found->value = std::string(args[++i]);
  }
  // Every value is checked before anything is written.
  std::string targetPath, workdirPath, iconPath;
  int32_t iconIndex = 0;
  if (target.given && !ArgumentToWindows(target.value, targetPath, error)) {
    return CommandFailed("lnk set", "--target: " + error);
  }
  // An empty working directory skips the conversion and leaves workdirPath empty, which clears the
  // field.
  if (workdir.given && !workdir.value.empty() && !ArgumentToWindows(workdir.value, workdirPath, error)) {
    return CommandFailed("lnk set", "--workdir: " + error);
  }
  if (icon.given) {
    // The last comma is the divider because file names may contain commas: "a,b.ico,3" means file
    // "a,b.ico" and index 3. With ",0" the path stays empty and just the index is converted.
    const size_t comma = icon.value.rfind(',');
    const std::string_view index =
        comma == std::string::npos ? std::string_view() : std::string_view(icon.value).substr(comma + 1);
    const auto [p, ec] = std::from_chars(index.data(), index.data() + index.size(), iconIndex);
    if (comma == std::string::npos || index.empty() || ec != std::errc() ||
        p != index.data() + index.size()) {
      return UsageError("lnk set: --icon takes FILE,INDEX (INDEX a whole number)");
    }
    if (comma > 0 && !ArgumentToWindows(icon.value.substr(0, comma), iconPath, error)) {
      return CommandFailed("lnk set", "--icon: " + error);
    }
  }

  ComReady com;
  win::IShellLinkA* link = nullptr;
  win::IPersistFile* file = nullptr;
  if (win::FAILED(win::CoCreateInstance(win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER,
                                        win::IID_IShellLinkA, reinterpret_cast<void**>(&link)))) {
    return CommandFailed("lnk set", "cannot create a shell link object");
  }
  // Asks the same object for its file interface. That adds a reference of its own, so both
  // pointers have to be released.
  link->QueryInterface(win::IID_IPersistFile, reinterpret_cast<void**>(&file));
  // From here on each return goes through this lambda, which drops both references and hands the
  // exit code on. A new early return must do the same.
  const auto release = [&](int Code) {
    file->_Release();
    link->_Release();
    return Code;
  };
  const std::u16string wideName = loc::MultiByteToWide(loc::CP_ACP, name);
  const bool exists = win::FileExistsWin(name);
  if (exists) {
    // Loading the existing link first is what keeps the fields that no option names; saving a
    // fresh object would lose them.
    const win::HRESULT hr = file->Load(wideName.c_str(), win::STGM_READ);
    if (win::FAILED(hr)) {
      return release(CommandFailed(
          "lnk set", std::string(args[0]) +
                         (hr == win::E_FAIL ? ": exists and is not a shell link"
                                            : ": " + win::SysErrorMessage(static_cast<uint32_t>(hr) & 0xFFFF))));
    }
  } else if (!target.given) {
    return release(UsageError("lnk set: a new link needs --target"));
  }
  bool ok = true;
  if (target.given) {
    // &= lets the remaining setters run after a refusal while ok stays false. The check before
    // Save then leaves the file unchanged if any value was refused.
    ok &= win::SUCCEEDED(link->SetPath(targetPath.c_str()));
    // The link finds its target again when both move together.
    ok &= win::SUCCEEDED(link->SetRelativePath(name.c_str(), 0));
  }
  if (arguments.given) ok &= win::SUCCEEDED(link->SetArguments(Ansi(arguments.value).c_str()));
  if (workdir.given) ok &= win::SUCCEEDED(link->SetWorkingDirectory(workdirPath.c_str()));
  if (description.given) ok &= win::SUCCEEDED(link->SetDescription(Ansi(description.value).c_str()));
  if (icon.given) ok &= win::SUCCEEDED(link->SetIconLocation(iconPath.c_str(), iconIndex));
  if (!ok) return release(CommandFailed("lnk set", "a value is too long for a shell link"));
  const win::HRESULT hr = file->Save(wideName.c_str(), win::TRUE);
  if (win::FAILED(hr)) {
    return release(CommandFailed("lnk set", std::string(args[0]) + ": " +
                                                win::SysErrorMessage(static_cast<uint32_t>(hr) & 0xFFFF)));
  }
  std::cout << ShownPath(name, windows) << "\n";
  return release(kExitOk);
}

// Passes on the arguments after the action word, so Show and Set find FILE at index 0.
int LnkCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("lnk takes show or set");
  const std::vector<std::string_view> rest(Args.begin() + 1, Args.end());
  if (Args[0] == "show") return Show(rest);
  if (Args[0] == "set") return Set(rest);
  return UsageError("lnk: unknown action '" + std::string(Args[0]) + "' (show or set)");
}

ZUV_COMMAND("lnk",
            "lnk show FILE | lnk set FILE [--target P] [--args A] [--workdir D] [--description T] "
            "[--icon FILE,INDEX] [--windows]  every field of a shell link, or change them (a "
            "missing link is made; it needs --target)",
            LnkCmd);

}  // namespace
