// Tour section of media and executable resources: the format and playing time of the sample
// WAV and a WAV made from raw PCM; then, on a copy of the sample executable in a folder of its
// own in the temporary folder, its resources and version, its main icon replaced from the
// sample icon, and every resource removed.
#include <filesystem>
#include <string>

#include "common/winpaths.h"
#include "tour/tour.h"
#include "zuvedazaro/IconUtils.h"
#include "zuvedazaro/WavUtils.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/media/exeresources.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/resources/resources.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace win = zuv::win;

bool WavPart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  std::string tone;
  if (!zuv::cli::SampleName(Ctx, "media/tone.wav", tone)) return false;
  rtl::TFileStream file(tone, rtl::fmOpenRead | rtl::fmShareDenyNone);
  zuv::WavUtils::TWaveInfo info;
  const bool found = zuv::WavUtils::ReadWaveInfo(&file, info);
  Ctx.Out << "  tone.wav: IsWav " << (zuv::WavUtils::IsWav(tone) ? "yes" : "no") << ", "
          << info.Format.nChannels << " channel(s), " << info.Format.nSamplesPerSec << " Hz, "
          << info.Format.wBitsPerSample << " bits, ReadWaveTime "
          << zuv::WavUtils::ReadWaveTime(tone) << " s\n";
  // One second of silence at the default format, written as a WAV and timed again.
  rtl::TMemoryStream pcm;
  pcm.SetSize(176400);
  const std::string made = Work + "silence.wav";
  {
    rtl::TFileStream wav(made, rtl::fmCreate);
    zuv::WavUtils::Pcm2Wav(&pcm, &wav);
  }
  const double seconds = zuv::WavUtils::ReadWaveTime(made);
  Ctx.Out << "  Pcm2Wav of 176400 PCM bytes: " << kf::GetFileSize(made)
          << " bytes (a 44-byte header), ReadWaveTime " << seconds << " s\n";
  kf::DeleteFileEx(made);
  return found && seconds == 1.0;
}

void ListResources(zuv::cli::TourContext& Ctx, const std::string& Exe) {
  const win::HMODULE m = win::LoadLibraryExA(Exe.c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE);
  int n = 0;
  for (const auto& r : win::ListResources(m)) {
    Ctx.Out << (n++ % 4 == 0 ? "\n    " : "  ") << r.Type << "/" << r.Name << "/" << r.Language
            << " " << r.Size << "B";
  }
  Ctx.Out << (n == 0 ? " none" : "") << "\n";
  win::FreeLibrary(m);
}

bool ExePart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  std::string sample;
  std::string icon;
  if (!zuv::cli::SampleName(Ctx, "media/app.exe", sample) ||
      !zuv::cli::SampleName(Ctx, "images/app.ico", icon))
    return false;
  const std::string exe = Work + "app.exe";
  if (!kf::CopyFileEx(sample, exe)) return false;
  Ctx.Out << "  app.exe (a copy): version " << kf::GetProVersion(exe, false) << ", resources:";
  ListResources(Ctx, exe);
  const bool replaced = zuv::IconUtils::ReplaceExeIconFromIco(exe, icon);
  Ctx.Out << "  ReplaceExeIconFromIco(app.exe, app.ico): " << (replaced ? "done" : "failed")
          << "; MAINICON now";
  const win::HMODULE m = win::LoadLibraryExA(exe.c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE);
  Ctx.Out << " " << win::SizeofResource(m, win::FindResourceA(m, "MAINICON", win::RT_GROUP_ICON))
          << " bytes (one image)\n";
  win::FreeLibrary(m);
  const bool removed = kf::RemoveVersionInfo(exe);
  Ctx.Out << "  RemoveVersionInfo(app.exe): " << (removed ? "done" : "failed") << "; version now \""
          << kf::GetProVersion(exe, false) << "\", resources:";
  ListResources(Ctx, exe);
  Ctx.Out << "  LoadResStr(\"ABOUT\") from the library itself: " << kf::LoadResStr("ABOUT");
  kf::DeleteFileEx(exe);
  return replaced && removed;
}

bool MediaTour(zuv::cli::TourContext& Ctx) {
  return zuv::cli::InTempFolder(
      Ctx, [&](const std::string& Work) { return WavPart(Ctx, Work) && ExePart(Ctx, Work); });
}

}  // namespace

ZUV_TOUR_SECTION(80, "Media and executable resources: WAV files, icons, version information",
                 MediaTour);
