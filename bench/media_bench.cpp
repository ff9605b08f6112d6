// WAV jobs beside their baselines in the same run: ReadWaveTime of a 1 GiB sparse WAV file
// against ReadWaveTime of a 1 KiB one (the walk reads headers only, so the ratio stays near 1);
// Pcm2Wav of 256 MiB into a memory stream against a plain CopyFrom of the same PCM (the header
// is all Pcm2Wav adds); ReplaceExeIconFromIco on a 50 MiB executable (a small program with
// 50 MiB of overlay) against copying the file with read and write. Each reports lib_ms,
// base_ms and their ratio (library / baseline).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/paired.h"
#include "zuvedazaro/media/exeicons.h"
#include "zuvedazaro/media/wav.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder mapped as drive B: for the life of the program.
class BenchDrive {
 public:
  BenchDrive() {
    std::string tmpl = (fs::temp_directory_path() / "zuv-media-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder_ = tmpl;
    if (!zuv::win::SetDriveMap("B=" + folder_.string())) std::abort();
  }
  ~BenchDrive() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path Host(const std::string& Name) const { return folder_ / Name; }

 private:
  fs::path folder_;
};

const BenchDrive& Drive() {
  static const BenchDrive drive;
  return drive;
}

// A WAV file of Size bytes: a header, then zeros (sparse on the host).
void MakeWav(const std::string& Name, uintmax_t Size) {
  zuv::rtl::TStringStream pcm;
  zuv::rtl::TStringStream wav;
  zuv::WavUtils::Pcm2Wav(&pcm, &wav);
  std::ofstream(Drive().Host(Name), std::ios::binary) << wav.DataString();
  fs::resize_file(Drive().Host(Name), Size);
}

void BM_ReadWaveTimeSparseGiB(benchmark::State& State) {
  MakeWav("big.wav", uintmax_t{1} << 30);
  MakeWav("small.wav", 1024);
  zuv::bench::Compare(
      State, [] { return zuv::WavUtils::ReadWaveTime("B:\\big.wav"); },
      [] { return zuv::WavUtils::ReadWaveTime("B:\\small.wav"); });
}
BENCHMARK(BM_ReadWaveTimeSparseGiB)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Pcm2Wav256MiB(benchmark::State& State) {
  zuv::rtl::TMemoryStream pcm;
  pcm.SetSize(int64_t{256} << 20);
  zuv::rtl::TMemoryStream out;
  out.SetSize((int64_t{256} << 20) + 64);  // both sides write into memory already there
  zuv::bench::Compare(
      State,
      [&] {
        out.SetPosition(0);
        zuv::WavUtils::Pcm2Wav(&pcm, &out);
      },
      [&] {
        out.SetPosition(0);
        out.CopyFrom(&pcm, 0);
      });
}
BENCHMARK(BM_Pcm2Wav256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

std::string ReadFixture(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies a host file with read and write, as cp does.
void CopyHost(const fs::path& From, const fs::path& To) {
  const int in = ::open(From.c_str(), O_RDONLY);
  const int out = ::open(To.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string buf(1 << 20, '\0');
  for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
    if (::write(out, buf.data(), static_cast<size_t>(n)) != n) std::abort();
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
}

void BM_ReplaceExeIcon50MiB(benchmark::State& State) {
  std::string exe = ReadFixture(std::string(ZUV_FIXTURES_DIR) + "/pe/app64.exe");
  exe.append(size_t{50} << 20, '\x5A');
  std::ofstream(Drive().Host("big.exe"), std::ios::binary) << exe;
  std::ofstream(Drive().Host("three.ico"), std::ios::binary)
      << ReadFixture(std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico");
  zuv::bench::Compare(
      State,
      [] {
        if (!zuv::IconUtils::ReplaceExeIconFromIco("B:\\big.exe", "B:\\three.ico")) std::abort();
      },
      [] { CopyHost(Drive().Host("big.exe"), Drive().Host("copy.exe")); });
}
BENCHMARK(BM_ReplaceExeIcon50MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
