#include "zuvedazaro/files/images.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "zuvedazaro/platform/win/files/files.h"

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

// The signature table over the first eight bytes (zero beyond the end).
TFileType TypeOf(const std::array<unsigned char, 8>& B) {
  if (B[0] == 0x42 && B[1] == 0x4D) return ftBmp;
  if (B[0] == 0xFF && B[1] == 0xD8) return ftJpg;
  if (B[0] == 0 && B[1] == 0 && B[3] == 0) {
    if (B[2] == 1) return ftIco;
    if (B[2] == 2) return ftCur;
  }
  if (std::memcmp(B.data(), kPngSignature.data(), kPngSignature.size()) == 0) return ftPNG;
  if (IsGif(B.data()) || IsGif(B.data() + 4)) return ftGIF;
  return ftUnknow;
}

// The segment walk over a source of Size bytes that Read(Position, Bytes) reads from, padding
// with zeros beyond the end; the reads come in the order the stream form makes them.
template <class ReadFn>
bool WalkJpeg(int64_t Size, ReadFn&& Read, uint16_t& Width, uint16_t& Height) {
  const auto first = Read.template operator()<2>(0);
  if (Size < 2) return false;
  const auto last = Read.template operator()<2>(Size - 2);
  if (first[0] != 0xFF || first[1] != 0xD8 || last[0] != 0xFF || last[1] != 0xD9) return false;
  // Each step moves at least 2 bytes on (a segment length counts its own 2 bytes), so the walk
  // ends.
  int64_t pos = 2;
  while (pos < Size) {
    const auto seg = Read.template operator()<4>(pos);
    pos += 4;
    if (seg[0] == 0xFF && seg[1] == 0xC0) {
      const auto header = Read.template operator()<5>(pos);
      // A header cut off by the end of the stream has no size to give.
      if (pos + 5 > Size) return false;
      Height = static_cast<uint16_t>(header[1] << 8 | header[2]);
      Width = static_cast<uint16_t>(header[3] << 8 | header[4]);
      return true;
    }
    pos += (seg[2] << 8 | seg[3]) - 2;
  }
  return false;
}

// How much of a file is read at once: the head of a JPEG file up to its frame header usually
// fits, so the walk costs one read.
constexpr size_t kWindow = 64 * 1024;

// Bytes of an open file through a window read in one piece from the start. The walk reads
// forward, so the window moves on only when a read lies past it with a full window of the file
// left; other reads outside it (the last two bytes, a segment near the end) read just their
// few bytes. A failed read gives no bytes, as a stream's short read does.
class FileWindow {
 public:
  explicit FileWindow(win::ReadOnlyFile& File) : file_(File) {}
  template <size_t N>
  std::array<unsigned char, N> operator()(int64_t Position) {
    std::array<unsigned char, N> bytes{};
    if (Position < 0 || Position >= file_.Size()) return bytes;
    const int64_t n = static_cast<int64_t>(N);
    if (Position < start_ || Position + n > start_ + Length()) {
      const int64_t window = static_cast<int64_t>(kWindow);
      const bool moves =
          data_.empty() || (Position > start_ && Position + window <= file_.Size());
      if (!moves) {
        file_.ReadAt(Position, bytes.data(), N);
        return bytes;
      }
      start_ = Position;
      data_.resize(static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(kWindow), file_.Size() - Position)));
      const int64_t got = file_.ReadAt(start_, data_.data(), data_.size());
      data_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    const int64_t from = Position - start_;
    const int64_t take = std::min(n, Length() - from);
    if (take > 0) std::memcpy(bytes.data(), data_.data() + from, static_cast<size_t>(take));
    return bytes;
  }

 private:
  int64_t Length() const { return static_cast<int64_t>(data_.size()); }
  win::ReadOnlyFile& file_;
  std::vector<unsigned char> data_;
  int64_t start_ = 0;
};

}  // namespace

TFileType ImageType(rtl::TStream* Stream) {
  const int64_t start = Stream->Position();
  const auto b = ReadPadded<8>(Stream);
  Stream->SetPosition(start);
  return TypeOf(b);
}

TFileType ImageType(const AnsiString& FileName) {
  win::ReadOnlyFile file;
  if (!file.Open(FileName)) {
    // The stream's own open raises the error it raises for this name.
    rtl::TFileStream stream(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
    return ImageType(&stream);
  }
  std::array<unsigned char, 8> head{};  // a failed or short read leaves zeros, as for a stream
  file.ReadAt(0, head.data(), head.size());
  return TypeOf(head);
}

bool GetJPEGSize(rtl::TStream* Stream, uint16_t& Width, uint16_t& Height) {
  const int64_t size = Stream->Size();
  auto read = [Stream]<size_t N>(int64_t Position) {
    Stream->SetPosition(Position);
    return ReadPadded<N>(Stream);
  };
  return WalkJpeg(size, read, Width, Height);
}

bool GetJPEGSize(const AnsiString& FileName, uint16_t& Width, uint16_t& Height) {
  win::ReadOnlyFile file;
  if (!file.Open(FileName)) {
    rtl::TFileStream stream(FileName, rtl::fmOpenRead);
    return GetJPEGSize(&stream, Width, Height);
  }
  FileWindow window(file);
  return WalkJpeg(file.Size(), window, Width, Height);
}

}  // namespace zuv::kelfunction
