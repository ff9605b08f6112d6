// zuvedazaro icon list FILE / icon to-cur ICO CUR X,Y / icon to-ico CUR ICO / icon from-bmp BMP
// ICO: the images of an icon or cursor file, an icon turned into a cursor with a hot spot and
// back, a bitmap made into a 32 x 32 icon. zuvedazaro file-icon NAME [--small] --out ICO: the
// shell's icon of a file type written as an icon file. Files are host paths or Windows paths.
#include "zuvedazaro/media/icons.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "common/winpaths.h"
#include "zuvedazaro/files/fileicons.h"
#include "zuvedazaro/media/cursors.h"
#include "zuvedazaro/media/icondir.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/shell/fileinfo.h"

namespace {

using namespace zuv::cli;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace vcl = zuv::vcl;
namespace win = zuv::win;

// Appends the converted arguments in order, so Out[0] belongs to Args[From]. It stops at the first
// bad one with the message already printed, which is why callers return just the exit code.
bool Names(const char* Command, const std::vector<std::string_view>& Args, size_t From,
           std::vector<std::string>& Out) {
  for (size_t i = From; i < Args.size(); ++i) {
    std::string name, error;
    if (!ArgumentToWindows(Args[i], name, error)) {
      CommandFailed(Command, error);
      return false;
    }
    Out.push_back(name);
  }
  return true;
}

// Flushing first brings out a write error that buffering would hide, so a full disk or closed pipe
// ends in a failure code.
int Finish() {
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailed;
}

// "type icon|cursor", then per image: index, WxH, bits, dib|png, bytes (and the hot spot of a
// cursor's image).
int List(const std::string& File) {
  vcl::TIcon icon;
  icon.LoadFromFile(File);
  // The type number in the file's header is 1 for icons and 2 for cursors.
  const bool cursor = icon.FileType() == 2;
  std::cout << "type\t" << (cursor ? "cursor" : "icon") << "\n";
  std::string head;
  {
    // The file is opened a second time because the hot spots are taken from its raw directory, not
    // from TIcon. Reading stops at kMaxIconDirBytes, since image data is not needed here, and the
    // block closes the file again before parsing.
    rtl::TFileStream s(File, rtl::fmOpenRead | rtl::fmShareDenyNone);
    head.resize(static_cast<size_t>(std::min<int64_t>(s.Size(), kf::kMaxIconDirBytes)));
    s.ReadBuffer(head.data(), static_cast<int32_t>(head.size()));
  }
  kf::TIconDirectory dir;
  kf::ParseIconDirectory(head, ~uint64_t{0} >> 1, dir);
  for (size_t i = 0; i < icon.Images().size(); ++i) {
    const vcl::TIconImage& img = icon.Images()[i];
    std::cout << i + 1 << "\t" << img.Width << "x" << img.Height << "\t" << img.BitCount << "\t"
              << (img.Png ? "png" : "dib") << "\t" << img.Data.size();
    // A cursor's directory entry keeps the hot spot's x and y in the two words that hold planes
    // and bit count in an icon's entry. The index test covers a directory with fewer entries than
    // there are images.
    if (cursor && i < dir.Entries.size()) {
      std::cout << "\thotspot " << dir.Entries[i].wPlanes << "," << dir.Entries[i].wBitCount;
    }
    std::cout << "\n";
  }
  return Finish();
}

// "10,20" gives x 10 and y 20. The text is split at the first comma, so "1,2,3" leaves "2,3" as
// the second number and fails. The upper limit is what a 16-bit word of the cursor directory can
// hold. P is set only on success.
bool ParsePoint(std::string_view Text, rtl::TPoint& P) {
  const size_t comma = Text.find(',');
  if (comma == std::string_view::npos) return false;
  int32_t x = 0, y = 0;
  if (!rtl::TryStrToInt(std::string(Text.substr(0, comma)), x) ||
      !rtl::TryStrToInt(std::string(Text.substr(comma + 1)), y) || x < 0 || y < 0 || x > 65535 ||
      y > 65535) {
    return false;
  }
  P = rtl::TPoint{x, y};
  return true;
}

int IconCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("icon takes list, to-cur, to-ico or from-bmp");
  const std::string_view job = Args[0];
  // want counts the job word too: "list FILE" is 2, "to-cur ICO CUR X,Y" is 4. A value still 0
  // after the tests means the job is unknown.
  size_t want = 0;
  if (job == "list") want = 2;
  if (job == "to-ico" || job == "from-bmp") want = 3;
  if (job == "to-cur") want = 4;
  if (want == 0) return UsageError("unknown icon job '" + std::string(job) + "'");
  if (Args.size() != want)
    return UsageError("icon " + std::string(job) + ": wrong number of arguments");
  rtl::TPoint hot;
  // The hot spot is parsed before any path is converted or file opened, so a mistyped point ends
  // as a usage error with nothing written.
  if (job == "to-cur" && !ParsePoint(Args[3], hot)) {
    return UsageError("icon to-cur: the hot spot is X,Y, each 0 to 65535");
  }
  std::vector<std::string> names;
  // Starting at 1 skips the job word, so names[0] is the input file and names[1] the output.
  if (!Names("icon", Args, 1, names)) return kExitFailed;
  try {
    if (job == "list") return List(names[0]);
    if (job == "to-cur") {
      kf::Ico2Cur(names[0], names[1], hot);
    } else if (job == "to-ico") {
      // The argument count check has already refused other jobs, so the last branch is from-bmp.
      // It reports failure by returning false as well as by exception, hence its own message.
      kf::Cur2Ico(names[0], names[1]);
    } else if (!kf::BmpToIcon(names[0], names[1])) {
      return CommandFailed("icon", names[1] + ": the icon could not be written");
    }
    return kExitOk;
  } catch (const std::exception& e) {
    return CommandFailed("icon", e.what());
  }
}

