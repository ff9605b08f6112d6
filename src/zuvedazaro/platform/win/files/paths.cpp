#include "zuvedazaro/platform/win/files/paths.h"

namespace zuv::win {

namespace {

bool IsDriveLetter(char C) noexcept { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

char UpperDrive(char C) noexcept { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

// "X:" at the start of S.
bool HasDrivePrefix(std::string_view S) noexcept {
  return S.size() >= 2 && IsDriveLetter(S[0]) && S[1] == ':';
}

// Appends the segments of Rest to Components with the rules of GetFullPathNameA: empty and
// "." segments vanish, ".." drops the previous component (never the root), an inner segment
// loses a single trailing period, and unless the name ends with a separator the final
// component loses its trailing periods and spaces (a component left empty goes, and the one
// before it becomes final). Trimming comes after the "."/".." test and never yields "." or
// "..", so no component that reaches the host names a parent folder.
void AppendSegments(std::string_view Rest, WinPath& Out) {
  Out.TrailingSeparator = !Rest.empty() && IsPathSeparator(Rest.back());
  size_t pos = 0;
  while (pos <= Rest.size()) {
    size_t end = pos;
    while (end < Rest.size() && !IsPathSeparator(Rest[end])) ++end;
    std::string_view seg = Rest.substr(pos, end - pos);
    const bool last = end >= Rest.size();
    pos = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!Out.Components.empty()) Out.Components.pop_back();
      continue;
    }
    if (!last && seg.size() >= 2 && seg.back() == '.' && seg[seg.size() - 2] != '.') {
      seg.remove_suffix(1);
    }
    Out.Components.emplace_back(seg);
  }
  if (Out.TrailingSeparator) return;
  while (!Out.Components.empty()) {
    std::string& final = Out.Components.back();
    while (!final.empty() && (final.back() == '.' || final.back() == ' ')) final.pop_back();
    if (!final.empty()) break;
    Out.Components.pop_back();
  }
}

// Splits "server\share\rest" (the part after the leading "\\").
bool ParseUnc(std::string_view S, WinPath& Out, DWORD& Error) {
  size_t i = 0;
  while (i < S.size() && !IsPathSeparator(S[i])) ++i;
  size_t j = i + 1;
  while (j < S.size() && !IsPathSeparator(S[j])) ++j;
  const std::string_view server = S.substr(0, i);
  const std::string_view share = i < S.size() ? S.substr(i + 1, j - i - 1) : std::string_view();
  // "." and ".." are no names; a server "?" or "." would read back as a "\\?\" or device
  // name.
  auto dots = [](std::string_view N) { return N == "." || N == ".." || N == "?"; };
  if (server.empty() || share.empty() || dots(server) || dots(share)) {
    Error = ERROR_BAD_PATHNAME;
    return false;
  }
  Out.Root = PathRoot::Unc;
  Out.Server.assign(server);
  Out.Share.assign(share);
  AppendSegments(j < S.size() ? S.substr(j) : std::string_view(), Out);
  return true;
}

// A name that starts at a root of its own: a drive with separator, a UNC or device name, or
// one of the "\\?\" forms. Returns false with Error for a malformed one, and sets Handled to
// false when Name is relative.
bool ParseRooted(std::string_view Name, WinPath& Out, DWORD& Error, bool& Handled) {
  Handled = true;
  if (Name.size() >= 4 && IsPathSeparator(Name[0]) && IsPathSeparator(Name[1]) &&
      (Name[2] == '?' || Name[2] == '.') && IsPathSeparator(Name[3])) {
    std::string_view rest = Name.substr(4);
    if (HasDrivePrefix(rest) && (rest.size() == 2 || IsPathSeparator(rest[2]))) {
      Out.Root = PathRoot::Drive;
      Out.Drive = UpperDrive(rest[0]);
      AppendSegments(rest.substr(2), Out);
      return true;
    }
    if (Name[2] == '?') {
      if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
          (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
          IsPathSeparator(rest[3])) {
        return ParseUnc(rest.substr(4), Out, Error);
      }
      Error = ERROR_INVALID_NAME;
      return false;
    }
    size_t i = 0;
    while (i < rest.size() && !IsPathSeparator(rest[i])) ++i;
    if (i == 0) {
      Error = ERROR_INVALID_NAME;
      return false;
    }
    Out.Root = PathRoot::Device;
    Out.Device.assign(rest.substr(0, i));
    AppendSegments(rest.substr(i), Out);
    return true;
  }
  if (Name.size() >= 2 && IsPathSeparator(Name[0]) && IsPathSeparator(Name[1])) {
    return ParseUnc(Name.substr(2), Out, Error);
  }
  if (HasDrivePrefix(Name) && Name.size() >= 3 && IsPathSeparator(Name[2])) {
    Out.Root = PathRoot::Drive;
    Out.Drive = UpperDrive(Name[0]);
    AppendSegments(Name.substr(2), Out);
    return true;
  }
  Handled = false;
  return true;
}

}  // namespace

bool ParseFullPath(std::string_view Name, std::string_view Cwd, WinPath& Out, DWORD& Error) {
  Out = WinPath();
  if (Name.empty()) {
    Error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (Name.find('\0') != std::string_view::npos) {
    Error = ERROR_INVALID_NAME;
    return false;
  }
  bool handled = false;
  if (!ParseRooted(Name, Out, Error, handled)) return false;
  if (handled) return true;

  // Relative: start from the current directory.
  WinPath base;
  bool baseHandled = false;
  if (!ParseRooted(Cwd, base, Error, baseHandled) || !baseHandled ||
      base.Root == PathRoot::Device) {
    Error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  base.TrailingSeparator = false;
  std::string_view rest = Name;
  if (HasDrivePrefix(Name)) {
    const char drive = UpperDrive(Name[0]);
    rest = Name.substr(2);
    if (base.Root != PathRoot::Drive || base.Drive != drive) {
      base = WinPath();
      base.Drive = drive;
    }
  } else if (IsPathSeparator(Name[0])) {
    base.Components.clear();
  }
  Out = std::move(base);
  AppendSegments(rest, Out);
  return true;
}

std::string FormatWinPath(const WinPath& Path) {
  std::string text;
  switch (Path.Root) {
    case PathRoot::Drive:
      text += Path.Drive;
      text += ':';
      break;
    case PathRoot::Unc:
      text += "\\\\";
      text += Path.Server;
      text += '\\';
      text += Path.Share;
      break;
    case PathRoot::Device:
      text += "\\\\.\\";
      text += Path.Device;
      break;
  }
  for (const std::string& c : Path.Components) {
    text += '\\';
    text += c;
  }
  if (Path.Root == PathRoot::Drive && Path.Components.empty()) {
    text += '\\';
  } else if (Path.TrailingSeparator) {
    text += '\\';
  }
  return text;
}

bool IsValidComponent(std::string_view Name) noexcept {
  if (Name.empty()) return false;
  for (const char c : Name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace zuv::win
