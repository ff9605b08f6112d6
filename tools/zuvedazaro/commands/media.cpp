// zuvedazaro wav info FILE / wav from-pcm PCM WAV [--rate R --channels C --bits B]: the format
// and playing time of a WAV file, raw PCM wrapped as WAV. zuvedazaro exe resources EXE /
// exe version EXE / exe replace-icon EXE ICO|EXE / exe remove-version EXE: the resources of an
// executable (type, name, language, size per line), its version, its main icon replaced, all
// its resources removed. Files are host paths or Windows paths.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "common/winpaths.h"
#include "zuvedazaro/IconUtils.h"
#include "zuvedazaro/WavUtils.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/media/exeresources.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/resources/resources.h"
#include "zuvedazaro/platform/win/resources/version.h"

namespace {

using namespace zuv::cli;
namespace wu = zuv::WavUtils;
namespace win = zuv::win;
namespace rtl = zuv::rtl;

// Converts the arguments from index From on to Windows paths and appends them to Out; callers pass
// 1 to step over the job word. The first argument that does not convert is reported here, so on
// false a caller just returns kExitFailed.
bool Names(const char* Command, const std::vector<std::string_view>& Args, size_t From,
           std::vector<std::string>& Out) {
  for (size_t i = From; i < Args.size(); ++i) {
    std::string name;
    std::string error;
    if (!ArgumentToWindows(Args[i], name, error)) {
      CommandFailed(Command, error);
      return false;
    }
    Out.push_back(name);
  }
  return true;
}

// Errors in std::cout stick, so one check after the flush covers everything written before it:
// output lost to a full disk, for example, turns Code into kExitFailed.
int Finish(int Code) {
  std::cout.flush();
  return std::cout ? Code : kExitFailed;
}

int WavInfo(const std::string& File) {
  try {
    rtl::TFileStream s(File, rtl::fmOpenRead | rtl::fmShareDenyNone);
    wu::TWaveInfo info;
    if (!wu::ReadWaveInfo(&s, info)) return CommandFailed("wav", "not a WAV file with a data chunk");
    const wu::tWAVEFORMATEX& f = info.Format;
    std::printf("format\t%u\nchannels\t%u\nrate\t%u\nbytes/sec\t%u\nblock\t%u\nbits\t%u\n"
                "data\t%lld\nduration\t%.6f\n",
                f.wFormatTag, f.nChannels, f.nSamplesPerSec, f.nAvgBytesPerSec, f.nBlockAlign,
                f.wBitsPerSample, static_cast<long long>(info.DataBytes), wu::ReadWaveTime(&s));
    // The text above went through stdio, so that buffer is flushed and checked here instead of
    // through Finish.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  } catch (const std::exception& e) {
    return CommandFailed("wav", e.what());
  }
}

// --rate R --channels C --bits B, each optional.
bool FormatOptions(std::vector<std::string_view>& Args, wu::tWAVEFORMATEX& F) {
  // A word that is no option moves the index on; an erased option leaves it in place, because the
  // next word has slid into that position. PCM and WAV may thus stand before, between or after the
  // options.
  for (size_t i = 0; i < Args.size();) {
    const std::string_view a = Args[i];
    if (a != "--rate" && a != "--channels" && a != "--bits") {
      ++i;
      continue;
    }
    int32_t v = 0;
    // The bounds test comes first so that Args[i + 1] exists when it is read. Channels and bits go
    // into 16-bit fields; without the 65535 limit the casts below would cut 65537 channels down to
    // 1.
    if (i + 1 >= Args.size() || !rtl::TryStrToInt(std::string(Args[i + 1]), v) || v <= 0 ||
        (a != "--rate" && v > 0xFFFF)) {
      return false;
    }
    if (a == "--rate") F.nSamplesPerSec = static_cast<uint32_t>(v);
    if (a == "--channels") F.nChannels = static_cast<uint16_t>(v);
    if (a == "--bits") F.wBitsPerSample = static_cast<uint16_t>(v);
    Args.erase(Args.begin() + static_cast<long>(i), Args.begin() + static_cast<long>(i) + 2);
  }
  // Both fields are derived even when no option was given, so they follow the other three. Bits
  // round up to whole bytes: 12 bits give (12 + 7) / 8 = 2. Two channels of 16 bits at 44100 give
  // a block of 4 and 4 * 44100 = 176400 bytes per second.
  F.nBlockAlign = static_cast<uint16_t>(F.nChannels * ((F.wBitsPerSample + 7) / 8));
  F.nAvgBytesPerSec = F.nBlockAlign * F.nSamplesPerSec;
  return true;
}

int WavCmd(const std::vector<std::string_view>& Arguments) {
  std::vector<std::string_view> args = Arguments;
  if (args.empty()) return UsageError("wav takes info FILE or from-pcm PCM WAV");
  const std::string_view job = args[0];
  if (job == "info") {
    std::vector<std::string> names;
    if (args.size() != 2) return UsageError("wav info takes one FILE");
    if (!Names("wav", args, 1, names)) return kExitFailed;
    return WavInfo(names[0]);
  }
  if (job != "from-pcm") return UsageError("unknown wav job '" + std::string(job) + "'");
  wu::tWAVEFORMATEX f = wu::DefaultWaveFormat();
  // Takes the options out of args before the count below, which expects just the job word, PCM and
  // WAV. Options not given keep their values from DefaultWaveFormat.
  if (!FormatOptions(args, f)) return UsageError("wav from-pcm: --rate, --channels, --bits take a positive number");
  if (args.size() != 3) return UsageError("wav from-pcm takes PCM and WAV");
  std::vector<std::string> names;
  if (!Names("wav", args, 1, names)) return kExitFailed;
  try {
    rtl::TFileStream pcm(names[0], rtl::fmOpenRead | rtl::fmShareDenyWrite);
    // The WAV is built in memory and written only once the conversion is done, so an exception
    // while converting leaves the target file unwritten.
    rtl::TMemoryStream wav;
    wu::Pcm2WavEx(&pcm, &wav, &f);
    if (!win::WriteWholeFileA(names[1].c_str(), wav.Memory(), static_cast<size_t>(wav.Size()))) {
      return CommandFailed("wav", "cannot write " + names[1] + ": " +
                                      win::SysErrorMessage(win::GetLastError()));
    }
  } catch (const std::exception& e) {
    return CommandFailed("wav", e.what());
  }
  return kExitOk;
}

int ExeResources(const std::string& File) {
  // Loading as a data file maps the executable without running its code. The module stays loaded
  // until the listing is finished.
  const win::HMODULE m = win::LoadLibraryExA(File.c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE);
  if (m == 0) return CommandFailed("exe", File + ": " + win::SysErrorMessage(win::GetLastError()));
  for (const auto& r : win::ListResources(m)) {
    std::cout << r.Type << "\t" << r.Name << "\t" << r.Language << "\t" << r.Size << "\n";
  }
  win::FreeLibrary(m);
  return Finish(kExitOk);
}

int ExeVersion(const std::string& File) {
  const win::DWORD size = win::GetFileVersionInfoSizeA(File.c_str(), nullptr);
  std::vector<unsigned char> block(size);
  void* p = nullptr;
  win::UINT n = 0;
  // The tests depend on their order: each call runs only if the one before it succeeded.
  // VerQueryValueA sets p to a place inside block, so block must outlive p, and n is checked
  // before memcpy reads a whole structure.
  if (size == 0 || !win::GetFileVersionInfoA(File.c_str(), 0, size, block.data()) ||
      !win::VerQueryValueA(block.data(), "\\", &p, &n) || n < sizeof(win::VS_FIXEDFILEINFO)) {
    return CommandFailed("exe", File + ": no version information");
  }
  win::VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, p, sizeof fixed);
  if (fixed.dwSignature != win::VS_FFI_SIGNATURE) return CommandFailed("exe", File + ": no version information");
  namespace kf = zuv::kelfunction;
  std::cout << "file version\t"
            << kf::FileVersionText(kf::FileVersionFromFixed(fixed.dwFileVersionMS, fixed.dwFileVersionLS), 4)
            << "\nproduct version\t"
            << kf::FileVersionText(kf::FileVersionFromFixed(fixed.dwProductVersionMS, fixed.dwProductVersionLS), 4)
            << "\n";
  // The texts of each language and code page the translation list names.
  if (win::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &n)) {
    const auto* t = static_cast<const unsigned char*>(p);
    // Each entry is two little-endian 16-bit words, language then code page, and names a table in
    // hexadecimal: bytes 09 04 e4 04 give "040904e4", 8 digits plus the terminator in table. An
    // incomplete entry at the end is left out.
    for (win::UINT i = 0; i + 4 <= n; i += 4) {
      char table[9];
      std::snprintf(table, sizeof table, "%04x%04x", t[i] | (t[i + 1] << 8), t[i + 2] | (t[i + 3] << 8));
      for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "ProductName",
                              "ProductVersion", "LegalCopyright", "OriginalFilename"}) {
        void* text = nullptr;
        win::UINT len = 0;
        const std::string path = std::string("\\StringFileInfo\\") + table + "\\" + key;
        // A text the table does not have is skipped and is no failure.
        if (win::VerQueryValueA(block.data(), path.c_str(), &text, &len)) {
          std::cout << key << "\t" << static_cast<const char*>(text) << "\n";
        }
      }
    }
  }
  return Finish(kExitOk);
}

int ExeCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("exe takes resources, version, replace-icon or remove-version");
  const std::string_view job = Args[0];
  std::vector<std::string> names;
  // The count includes the job word. An unknown job also gets 2 here, so it is rejected before the
  // count is compared.
  const size_t want = job == "replace-icon" ? 3 : 2;
  if (job != "resources" && job != "version" && job != "replace-icon" && job != "remove-version") {
    return UsageError("unknown exe job '" + std::string(job) + "'");
  }
  if (Args.size() != want) return UsageError("exe " + std::string(job) + ": wrong number of files");
  if (!Names("exe", Args, 1, names)) return kExitFailed;
  if (job == "resources") return ExeResources(names[0]);
  if (job == "version") return ExeVersion(names[0]);
  try {
    if (job == "remove-version") {
      return zuv::kelfunction::RemoveVersionInfo(names[0])
                 ? kExitOk
                 : CommandFailed("exe", names[0] + ": the resources could not be removed");
    }
    // An executable as the source when its first bytes say so, else an icon file.
    char head[2] = {};
    {
      // The inner block closes this stream before the replace functions get the file's name. A
      // file shorter than two bytes leaves zeros in head and is taken as an icon file.
      rtl::TFileStream source(names[1], rtl::fmOpenRead | rtl::fmShareDenyNone);
      source.Read(head, 2);
    }
    const bool from_exe = head[0] == 'M' && head[1] == 'Z';
    const bool done = from_exe ? zuv::IconUtils::ReplaceExeIconFromExe(names[0], names[1])
                               : zuv::IconUtils::ReplaceExeIconFromIco(names[0], names[1]);
    return done ? kExitOk : CommandFailed("exe", names[0] + ": the icon was not replaced");
  } catch (const std::exception& e) {
    return CommandFailed("exe", e.what());
  }
}

}  // namespace

ZUV_COMMAND("wav", "wav info FILE | from-pcm PCM WAV [--rate R --channels C --bits B]   WAV format and time, PCM to WAV", WavCmd);
ZUV_COMMAND("exe", "exe resources|version|remove-version EXE, exe replace-icon EXE ICO|EXE   executable resources", ExeCmd);