// NAME stands for a file type and goes to the shell lookup as typed; only the --out file is
// converted to a Windows path.
int FileIconCmd(const std::vector<std::string_view>& Args) {
  bool small = false;
  std::string_view name, out;
  for (size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--small") {
      small = true;
    } else if (Args[i] == "--out" && i + 1 < Args.size()) {
      out = Args[++i];
    } else if (Args[i].size() > 1 && Args[i].substr(0, 2) == "--") {
      return UsageError("file-icon: unknown option " + std::string(Args[i]));
    } else if (name.empty()) {
      name = Args[i];
    } else {
      return UsageError("file-icon takes one NAME");
    }
  }
  if (name.empty() || out.empty()) return UsageError("file-icon takes NAME [--small] --out ICO");
  std::vector<std::string> names;
  if (!Names("file-icon", std::vector<std::string_view>{out}, 0, names)) return kExitFailed;
  const std::string type_name(name);
  const win::HICON icon = kf::GetFileIcon(type_name, small);
  if (icon == 0) return CommandFailed("file-icon", "no icon for " + type_name);
  const auto obj = win::LookupIcon(icon);
  const std::string mime = win::FileMimeType(type_name);
  // These lines are printed before the icon is saved, so they can appear even when saving then
  // fails.
  std::cout << "mime\t" << (mime.empty() ? "(none)" : mime) << "\nsize\t" << obj->Mask->Width()
            << "x" << obj->Mask->Width() << "\npicture\t"
            << (obj->Png.empty() ? "built-in" : "theme") << "\n";
  try {
    kf::SaveIcon(icon, names[0]);
  } catch (const std::exception& e) {
    return CommandFailed("file-icon", e.what());
  }
  return Finish();
}

ZUV_COMMAND("icon",
            "icon list FILE | to-cur ICO CUR X,Y | to-ico CUR ICO | from-bmp BMP ICO   icon and "
            "cursor files",
            IconCmd);
ZUV_COMMAND("file-icon",
            "file-icon NAME [--small] --out ICO   the shell's icon of a file type as an icon file",
            FileIconCmd);

}  // namespace
