// ImageType plus GetJPEGSize of a JPEG file beside libjpeg's jpeg_read_header of the same file
// (open, read the markers up to the first scan, close), in the same run. The files are a small
// baseline JPEG and one whose frame header lies behind 60 KiB of metadata. The counters give
// lib_ms, base_ms and ratio (library / baseline) per 1,000 files read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/paired.h"
#include "zuvedazaro/files/images.h"

#ifdef ZUV_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kReads = 1000;

const fs::path& WorkDir() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "zuvbench-images-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(WorkDir(), ec);
    });
    return fs::path(tmpl);
  }();
  return dir;
}

void Segment(std::string& Out, unsigned char Code, const std::string& Data) {
  const size_t len = Data.size() + 2;
  Out += '\xFF';
  Out += static_cast<char>(Code);
  Out += static_cast<char>(len >> 8);
  Out += static_cast<char>(len & 0xFF);
  Out += Data;
}

// A well-formed baseline JPEG of 640 x 480 grey pixels: the tables libjpeg needs to accept the
// header, a one-component frame, a scan header and some entropy-coded bytes. Metadata bytes of
// APP1 come before the tables.
std::string MakeJpeg(size_t Metadata) {
  std::string j = "\xFF\xD8";
  Segment(j, 0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  if (Metadata > 0) Segment(j, 0xE1, std::string(Metadata, 'm'));
  Segment(j, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  std::string frame = "\x08";
  frame += std::string("\x01\xE0\x02\x80", 4);  // height 480, width 640
  frame += std::string("\x01\x01\x11\x00", 4);
  Segment(j, 0xC0, frame);
  // A DC table with one code and an AC table with one code (end of block).
  std::string dht = std::string("\x00", 1) + std::string("\x01") + std::string(15, '\0') + '\0';
  dht += std::string("\x10", 1) + std::string("\x01") + std::string(15, '\0') + '\0';
  Segment(j, 0xC4, dht);
  Segment(j, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
  j += std::string(2000, '\0');
  j += "\xFF\xD9";
  return j;
}

fs::path Write(const std::string& Name, const std::string& Bytes) {
  const fs::path p = WorkDir() / Name;
  std::ofstream(p, std::ios::binary) << Bytes;
  return p;
}

bool Library(const std::string& WinName) {
  if (zuv::kelfunction::ImageType(WinName) != zuv::kelfunction::ftJpg) std::abort();
  uint16_t w = 0, h = 0;
  return zuv::kelfunction::GetJPEGSize(WinName, w, h) && w == 640 && h == 480;
}

#ifdef ZUV_HAVE_LIBJPEG
bool Baseline(const fs::path& Host) {
  std::FILE* f = std::fopen(Host.c_str(), "rb");
  if (f == nullptr) std::abort();
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && cinfo.image_width == 640 &&
                  cinfo.image_height == 480;
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return ok;
}
#endif

void Run(benchmark::State& State, size_t Metadata) {
#ifdef ZUV_HAVE_LIBJPEG
  const fs::path host = Write("photo" + std::to_string(Metadata) + ".jpg", MakeJpeg(Metadata));
  const std::string win = "Z:" + host.string();
  if (!Library(win) || !Baseline(host)) {
    State.SkipWithError("the readers disagree about the test file");
    return;
  }
  zuv::bench::Compare(
      State,
      [&] {
        int ok = 0;
        for (int i = 0; i < kReads; ++i) ok += Library(win);
        return ok;
      },
      [&] {
        int ok = 0;
        for (int i = 0; i < kReads; ++i) ok += Baseline(host);
        return ok;
      });
#else
  (void)Metadata;
  State.SkipWithError("built without libjpeg (install libjpeg62-turbo-dev)");
#endif
}

void BM_JpegHeaderSmall(benchmark::State& State) { Run(State, 0); }
void BM_JpegHeaderBehindMetadata(benchmark::State& State) { Run(State, 60000); }

BENCHMARK(BM_JpegHeaderSmall)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegHeaderBehindMetadata)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
