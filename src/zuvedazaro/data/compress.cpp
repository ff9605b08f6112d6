#include "zuvedazaro/data/compress.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {

using rtl::TStream;

namespace {

constexpr int32_t kMaxSize = std::numeric_limits<int32_t>::max();
constexpr uInt kChunk = 256 * 1024;

[[noreturn]] void RaiseOutOfMemory() { throw rtl::EOutOfMemory("Out of memory"); }

std::string ZMessage(const z_stream& z, int Code) {
  return z.msg != nullptr ? std::string(z.msg) : std::string(zError(Code));
}

// Frees the zlib state on every path.
struct Deflater {
  z_stream z{};
  bool live = false;
  ~Deflater() {
    if (live) deflateEnd(&z);
  }
};
struct Inflater {
  z_stream z{};
  bool live = false;
  ~Inflater() {
    if (live) inflateEnd(&z);
  }
};

// Resizes Buf, turning allocation failure into the platform's error.
void Resize(std::vector<unsigned char>& Buf, std::size_t Size) {
  try {
    Buf.resize(Size);
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  } catch (const std::length_error&) {
    RaiseOutOfMemory();
  }
}

}  // namespace

void Compress(TStream* Source, TStream* Dest) {
  const int64_t size = Source->Size();
  if (size < 0 || size > kMaxSize) {
    throw rtl::EZCompressionError("Compression error: source too large for the size field");
  }
  std::vector<unsigned char> input;
  Resize(input, static_cast<std::size_t>(size));
  Source->SetPosition(0);
  Source->ReadBuffer(input.data(), static_cast<int32_t>(size));

  Deflater d;
  int rc = deflateInit(&d.z, Z_BEST_COMPRESSION);
  if (rc == Z_MEM_ERROR) RaiseOutOfMemory();
  if (rc != Z_OK) throw rtl::EZCompressionError("Compression error: " + ZMessage(d.z, rc));
  d.live = true;

  const uint32_t n = static_cast<uint32_t>(size);
  const unsigned char header[4] = {
      static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
      static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  Dest->WriteBuffer(header, 4);

  std::vector<unsigned char> out;
  Resize(out, std::min<std::size_t>(kChunk, deflateBound(&d.z, static_cast<uLong>(size))));
  d.z.next_in = input.data();
  d.z.avail_in = static_cast<uInt>(size);
  do {
    d.z.next_out = out.data();
    d.z.avail_out = static_cast<uInt>(out.size());
    rc = deflate(&d.z, Z_FINISH);
    if (rc == Z_STREAM_ERROR)
      throw rtl::EZCompressionError("Compression error: " + ZMessage(d.z, rc));
    const auto produced = static_cast<int32_t>(out.size() - d.z.avail_out);
    Dest->WriteBuffer(out.data(), produced);
  } while (rc != Z_STREAM_END);
}

void DeCompress(TStream* Source, TStream* Dest) {
  Source->SetPosition(0);
  unsigned char header[4];
  Source->ReadBuffer(header, 4);
  const auto claimed = static_cast<int32_t>(
      static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
      static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24);
  if (claimed < 0) throw rtl::EReadError(rtl::SReadError);
  const auto n = static_cast<std::size_t>(claimed);

  Inflater f;
  int rc = inflateInit(&f.z);
  if (rc == Z_MEM_ERROR) RaiseOutOfMemory();
  if (rc != Z_OK) throw rtl::EZDecompressionError("Decompression error: " + ZMessage(f.z, rc));
  f.live = true;

  // The output grows with what inflate delivers (doubling, capped at the claimed size), so a
  // header that lies about the size costs no more memory than the data really expands to.
  std::vector<unsigned char> output;
  std::vector<unsigned char> input(kChunk);
  std::size_t have = 0;
  bool inputDone = false;
  bool complete = false;  // N bytes out and the stream checked to its end (or beyond N)
  unsigned char probe[1];
  for (;;) {
    if (f.z.avail_in == 0 && !inputDone) {
      const int32_t got = Source->Read(input.data(), static_cast<int32_t>(input.size()));
      if (got <= 0) {
        inputDone = true;
      } else {
        f.z.next_in = input.data();
        f.z.avail_in = static_cast<uInt>(got);
      }
    }
    const bool full = have == n;
    if (!full && output.size() == have) {
      const std::size_t grown = std::max<std::size_t>(have * 2, kChunk);
      Resize(output, std::min(n, grown));
    }
    // Once N bytes are out, a one-byte probe lets inflate reach (and check) the trailer.
    f.z.next_out = full ? probe : output.data() + have;
    f.z.avail_out = full ? 1 : static_cast<uInt>(output.size() - have);
    const uInt before = f.z.avail_out;
    rc = inflate(&f.z, Z_NO_FLUSH);
    const std::size_t produced = before - f.z.avail_out;
    if (rc == Z_MEM_ERROR) RaiseOutOfMemory();
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR) {
      throw rtl::EZDecompressionError("Decompression error: " + ZMessage(f.z, rc));
    }
    if (full) {
      // The stream holds more than N bytes: the N bytes asked for are read, as framed.
      if (produced > 0) {
        complete = true;
        break;
      }
    } else {
      have += produced;
    }
    if (rc == Z_STREAM_END) {
      complete = have == n;
      break;
    }
    if (rc == Z_BUF_ERROR && f.z.avail_in == 0 && inputDone) break;  // the data ran out
  }
  if (!complete) throw rtl::EReadError(rtl::SReadError);
  if (n > 0) Dest->WriteBuffer(output.data(), static_cast<int32_t>(n));
}

}  // namespace zuv::kelfunction
