// Tour section of shell links: in a folder of its own in the temporary folder, makes a link to
// a sample text file through the shell-link object, reads it back with LinkFileInfo and
// LinkTarget, changes it by applying the record (which writes the file back), shows a link
// that outgrows its own file being refused, and removes everything.
#include "zuvedazaro/files/links.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "common/winpaths.h"
#include "tour/tour.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace win = zuv::win;

// Makes Link point at Target with a description and arguments; false when any step failed.
bool MakeLink(const std::string& Link, const std::string& Target) {
  win::CoInitialize(nullptr);
  win::IShellLinkA* link = nullptr;
  if (win::FAILED(win::CoCreateInstance(win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER,
                                        win::IID_IShellLinkA, reinterpret_cast<void**>(&link)))) {
    return false;
  }
  win::IPersistFile* file = nullptr;
  bool ok =
      win::SUCCEEDED(link->QueryInterface(win::IID_IPersistFile, reinterpret_cast<void**>(&file)));
  if (ok) {
    ok = win::SUCCEEDED(link->SetPath(Target.c_str())) &&
         win::SUCCEEDED(link->SetDescription("The quarterly report")) &&
         win::SUCCEEDED(link->SetArguments("/print")) &&
         win::SUCCEEDED(link->SetRelativePath(Link.c_str(), 0));
    const std::u16string name(Link.begin(), Link.end());  // the tour's names are ASCII
    ok = ok && win::SUCCEEDED(file->Save(name.c_str(), win::TRUE));
    file->_Release();
  }
  link->_Release();
  return ok;
}

void PrintRecord(zuv::cli::TourContext& Ctx, const kf::LINK_FILE_INFO& Info) {
  Ctx.Out << "    FileName      " << Info.FileName << "\n"
          << "    Arguments     " << Info.Arguments << "\n"
          << "    Description   " << Info.Description << "\n"
          << "    ShowState     " << Info.ShowState << "\n"
          << "    HotKey        0x" << std::hex << Info.HotKey << std::dec
          << " (the link's own flags: Ctrl 0x02, Alt 0x04 in the high byte)\n"
          << "    ItemIDList    " << (Info.ItemIDList != 0 ? "a list handle" : "none") << "\n";
}

bool LinkPart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  auto& out = Ctx.Out;
  std::string sample;
  std::string error;
  if (!zuv::cli::ArgumentToWindows(
          fs::absolute(Ctx.Samples / "files" / "Quarterly Report.txt").string(), sample, error)) {
    out << "  " << error << "\n";
    return false;
  }
  const std::string target = Work + "Quarterly Report.txt";
  const std::string link = Work + "report.lnk";
  if (!kf::CopyFileEx(sample, target) || !MakeLink(link, target)) {
    out << "  cannot make the link\n";
    return false;
  }
  out << "  a shell link to samples/files/Quarterly Report.txt: report.lnk, "
      << kf::GetFileSize(link) << " bytes\n";

  kf::LINK_FILE_INFO info{};
  if (!kf::LinkFileInfo(link, info, false)) return false;
  out << "  LinkFileInfo(report.lnk, Info, False) reads:\n";
  PrintRecord(Ctx, info);
  win::ILFree(info.ItemIDList);
  info.ItemIDList = 0;

  std::strcpy(info.Arguments, "/print /copies:2");
  info.ShowState = 3;
  info.HotKey = 0x0652;  // Ctrl+Alt+R in the link's encoding
  const bool applied = kf::LinkFileInfo(link, info, true);
  kf::LINK_FILE_INFO back{};
  const bool reread = kf::LinkFileInfo(link, back, false);
  out << "  after applying new arguments, maximised and Ctrl+Alt+R (the file is written back: "
      << (applied ? "yes" : "no") << "), a fresh read gives:\n";
  PrintRecord(Ctx, back);
  win::ILFree(back.ItemIDList);
  const bool same = reread && std::strcmp(back.Arguments, "/print /copies:2") == 0 &&
                    back.ShowState == 3 && back.HotKey == 0x0652;

  const std::string found = kf::LinkTarget(link);
  out << "  LinkTarget(report.lnk) = " << rtl::ExtractFileName(found) << "\n";

  // A link whose item list claims more bytes than the file has is refused, not read past.
  std::string bad = std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20);
  bad += std::string("\x01\0\0\0", 4);
  bad.resize(0x4C, '\0');
  bad += std::string("\xFF\x7F", 2);
  const std::string badName = Work + "broken.lnk";
  win::WriteWholeFileA(badName.c_str(), bad.data(), bad.size());
  kf::LINK_FILE_INFO untouched{};
  const bool refused =
      !kf::LinkFileInfo(badName, untouched, false) && kf::LinkTarget(badName).empty();
  out << "  a link whose item list runs past its end: " << (refused ? "refused" : "READ") << "\n";
  return applied && same && found == target && refused;
}

bool LinksTour(zuv::cli::TourContext& Ctx) {
  return zuv::cli::InTempFolder(Ctx, [&](const std::string& Work) {
    const bool ok = LinkPart(Ctx, Work);
    for (const char* n : {"Quarterly Report.txt", "report.lnk", "broken.lnk"}) {
      kf::DeleteFileEx(Work + n);
    }
    return ok;
  });
}

ZUV_TOUR_SECTION(57, "Shell links", LinksTour);

}  // namespace
