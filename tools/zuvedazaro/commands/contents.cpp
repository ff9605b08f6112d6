// zuvedazaro image-type FILE...: the image kind each file's first bytes show (and the size of a
// baseline JPEG); zuvedazaro append HOST FILE / extract HOST [OUT]: one file carried at the end
// of another. Files are host paths or Windows paths; printed paths are host paths, or Windows
// paths with --windows.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "common/winpaths.h"
#include "zuvedazaro/files/appendix.h"
#include "zuvedazaro/files/images.h"
#include "zuvedazaro/frame/types.h"

namespace {

using namespace zuv::cli;
namespace kf = zuv::kelfunction;

// Every argument names a file (image-type has no options).
int ImageTypeCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("image-type takes at least one FILE");
  int code = kExitOk;
  for (const std::string_view arg : Args) {
    std::string name;
    std::string error;
    if (!ArgumentToWindows(arg, name, error)) {
      code = CommandFailed("image-type", error);
      continue;
    }
    try {
      const kf::TFileType type = kf::ImageType(name);
      std::string line =
          std::string(arg) + "\t" + std::string(kf::GetEnumName<kf::TFileType>(type));
      uint16_t width = 0;
      uint16_t height = 0;
      if (type == kf::ftJpg && kf::GetJPEGSize(name, width, height)) {
        line += '\t';
        line += std::to_string(width);
        line += 'x';
        line += std::to_string(height);
      }
      std::cout << line << "\n";
    } catch (const std::exception& e) {
      code = CommandFailed("image-type", std::string(arg) + ": " + e.what());
    }
  }
  std::cout.flush();
  return std::cout ? code : kExitFailed;
}

// Converts every argument to a Windows path; false (after the message) when one fails.
bool ToWindows(const char* Command, const std::vector<std::string_view>& Args,
               std::vector<std::string>& Names) {
  for (const std::string_view arg : Args) {
    std::string name;
    std::string error;
    if (!ArgumentToWindows(arg, name, error)) {
      CommandFailed(Command, error);
      return false;
    }
    Names.push_back(name);
  }
  return true;
}

int AppendCmd(const std::vector<std::string_view>& Arguments) {
  std::vector<std::string_view> args = Arguments;
  const bool windows = TakeWindowsFlag(args);
  if (args.size() != 2) return UsageError("append takes HOST and FILE");
  std::vector<std::string> names;
  if (!ToWindows("append", args, names)) return kExitFailed;
  try {
    kf::AddEndFile(names[0], names[1]);
  } catch (const std::exception& e) {
    return CommandFailed("append", e.what());
  }
  std::cout << ShownPath(names[0], windows) << "\n";
  return kExitOk;
}

int ExtractCmd(const std::vector<std::string_view>& Arguments) {
  std::vector<std::string_view> args = Arguments;
  const bool windows = TakeWindowsFlag(args);
  if (args.empty() || args.size() > 2) return UsageError("extract takes HOST and an optional OUT");
  std::vector<std::string> names;
  if (!ToWindows("extract", args, names)) return kExitFailed;
  zuv::rtl::AnsiString written;
  try {
    if (!kf::ExtractEndFile(names[0], names.size() > 1 ? names[1] : "", &written)) {
      return CommandFailed("extract", "no such file: " + std::string(args[0]));
    }
  } catch (const std::exception& e) {
    return CommandFailed("extract",
                         Explain(e, args[0], "its end holds no trailer of an appended file"));
  }
  std::cout << ShownPath(written, windows) << "\n";
  return kExitOk;
}

ZUV_COMMAND("image-type",
            "image-type FILE...  the image kind of each file from its first bytes (ftJpg, ...), "
            "with WIDTHxHEIGHT for a baseline JPEG",
            ImageTypeCmd);
ZUV_COMMAND("append",
            "append HOST FILE [--windows]  carry FILE at the end of HOST (with its size and name); "
            "prints HOST's path",
            AppendCmd);
ZUV_COMMAND("extract",
            "extract HOST [OUT] [--windows]  write the file last appended to HOST to OUT, or "
            "beside HOST under its stored name; prints the path written",
            ExtractCmd);

}  // namespace
