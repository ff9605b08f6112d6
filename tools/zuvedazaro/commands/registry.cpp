// zuvedazaro reg query|set|delete: keys and values of the registry ("HKCU\Software\X",
// "HKLM\...", "HKCR\...", "HKU\..." or the long root names); zuvedazaro ini get|set|sections:
// one INI file through the profile functions; zuvedazaro autorun list|add|remove: the
// machine-wide startup entries. Texts are converted between the terminal's encoding and the
// library's ANSI code page.
#include "zuvedazaro/platform/rtl/registry.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/terminal.h"
#include "common/winpaths.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/inifiles.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/registry/profile.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/system/registration.h"
#include "zuvedazaro/system/settings.h"

namespace {

using namespace zuv::cli;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace win = zuv::win;

// Goes through wide text: terminal encoding to UTF-16, then to code page 0, the system's ANSI code
// page. Arguments pass through here before they reach the registry or profile functions; messages
// quote the unconverted argument, which is already in the terminal's encoding.
std::string ToAnsi(std::string_view Arg) {
  return zuv::locale::WideToMultiByte(0, FromTerminal(Arg));
}
// The way back from ToAnsi, for names and data read from the library and about to be printed.
std::string Shown(std::string_view Ansi) {
  return ToTerminal(zuv::locale::MultiByteToWide(0, Ansi));
}

// Splits "HKCU\Software\X" into the root and the path below it.
bool ParseKey(std::string_view Arg, win::HKEY& Root, std::string& Path) {
  const std::string text = ToAnsi(Arg);
  const std::size_t cut = text.find('\\');
  // Without a backslash cut is npos, so the whole text is the root and the path stays empty:
  // "HKLM" names the root key itself. Upper case makes "hkcu\Software\X" match HKCU, while the
  // path keeps its case. On false Root is left as it was.
  const std::string root = rtl::UpperCase(text.substr(0, cut));
  Path = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  struct Name {
    const char *Short, *Long;
    win::HKEY Key;
  };
  static const Name names[] = {{"HKCU", "HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
                               {"HKLM", "HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
                               {"HKCR", "HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
                               {"HKU", "HKEY_USERS", win::HKEY_USERS}};
  for (const Name& n : names) {
    if (root == n.Short || root == n.Long) {
      Root = n.Key;
      return true;
    }
  }
  return false;
}

const char* TypeName(win::DWORD Type) {
  switch (Type) {
    case win::REG_SZ:
      return "REG_SZ";
    case win::REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case win::REG_BINARY:
      return "REG_BINARY";
    case win::REG_DWORD:
      return "REG_DWORD";
    case win::REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case win::REG_QWORD:
      return "REG_QWORD";
    // Any type without a case above also prints as REG_NONE, so that word alone does not tell the
    // stored type.
    default:
      return "REG_NONE";
  }
}

std::string Hex(std::string_view Data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The element type must be unsigned: as a signed char, a byte from 0x80 up would give a negative
  // index. 0xaf becomes "af", a form FromHex reads back.
  for (const unsigned char c : Data) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The data as text: strings as they are (a multi-string's parts joined by " | "), numbers in
// decimal, anything else in hexadecimal.
std::string DataText(win::DWORD Type, const std::string& Data) {
  if (Type == win::REG_SZ || Type == win::REG_EXPAND_SZ) {
    // Stored strings normally carry their terminating NUL, which must not be printed. If there is
    // none, find returns npos and substr keeps the whole data.
    return Shown(Data.substr(0, Data.find('\0')));
  }
  if (Type == win::REG_MULTI_SZ) {
    std::string out;
    std::size_t at = 0;
    // The parts are NUL-terminated and an empty part ends the list: "a\0b\0\0" gives "a | b". A
    // last part without its NUL is still printed, and the break then keeps at from being computed
    // from npos.
    while (at < Data.size() && Data[at] != '\0') {
      const std::size_t end = Data.find('\0', at);
      if (!out.empty()) out += " | ";
      out += Shown(Data.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }
  // Numbers are decoded only at their exact size; a REG_DWORD of another length falls through to
  // the hexadecimal form below.
  if (Type == win::REG_DWORD && Data.size() == 4) {
    uint32_t v = 0;
    // The bytes are little-endian, so the loop starts at the highest one: 10 27 00 00 becomes
    // 0x2710, printed as 10000. The cast to unsigned char stops bytes from 0x80 up from being
    // sign-extended over the higher bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(Data[i]);
    return std::to_string(v);
  }
  if (Type == win::REG_QWORD && Data.size() == 8) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(Data[i]);
    return std::to_string(v);
  }
  return Hex(Data);
}

// Every value of an open key: its name (the default value as "(Default)"), type and data.
void PrintValues(win::HKEY Key) {
  // One buffer serves all names; the extra character is room for the terminating NUL.
  std::string name(win::MAX_VALUE_NAME + 1, '\0');
  for (win::DWORD i = 0;; ++i) {
    // len is both input and output: the call replaces the buffer size with the length of the name,
    // so it is set again on every pass. Without that, a short name would leave too little room for
    // a longer one after it.
    win::DWORD len = static_cast<win::DWORD>(name.size());
    win::DWORD type = 0, size = 0;
    if (win::RegEnumValueA(Key, i, name.data(), &len, nullptr, &type, nullptr, &size) !=
        win::ERROR_SUCCESS) {
      break;
    }
    // The buffer can still hold the tail of a longer earlier name, so only the first len
    // characters count.
    const std::string n = name.substr(0, len);
    std::string data(size, '\0');
    win::DWORD got = size;
    // The enumeration gave only type and size, and the data is fetched by name afterwards. A value
    // deleted or grown in between makes this call fail and is skipped, while the rest are still
    // listed.
    if (win::RegQueryValueExA(Key, n.c_str(), nullptr, &type,
                              reinterpret_cast<uint8_t*>(data.data()),
                              &got) != win::ERROR_SUCCESS) {
      continue;  // changed meanwhile
    }
    data.resize(got);
    std::cout << (n.empty() ? "(Default)" : Shown(n)) << "\t" << TypeName(type) << "\t"
              << DataText(type, data) << "\n";
  }
}

int RegQuery(const std::vector<std::string_view>& Args) {
  if (Args.empty() || Args.size() > 2) return UsageError("reg query takes KEY [NAME]");
  win::HKEY root = 0;
  std::string path;
  if (!ParseKey(Args[0], root, path))
    return CommandFailed("reg", "unknown root key in " + std::string(Args[0]));
  rtl::TRegistry reg;
  reg.SetRootKey(root);
  if (!reg.OpenKeyReadOnly(path)) return CommandFailed("reg", "no key " + std::string(Args[0]));
  if (Args.size() == 2) {
    // An empty NAME asks for the key's default value, the one PrintValues shows as "(Default)".
    // With a NAME only the data is printed, without name and type.
    const std::string name = ToAnsi(Args[1]);
    win::DWORD type = 0, size = 0;
    if (win::RegQueryValueExA(reg.CurrentKey(), name.c_str(), nullptr, &type, nullptr, &size) !=
        win::ERROR_SUCCESS) {
      return CommandFailed("reg", "no value " + std::string(Args[1]));
    }
    std::string data(size, '\0');
    win::RegQueryValueExA(reg.CurrentKey(), name.c_str(), nullptr, &type,
                          reinterpret_cast<uint8_t*>(data.data()), &size);
    data.resize(size);
    std::cout << DataText(type, data) << "\n";
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  PrintValues(reg.CurrentKey());
  rtl::TStringList keys;
  reg.GetKeyNames(&keys);
  // Trailing backslashes are dropped so that "HKCU\Software\" does not print a doubled separator.
  // The prefix is the argument as typed and needs no conversion, while the key names pass through
  // Shown; each printed line can be given back as KEY.
  std::string prefix(Args[0]);
  while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
  for (int32_t i = 0; i < keys.Count(); ++i)
    std::cout << prefix << "\\" << Shown(keys.Strings(i)) << "\n";
  return std::cout.flush() ? kExitOk : kExitFailed;
}

// Binary data from hexadecimal digits; false for an odd count or another character.
bool FromHex(std::string_view Text, std::string& Out) {
  // Empty text passes and yields zero bytes, so an empty binary value can be set. When false comes
  // back from the loop, Out may hold the bytes decoded so far and is not to be used.
  if (Text.size() % 2 != 0) return false;
  const auto digit = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < Text.size(); i += 2) {
    const int hi = digit(Text[i]), lo = digit(Text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The first digit is the high half: "1f" gives 1 << 4 | 15 = 31.
    Out += static_cast<char>(hi << 4 | lo);
  }
  return true;
}

int RegSet(const std::vector<std::string_view>& Arguments) {
  std::vector<std::string_view> args = Arguments;
  std::string type = "sz";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--type") {
      if (i + 1 >= args.size()) return UsageError("--type takes sz, dword or binary");
      type = std::string(args[i + 1]);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      // Cancels the loop's ++i, because the next word has moved to index i. At index 0 the
      // unsigned value wraps round and ++i brings it back to 0. If --type is repeated, the last
      // one counts.
      --i;
    }
  }
  if (args.size() != 3) return UsageError("reg set takes KEY NAME VALUE [--type sz|dword|binary]");
  win::HKEY root = 0;
  std::string path;
  if (!ParseKey(args[0], root, path))
    return CommandFailed("reg", "unknown root key in " + std::string(args[0]));
  const std::string name = ToAnsi(args[1]);
  // The value is parsed in full before the registry is touched: OpenKey below creates a missing
  // key, and a mistyped number or type should not leave an empty key behind.
  int64_t number = 0;
  std::string binary;
  if (type == "dword") {
    std::string text(args[2]);
    // TryStrToInt64 takes "$" as the hexadecimal prefix, so "0x10" is passed on as "$10" and gives
    // 16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
      text.replace(0, 2, "$");
    // The range covers both signed and unsigned 32-bit notation: -1 and 4294967295 are stored as
    // the same four bytes, ff ff ff ff. reg query prints them as 4294967295, since DataText reads
    // the number as unsigned.
    if (!rtl::TryStrToInt64(text, number) || number < INT32_MIN || number > UINT32_MAX) {
      return CommandFailed("reg", "not a 32-bit number: " + std::string(args[2]));
    }
  } else if (type == "binary") {
    if (!FromHex(args[2], binary))
      return CommandFailed("reg", "not hexadecimal bytes: " + std::string(args[2]));
  } else if (type != "sz") {
    return UsageError("--type takes sz, dword or binary");
  }
  try {
    rtl::TRegistry reg;
    reg.SetRootKey(root);
    if (!reg.OpenKey(path, true))
      return CommandFailed("reg", "cannot open or create " + std::string(args[0]));
    if (type == "dword") {
      reg.WriteInteger(name, static_cast<int32_t>(static_cast<uint32_t>(number)));
    } else if (type == "binary") {
      reg.WriteBinaryData(name, binary.data(), static_cast<int32_t>(binary.size()));
    } else {
      reg.WriteString(name, ToAnsi(args[2]));
    }
  } catch (const rtl::Exception& e) {
    return CommandFailed("reg", e.Message());
  }
  return kExitOk;
}

int RegDelete(const std::vector<std::string_view>& Args) {
  if (Args.empty() || Args.size() > 2) return UsageError("reg delete takes KEY [NAME]");
  win::HKEY root = 0;
  std::string path;
  if (!ParseKey(Args[0], root, path))
    return CommandFailed("reg", "unknown root key in " + std::string(Args[0]));
  rtl::TRegistry reg;
  reg.SetRootKey(root);
  if (Args.size() == 1) {
    // An empty path stands for the root key itself, so it is refused before DeleteKey can be
    // reached.
    if (rtl::TRegistry::IsEmptyPath(path)) return CommandFailed("reg", "a root key is not deleted");
    if (!reg.KeyExists(path)) return CommandFailed("reg", "no key " + std::string(Args[0]));
    if (!reg.DeleteKey(path)) return CommandFailed("reg", "cannot delete " + std::string(Args[0]));
    return kExitOk;
  }
  // With false a missing key is not created; removing a value should not leave a new key behind.
  if (!reg.OpenKey(path, false)) return CommandFailed("reg", "cannot open " + std::string(Args[0]));
  if (!reg.DeleteValue(ToAnsi(Args[1])))
    return CommandFailed("reg", "cannot delete the value " + std::string(Args[1]));
  return kExitOk;
}

int RegCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("reg takes query, set or delete");
  // The job word is cut off, so in the three handlers index 0 is KEY. IniCmd and AutorunCmd keep
  // the job word and count from 1.
  const std::vector<std::string_view> rest(Args.begin() + 1, Args.end());
  if (Args[0] == "query") return RegQuery(rest);
  if (Args[0] == "set") return RegSet(rest);
  if (Args[0] == "delete") return RegDelete(rest);
  return UsageError("reg takes query, set or delete");
}

// ---------------------------------------------------------------------------------------

int IniCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("ini takes get, set or sections");
  const std::string_view job = Args[0];
  // The number includes the job word: get needs the job, FILE, SECTION and KEY, which makes 4. 0
  // marks an unknown job and must be tested before the size comparison.
  const std::size_t want = job == "get" ? 4 : job == "set" ? 5 : job == "sections" ? 2 : 0;
  if (want == 0) return UsageError("ini takes get, set or sections");
  if (Args.size() != want) {
    return UsageError(job == "get"   ? "ini get takes FILE SECTION KEY"
                      : job == "set" ? "ini set takes FILE SECTION KEY VALUE"
                                     : "ini sections takes FILE");
  }
  std::string file, error;
  if (!ArgumentToWindows(Args[1], file, error)) return CommandFailed("ini", error);
  rtl::TIniFile ini(file);
  if (job == "sections") {
    // Checked first so that a missing file is an error and not just a list without sections.
    if (!win::ProfileFileExists(file))
      return CommandFailed("ini", "no file " + std::string(Args[1]));
    rtl::TStringList names;
    ini.ReadSections(&names);
    for (int32_t i = 0; i < names.Count(); ++i) std::cout << Shown(names.Strings(i)) << "\n";
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  const std::string section = ToAnsi(Args[2]), key = ToAnsi(Args[3]);
  if (job == "get") {
    // ReadString returns the default "" for a missing key, which would look the same as a key with
    // an empty value; this test tells them apart.
    if (!ini.ValueExists(section, key)) {
      return CommandFailed("ini",
                           "no key " + std::string(Args[3]) + " in [" + std::string(Args[2]) + "]");
    }
    std::cout << Shown(ini.ReadString(section, key, "")) << "\n";
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  try {
    ini.WriteString(section, key, ToAnsi(Args[4]));
  } catch (const rtl::Exception& e) {
    return CommandFailed("ini", e.Message());
  }
  return kExitOk;
}

// ---------------------------------------------------------------------------------------

int AutorunCmd(const std::vector<std::string_view>& Args) {
  // Without arguments job is empty, matches no branch and ends at the usage message.
  const std::string_view job = Args.empty() ? std::string_view() : Args[0];
  if (job == "list" && Args.size() == 1) {
    rtl::TStringList names;
    kf::ReadRegNames(win::HKEY_LOCAL_MACHINE, kf::kRunKey, &names);
    for (int32_t i = 0; i < names.Count(); ++i) {
      const std::string name = names.Strings(i);
      std::cout << Shown(name) << "\t"
                << Shown(kf::ReadRegString(win::HKEY_LOCAL_MACHINE, kf::kRunKey, name)) << "\n";
    }
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  if ((job == "add" && (Args.size() == 3 || Args.size() == 4)) ||
      (job == "remove" && Args.size() == 2)) {
    // Only add and remove need write access; list has returned above and works without
    // administrative rights.
    if (!win::MachineRegistryWritable()) {
      return CommandFailed("autorun",
                           "the machine registry cannot be written (no administrative rights)");
    }
    const std::string name = ToAnsi(Args[1]);
    if (job == "remove") {
      if (!kf::AutoRunExists(name))
        return CommandFailed("autorun", "no entry " + std::string(Args[1]));
      kf::DelAutoRun(name);
      // DelAutoRun's outcome is judged by looking the entry up again: if it still exists, the
      // command fails.
      return kf::AutoRunExists(name)
                 ? CommandFailed("autorun", "cannot remove " + std::string(Args[1]))
                 : kExitOk;
    }
    // FILE is only re-encoded here, not turned from a host path into a Windows path as IniCmd does
    // with its file. Missing PARAMS are passed as an empty string.
    kf::AddAutoRun(name, ToAnsi(Args[2]), Args.size() == 4 ? ToAnsi(Args[3]) : std::string());
    if (!kf::AutoRunExists(name)) return CommandFailed("autorun", "cannot write the entry");
    // Prints the entry as read back from the registry, in the same form as autorun list, so the
    // user sees what is stored and not just the arguments.
    std::cout << Shown(name) << "\t"
              << Shown(kf::ReadRegString(win::HKEY_LOCAL_MACHINE, kf::kRunKey, name)) << "\n";
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  return UsageError("autorun takes list, add NAME FILE [PARAMS] or remove NAME");
}

}  // namespace

// The usage text repeats by hand what RegCmd and its handlers accept, so a new job or --type word
// has to be added here too.
ZUV_COMMAND(
    "reg", "reg query KEY [NAME] | set KEY NAME VALUE [--type sz|dword|binary] | delete KEY [NAME]",
    RegCmd);
ZUV_COMMAND("ini", "ini get FILE SECTION KEY | set FILE SECTION KEY VALUE | sections FILE", IniCmd);
ZUV_COMMAND("autorun",
            "autorun list | add NAME FILE [PARAMS] | remove NAME   machine startup entries",
            AutorunCmd);
