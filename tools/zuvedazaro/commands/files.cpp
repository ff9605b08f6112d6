// zuvedazaro find PATTERN DIR [--up] [--levels N] [--root DIR] [--windows]: the files SearchFile
// finds for a name or wildcard pattern in DIR's tree and, with --up, in the parent folders'
// trees (at most N levels up, never above the root folder), one full path per line. Exit code 1
// when nothing is found.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/winpaths.h"
#include "zuvedazaro/files/dirs.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"

namespace {

using namespace zuv::cli;

// from_chars skips no spaces and takes no plus sign, and the p == end test refuses trailing text:
// "3" passes, "3x" and "" fail. A number too large for int32_t fails through ec.
bool ParseLevels(std::string_view Text, int32_t& Levels) {
  const char* end = Text.data() + Text.size();
  const auto [p, ec] = std::from_chars(Text.data(), end, Levels);
  return ec == std::errc() && p == end && !Text.empty();
}

// Arguments are sorted into options and plain words first, so options may stand before, between or
// after PATTERN and DIR. Syntax is checked before the folders are looked at.
int FindCmd(const std::vector<std::string_view>& Arguments) {
  std::vector<std::string_view> args = Arguments;
  const bool windows = TakeWindowsFlag(args);
  bool up = false;
  int32_t levels = 0;
  std::string_view root;
  std::vector<std::string_view> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--up") {
      up = true;
    } else if (a == "--levels" || a == "--root") {
      if (i + 1 == args.size()) return UsageError("find: " + std::string(a) + " needs a value");
      // Stepping i here keeps the value from being taken for PATTERN or DIR on the next turn. The
      // value may itself begin with "--".
      const std::string_view value = args[++i];
      if (a == "--root") {
        root = value;
      } else if (!ParseLevels(value, levels)) {
        return UsageError("find: --levels takes a whole number, not '" + std::string(value) + "'");
      }
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return UsageError("find: unknown option '" + std::string(a) + "'");
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) return UsageError("find takes PATTERN and DIR");
  const std::string pattern(plain[0]);
  // A separator or colon would put a folder into the pattern, while the place to search comes from
  // DIR alone.
  if (pattern.empty() || pattern.find_first_of("\\/:") != std::string::npos) {
    return UsageError("find: PATTERN is a file name or wildcard pattern without a folder");
  }
  std::string dir;
  std::string rootDir;
  std::string error;
  // An empty root means --root was not given; rootDir then stays empty and its folder check below
  // is skipped.
  if (!ArgumentToWindows(plain[1], dir, error) ||
      (!root.empty() && !ArgumentToWindows(root, rootDir, error))) {
    return CommandFailed("find", error);
  }
  if (!zuv::rtl::DirectoryExists(dir)) {
    return CommandFailed("find", "no such folder: " + std::string(plain[1]));
  }
  if (!rootDir.empty() && !zuv::rtl::DirectoryExists(rootDir)) {
    return CommandFailed("find", "no such folder: " + std::string(root));
  }
  zuv::rtl::TStringList found;
  const bool any = zuv::kelfunction::SearchFile(pattern, dir, &found, up, levels, rootDir);
  for (int32_t i = 0; i < found.Count(); ++i) {
    std::cout << ShownPath(found.Strings(i), windows) << "\n";
  }
  // Buffered output may fail only when it is flushed, so the stream is tested afterwards. A failed
  // write gives the failure code even when files were found.
  std::cout.flush();
  if (!std::cout) return kExitFailed;
  return any ? kExitOk : kExitFailed;
}

ZUV_COMMAND("find",
            "find PATTERN DIR [--up] [--levels N] [--root DIR] [--windows]  files matching "
            "PATTERN below DIR; --up climbs the parent folders (at most N, not above --root); "
            "exit 1 when none",
            FindCmd);

}  // namespace
