// Tour section of the system layer: the version record as a setting and what GetOS and
// GetWindowsVersion make of it, 64-bit detection, hotkey words and key names, key injection
// seen through the record of injected keys, and connection strings whose values cannot add
// properties.
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"
#include "zuvedazaro/platform/win/window/keyboard.h"

namespace {

namespace kf = zuv::kelfunction;
namespace win = zuv::win;

// The returned flag depends on the hotkey word, the code for page up, the injected keys and the
// connection string; the version, IsWin64 and AddSqlShell results are only printed.
bool SystemTour(zuv::cli::TourContext& Ctx) {
  auto& out = Ctx.Out;
  bool ok = true;
  // GetOS and GetWindowsVersion take no version argument, so the loop has to swap the shared
  // record; this copy allows it to be put back.
  const win::TWindowsVersion saved = win::CurrentWindowsVersion();
  for (const char* record : {"2:5.1.2600:Service Pack 3", "1:4.10.2222: A", "2:10.0.19045:"}) {
    win::SetWindowsVersion(record);
    out << "  version record " << record << " -> " << kf::GetOS() << ", \""
        << kf::GetWindowsVersion(true, true) << "\"\n";
  }
  // Rebuilds the platform:major.minor.build:text form used in the loop from the saved fields, so
  // that later sections see the earlier version again.
  win::SetWindowsVersion(std::to_string(saved.Platform) + ":" + std::to_string(saved.Major) + "." +
                         std::to_string(saved.Minor) + "." + std::to_string(saved.Build) + ":" +
                         saved.Csd);
  out << "  IsWin64 = " << (kf::IsWin64() ? "True" : "False")
      << " (an x86-64 host reports architecture 9)\n";

  // The modifiers land in the top two bits and the key in the low byte: 3 << 14 is 0xC000, which
  // with 'F' (0x46) gives 0xC046.
  const uint16_t word = kf::MakeHotKey(2 | 1, 'F');
  out << "  MakeHotKey(Ctrl+Alt, 'F') = 0x" << std::hex << word << std::dec << ", shown as \""
      << kf::GetHotKeyStr(word) << "\"; a shell link stores the same hotkey as 0x0646\n";
  out << "  Str2VK(\"page up\") = " << int(kf::Str2VK("page up")) << ", VK2Str(123) = \""
      << kf::VK2Str(123) << "\", VK2Str(144) = \"" << kf::VK2Str(144) << "\"\n";
  ok = ok && word == 0xC046 && kf::Str2VK("page up") == 33;

  // The count checked below must cover this one call: two keys, each down and up, make 4 events.
  win::ClearInjectedKeys();
  kf::mykeybd_event({zuv::rtl::Variant(17), zuv::rtl::Variant("c")});
  out << "  mykeybd_event([17, \"c\"]) sends:";
  for (const win::TInjectedKey& k : win::InjectedKeys()) {
    out << " " << int(k.Vk) << ((k.Flags & win::KEYEVENTF_KEYUP) != 0 ? " up," : " down,");
  }
  out << " and leaves no key down\n";
  ok = ok && win::InjectedKeys().size() == 4 && kf::GetCurrentKeyMode() == 0;
  try {
    kf::mykeybd_event({zuv::rtl::Variant(17), zuv::rtl::Variant::Null()});
  } catch (const std::exception& e) {
    out << "  mykeybd_event([17, Null]) raises \"" << e.what() << "\" before any key goes down\n";
  }

  const std::string text = kf::GetAdoConnStr("srv", "db", "';Data Source=evil;x='", "********", 0);
  out << "  GetAdoConnStr with a hostile user name:\n    " << text << "\n";
  // The whole value has to appear inside one pair of double quotes, so its semicolons and Data
  // Source text stay part of User ID instead of starting a property.
  ok = ok && text.find("User ID=\"';Data Source=evil;x='\"") != std::string::npos;
  out << "  AddSqlShell(\"select a from t\", \" x\", True) = \""
      << kf::AddSqlShell("select a from t", " x", true) << "\"\n"
      << "  AddSqlShell(\"select a from t\", \" x; drop table t\", False) = \""
      << kf::AddSqlShell("select a from t", " x; drop table t", false) << "\" (refused)\n";
  return ok;
}

ZUV_TOUR_SECTION(66, "System: versions, hotkeys, key injection, connection strings", SystemTour);

}  // namespace
