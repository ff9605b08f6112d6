#include "common/winpaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::cli {

namespace {

// The arguments converted so far, by their full Windows path, and whether paths are shown in
// Windows form.
std::map<std::string, std::string>& Given() {
  static std::map<std::string, std::string> given;
  return given;
}
bool g_windows = false;

// Whether Text starts with a Windows path: a drive letter, a colon and a separator, or two
// backslashes.
bool StartsWindowsPath(std::string_view Text) {
  if (Text.size() >= 3 && std::isalpha(static_cast<unsigned char>(Text[0])) && Text[1] == ':' &&
      (Text[2] == '\\' || Text[2] == '/')) {
    return true;
  }
  return Text.substr(0, 2) == "\\\\";
}

}  // namespace

bool IsWindowsArgument(std::string_view Arg) {
  if (Arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(Arg[0])) && Arg[1] == ':') {
    return true;
  }
  return Arg.substr(0, 2) == "\\\\";
}

bool ArgumentToWindows(std::string_view Arg, std::string& WinPath, std::string& Error) {
  if (Arg.empty()) {
    Error = "empty file name";
    return false;
  }
  if (IsWindowsArgument(Arg)) {
    // The full form has backslashes only, which the library's own path functions need.
    if (!win::FullPathName(Arg, WinPath)) {
      Error = std::string(Arg) + ": not a valid Windows path";
      return false;
    }
    Given().emplace(WinPath, std::string(Arg));
    return true;
  }
#ifdef _WIN32
  // A host path is a Windows path: the system makes it full against the current directory.
  if (!win::FullPathName(Arg, WinPath)) {
    Error = std::string(Arg) + ": not a valid Windows path";
    return false;
  }
#else
  std::error_code ec;
  const std::filesystem::path host = std::filesystem::absolute(std::filesystem::path(Arg), ec);
  if (ec) {
    Error = std::string(Arg) + ": " + ec.message();
    return false;
  }
  WinPath = win::HostToWinPath(host.lexically_normal().string());
  if (WinPath.empty()) {
    Error = std::string(Arg) + ": no drive holds this host path";
    return false;
  }
#endif
  Given().emplace(WinPath, std::string(Arg));
  return true;
}

std::string ShownPath(const std::string& WinPath, bool Windows) {
  std::string full;
  if (!win::FullPathName(WinPath, full)) full = WinPath;
  if (Windows) return full;
#ifndef _WIN32
  win::HostPath found;
  if (win::ResolvePath(full, found) && !found.Path.empty()) return found.Path;
#endif
  return full;  // on Windows the host path itself
}

bool TakeWindowsFlag(std::vector<std::string_view>& Args) {
  const auto end = std::remove(Args.begin(), Args.end(), std::string_view("--windows"));
  const bool had = end != Args.end();
  Args.erase(end, Args.end());
  g_windows = g_windows || had;
  return had;
}

std::string AsGiven(const std::string& Message) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = Message.find('"', at);
    const size_t close = open == std::string::npos ? open : Message.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::string quoted = Message.substr(open + 1, close - open - 1);
    out.append(Message, at, open + 1 - at);
    if (StartsWindowsPath(quoted)) {
      const auto it = Given().find(quoted);
      out += it != Given().end() ? it->second : ShownPath(quoted, g_windows);
    } else {
      out += quoted;
    }
    out += '"';
    at = close + 1;
  }
  out.append(Message, at, std::string::npos);
  return out;
}

}  // namespace zuv::cli
