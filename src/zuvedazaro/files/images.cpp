#include "zuvedazaro/files/images.h"

#include <array>
#include <cstring>

namespace zuv::kelfunction {

namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47,
                                                        0x0D, 0x0A, 0x1A, 0x0A};

// Up to N bytes from the stream's position; what lies beyond the end stays 0.
template <size_t N>
std::array<unsigned char, N> ReadPadded(rtl::TStream* Stream) {
  std::array<unsigned char, N> bytes{};
  size_t got = 0;
  while (got < N) {
    const int32_t n = Stream->Read(bytes.data() + got, static_cast<int32_t>(N - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return bytes;
}

bool IsGif(const unsigned char* P) {
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  return upper(P[0]) == 'G' && upper(P[1]) == 'I' && upper(P[2]) == 'F';
}

}  // namespace

TFileType ImageType(rtl::TStream* Stream) {
  const int64_t start = Stream->Position();
  const auto b = ReadPadded<8>(Stream);
  Stream->SetPosition(start);
  if (b[0] == 0x42 && b[1] == 0x4D) return ftBmp;
  if (b[0] == 0xFF && b[1] == 0xD8) return ftJpg;
  if (b[0] == 0 && b[1] == 0 && b[3] == 0) {
    if (b[2] == 1) return ftIco;
    if (b[2] == 2) return ftCur;
  }
  if (std::memcmp(b.data(), kPngSignature.data(), kPngSignature.size()) == 0) return ftPNG;
  if (IsGif(b.data()) || IsGif(b.data() + 4)) return ftGIF;
  return ftUnknow;
}

TFileType ImageType(const AnsiString& FileName) {
  rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  return ImageType(&file);
}

bool GetJPEGSize(rtl::TStream* Stream, uint16_t& Width, uint16_t& Height) {
  const int64_t size = Stream->Size();
  Stream->SetPosition(0);
  const auto first = ReadPadded<2>(Stream);
  if (size < 2) return false;
  Stream->SetPosition(size - 2);
  const auto last = ReadPadded<2>(Stream);
  if (first[0] != 0xFF || first[1] != 0xD8 || last[0] != 0xFF || last[1] != 0xD9) return false;
  // Each step moves at least 2 bytes on (a segment length counts its own 2 bytes), so the walk
  // ends.
  int64_t pos = 2;
  while (pos < size) {
    Stream->SetPosition(pos);
    const auto seg = ReadPadded<4>(Stream);
    pos += 4;
    if (seg[0] == 0xFF && seg[1] == 0xC0) {
      Stream->SetPosition(pos);
      const auto header = ReadPadded<5>(Stream);
      // A header cut off by the end of the stream has no size to give.
      if (pos + 5 > size) return false;
      Height = static_cast<uint16_t>(header[1] << 8 | header[2]);
      Width = static_cast<uint16_t>(header[3] << 8 | header[4]);
      return true;
    }
    pos += (seg[2] << 8 | seg[3]) - 2;
  }
  return false;
}

bool GetJPEGSize(const AnsiString& FileName, uint16_t& Width, uint16_t& Height) {
  rtl::TFileStream file(FileName, rtl::fmOpenRead);
  return GetJPEGSize(&file, Width, Height);
}

}  // namespace zuv::kelfunction
