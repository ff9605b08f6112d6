// Tour section of settings: reads the sample INI file (typed values, quotes, the "0x" rule, a
// section that holds only a comment), writes a copy's values back, then, on registry databases
// in a folder of its own in the temporary folder, stores values of each kind, deletes a
// subtree, shows the refused empty path and an unchecked button GUID, and writes a startup
// entry whose path has a blank.
#include "zuvedazaro/platform/win/registry/registry.h"

#include <filesystem>
#include <string>

#include "common/winpaths.h"
#include "tour/tour.h"
#include "zuvedazaro/platform/rtl/inifiles.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/system/folders.h"
#include "zuvedazaro/system/registration.h"
#include "zuvedazaro/system/settings.h"

namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace win = zuv::win;

bool IniPart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  std::string sample, error;
  if (!zuv::cli::ArgumentToWindows(fs::absolute(Ctx.Samples / "settings" / "viewer.ini").string(),
                                   sample, error)) {
    Ctx.Out << "  " << error << "\n";
    return false;
  }
  if (!rtl::FileExists(sample)) {
    Ctx.Out << "  cannot find samples/settings/viewer.ini\n";
    return false;
  }
  rtl::TIniFile ini(sample);
  rtl::TStringList sections;
  ini.ReadSections(&sections);
  Ctx.Out << "  samples/settings/viewer.ini has the sections";
  for (int32_t i = 0; i < sections.Count(); ++i) Ctx.Out << " [" << sections.Strings(i) << "]";
  Ctx.Out << "\n    Window: Left " << ini.ReadInteger("window", "LEFT", 0) << ", Width "
          << ini.ReadInteger("Window", "Width", 0) << " (written 0x320), Maximized "
          << (ini.ReadBool("Window", "Maximized", false) ? "yes" : "no") << ", Title \""
          << ini.ReadString("Window", "Title", "") << "\" (quotes removed, blanks kept)\n";
  Ctx.Out << "    Zoom: Factor " << kf::ReadINIFloat(sample, "Zoom", "Factor", 1) << ", Smooth "
          << (kf::ReadINIBoolean(sample, "Zoom", "Smooth", false) ? "on" : "off")
          << " (\"yes\" is no integer: the default)\n";
  Ctx.Out << "    [Plugins] holds only a comment: IsSectionExists says "
          << (kf::IsSectionExists(sample, "Plugins") ? "yes" : "no") << "\n";
  // A copy to write into: the comments stay, the new key goes to the end of its section.
  const std::string copy = Work + "\\viewer.ini";
  if (!win::CopyFileA(sample.c_str(), copy.c_str(), win::FALSE)) return false;
  kf::WriteINI(copy, "Recent", "File3", rtl::Variant("C:\\Pictures\\dot.gif"));
  kf::WriteINI(copy, "Window", "Left", rtl::Variant(int64_t{5000000000}));
  Ctx.Out << "  WriteINI into a copy: [Recent] File3 = "
          << kf::ReadINIString(copy, "Recent", "File3", "")
          << ", Window Left = " << kf::ReadINIString(copy, "Window", "Left", "")
          << " (exact text; ReadINIInteger gives its default "
          << kf::ReadINIInteger(copy, "Window", "Left", -1) << ")\n";
  try {
    kf::WriteINI(copy, "Recent", "File4", rtl::Variant("x\r\n[Injected]\r\nk=v"));
    Ctx.Out << "  a value with a line break was written\n";
    return false;
  } catch (const rtl::EIniFileException&) {
    Ctx.Out << "  a value with a line break is refused with EIniFileException\n";
  }
  return kf::ReadINIString(copy, "Recent", "File3", "") == "C:\\Pictures\\dot.gif";
}

#ifndef _WIN32
// On Linux the part runs on registry databases in HostWork, never the user's own.
bool RegistryPart(zuv::cli::TourContext& Ctx, const std::string& HostWork) {
  win::SetRegistrySettings({HostWork + "/registry", {}, true});
  const win::HKEY cu = win::HKEY_CURRENT_USER;
  const std::string key = "Software\\ZuVedazaro Tour";
  bool ok = kf::WriteReg(cu, key, "Name", rtl::Variant("tour")) &&
            kf::WriteReg(cu, key, "Count", rtl::Variant(3)) &&
            kf::WriteReg(cu, key, "Ratio", rtl::Variant(1.5)) &&
            kf::WriteReg(cu, key + "\\Deep\\Deeper", "x", rtl::Variant(true));
  rtl::TStringList names;
  kf::ReadRegNames(cu, key, &names);
  Ctx.Out << "  WriteReg in a registry of its own: values";
  for (int32_t i = 0; i < names.Count(); ++i) Ctx.Out << " " << names.Strings(i);
  Ctx.Out << "; ReadRegInteger Count " << kf::ReadRegInteger(cu, key, "Count")
          << ", ReadRegFloat Ratio " << kf::ReadRegFloat(cu, key, "Ratio")
          << ", ReadRegString Count \"" << kf::ReadRegString(cu, key, "Count")
          << "\" (not a string)\n";
  ok = ok && !kf::WriteReg(cu, key, "Big", rtl::Variant(int64_t{5000000000}));
  Ctx.Out << "  an Int64 of 5000000000 does not fit a REG_DWORD and is not written; "
          << "DeleteRegKey of an empty path: " << (kf::DeleteRegKey(cu, "") ? "True" : "False")
          << "; of the subtree Deep: " << (kf::DeleteRegKey(cu, key + "\\Deep") ? "True" : "False")
          << "\n";
  ok = ok && kf::IsKeyExists(cu, key) && !kf::IsKeyExists(cu, key + "\\Deep");
  kf::AddAutoRun("Tour", "C:\\Program Files\\Tour\\tour.exe", "");
  std::string file, params;
  kf::AutoRunInfo("Tour", file, params);
  Ctx.Out << "  AddAutoRun stores "
          << kf::ReadRegString(win::HKEY_LOCAL_MACHINE, kf::kRunKey, "Tour")
          << " (quoted for its blank); AutoRunInfo gives \"" << file << "\"\n";
  Ctx.Out << "  RegNewIEButton with the GUID \"\" (it would name every button): "
          << (kf::RegNewIEButton("", "x", "", file, "", true) ? "True" : "False") << "\n";
  win::ReloadRegistrySettings();
  return ok && file == "C:\\Program Files\\Tour\\tour.exe";
}
#endif

bool SettingsTour(zuv::cli::TourContext& Ctx) {
  const std::string work = kf::TempFile("");
  if (!rtl::ForceDirectories(work)) {
    Ctx.Out << "  cannot create a folder in the temporary folder\n";
    return false;
  }
  const bool ini = IniPart(Ctx, work);
#ifdef _WIN32
  // Windows has one registry, the user's: the part would write the user's keys and a startup
  // entry of the machine. It waits for the registry layer to turn this process's predefined
  // keys to a hive of its own (RegOverridePredefKey over RegLoadAppKey).
  Ctx.Out << "  the registry part is left out on Windows: it would write the user's own registry\n";
  std::error_code ec;
  fs::remove_all(fs::path(work), ec);
  return ini;
#else
  win::HostPath host;
  const bool reg = win::ResolvePath(work, host) && RegistryPart(Ctx, host.Path);
  std::error_code ec;
  fs::remove_all(host.Path, ec);
  return ini && reg;
#endif
}

}  // namespace

ZUV_TOUR_SECTION(65, "Settings: INI files, the registry and startup entries", SettingsTour);
