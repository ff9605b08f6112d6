#include "zuvedazaro/data/compress.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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
// Deflate cannot expand data more than 1032 times (a 258-byte match per bit, at best).
constexpr int64_t kMaxRatio = 1032;
// The first output block assumes this ratio; it grows by doubling when the data expands more.
constexpr int64_t kFirstGuessRatio = 8;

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

// An uninitialised byte block (inflate overwrites it), growing with its copy kept.
class Block {
 public:
  unsigned char* data() noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  void Grow(std::size_t NewSize, std::size_t Keep) {
    std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[NewSize]);
    if (grown == nullptr) throw rtl::EOutOfMemory("Out of memory");
    if (Keep > 0) std::memcpy(grown.get(), data_.get(), Keep);
    data_ = std::move(grown);
    size_ = NewSize;
  }

 private:
  std::unique_ptr<unsigned char[]> data_;
  std::size_t size_ = 0;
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

// Where inflated bytes go: a fixed block of N bytes, or Own, which grows with the data (from a
// guess on the compressed size, doubling, capped at N), so a header that lies about the size
// costs no more memory than the data really expands to.
struct Target {
  unsigned char* data;
  std::size_t size;
  Block* own;
};

// Inflates N bytes into Out. True when they all came and the zlib stream checked out (its end
// reached with a good checksum, or more data than N in it); false when the data ran out first.
// Corrupt data raises EZDecompressionError.
bool InflateAll(Inflater& F, TStream* Source, std::size_t N, int64_t Packed, Target& Out) {
  std::vector<unsigned char> input(kChunk);
  std::size_t have = 0;
  bool inputDone = false;
  unsigned char probe[1];
  for (;;) {
    if (F.z.avail_in == 0 && !inputDone) {
      const int32_t got = Source->Read(input.data(), static_cast<int32_t>(input.size()));
      if (got <= 0) {
        inputDone = true;
      } else {
        F.z.next_in = input.data();
        F.z.avail_in = static_cast<uInt>(got);
      }
    }
    const bool full = have == N;
    if (!full && Out.size == have) {
      const std::size_t guess =
          Out.size == 0 ? static_cast<std::size_t>(Packed * kFirstGuessRatio) : have * 2;
      Out.own->Grow(std::min(N, std::max<std::size_t>(guess, kChunk)), have);
      Out.data = Out.own->data();
      Out.size = Out.own->size();
    }
    // Once N bytes are out, a one-byte probe lets inflate reach (and check) the trailer.
    F.z.next_out = full ? probe : Out.data + have;
    F.z.avail_out = full ? 1 : static_cast<uInt>(Out.size - have);
    const uInt before = F.z.avail_out;
    const int rc = inflate(&F.z, Z_NO_FLUSH);
    const std::size_t produced = before - F.z.avail_out;
    if (rc == Z_MEM_ERROR) RaiseOutOfMemory();
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR) {
      throw rtl::EZDecompressionError("Decompression error: " + ZMessage(F.z, rc));
    }
    if (full) {
      // The stream holds more than N bytes: the N bytes asked for are read, as framed.
      if (produced > 0) return true;
    } else {
      have += produced;
    }
    if (rc == Z_STREAM_END) return have == N;
    if (rc == Z_BUF_ERROR && F.z.avail_in == 0 && inputDone) return false;  // the data ran out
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

  // A claimed size beyond what the remaining bytes can possibly expand to fails at once.
  const int64_t packed = std::max<int64_t>(0, Source->Size() - Source->Position());
  if (static_cast<int64_t>(n) > (packed + 1) * kMaxRatio) throw rtl::EReadError(rtl::SReadError);

  // Appending to a memory stream, a size the compressed data plausibly expands to is inflated
  // straight into the stream's memory, which is cut back to its old size when inflating fails;
  // otherwise into a block of our own that is written to Dest only when complete.
  auto* memory = dynamic_cast<rtl::TMemoryStream*>(Dest);
  const bool direct =
      memory != nullptr && n > 0 && memory->Position() == memory->Size() &&
      static_cast<int64_t>(n) <= std::max<int64_t>(kChunk, packed * kFirstGuessRatio);
  if (direct) {
    const int64_t old = memory->Size();
    memory->SetSize(old + static_cast<int64_t>(n));
    bool complete = false;
    try {
      Target target{static_cast<unsigned char*>(memory->Memory()) + old, n, nullptr};
      complete = InflateAll(f, Source, n, packed, target);
    } catch (...) {
      memory->SetSize(old);
      throw;
    }
    if (!complete) {
      memory->SetSize(old);
      throw rtl::EReadError(rtl::SReadError);
    }
    memory->SetPosition(old + static_cast<int64_t>(n));
    return;
  }
  Block block;
  Target target{nullptr, 0, &block};
  if (!InflateAll(f, Source, n, packed, target)) throw rtl::EReadError(rtl::SReadError);
  if (n > 0) Dest->WriteBuffer(block.data(), static_cast<int32_t>(n));
}

}  // namespace zuv::kelfunction
