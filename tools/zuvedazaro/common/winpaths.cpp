#include "common/winpaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::cli {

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
    return true;
  }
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
  return true;
}

std::string ShownPath(const std::string& WinPath, bool Windows) {
  std::string full;
  if (!win::FullPathName(WinPath, full)) full = WinPath;
  if (Windows) return full;
  win::HostPath found;
  if (win::ResolvePath(full, found) && !found.Path.empty()) return found.Path;
  return full;
}

bool TakeWindowsFlag(std::vector<std::string_view>& Args) {
  const auto end = std::remove(Args.begin(), Args.end(), std::string_view("--windows"));
  const bool had = end != Args.end();
  Args.erase(end, Args.end());
  return had;
}

}  // namespace zuv::cli
