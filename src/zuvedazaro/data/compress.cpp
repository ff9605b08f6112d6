#include "zuvedazaro/data/compress.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/zcodec.h"

namespace zuv::kelfunction {

using rtl::TStream;
using rtl::ZStatus;
using rtl::ZStream;

namespace {

constexpr int32_t kMaxSize = std::numeric_limits<int32_t>::max();
constexpr std::size_t kChunk = 256 * 1024;
// Deflate cannot expand data more than 1032 times (a 258-byte match per bit, at best).
constexpr int64_t kMaxRatio = 1032;
// The first output block assumes this ratio; it grows by doubling when the data expands more.
constexpr int64_t kFirstGuessRatio = 8;

[[noreturn]] void RaiseOutOfMemory() { throw rtl::EOutOfMemory("Out of memory"); }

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

// Where inflated bytes go, piece by piece.
class Sink {
 public:
  virtual ~Sink() = default;
  // Room for the next bytes once Have of the N bytes are out (Have < N): at least one byte,
  // at most N - Have.
  virtual unsigned char* Room(std::size_t Have, std::size_t& Size) = 0;
  // Count bytes were written at the last Room.
  virtual void Took(std::size_t Count) { (void)Count; }
};

// A block of exactly N bytes that the caller provides.
class FixedSink : public Sink {
 public:
  FixedSink(unsigned char* Data, std::size_t N) : data_(Data), n_(N) {}
  unsigned char* Room(std::size_t Have, std::size_t& Size) override {
    Size = n_ - Have;
    return data_ + Have;
  }

 private:
  unsigned char* data_;
  std::size_t n_;
};

// A block of our own that grows with the data (from a guess on the compressed size, doubling,
// capped at N), so a header that lies about the size costs no more memory than the data really
// expands to.
class GrowingSink : public Sink {
 public:
  GrowingSink(std::size_t N, int64_t Packed) : n_(N), packed_(Packed) {}
  unsigned char* Room(std::size_t Have, std::size_t& Size) override {
    if (block_.size() == Have) {
      const std::size_t guess =
          Have == 0 ? static_cast<std::size_t>(packed_ * kFirstGuessRatio) : Have * 2;
      block_.Grow(std::min(n_, std::max<std::size_t>(guess, kChunk)), Have);
    }
    Size = block_.size() - Have;
    return block_.data() + Have;
  }
  const unsigned char* data() { return block_.data(); }

 private:
  Block block_;
  std::size_t n_;
  int64_t packed_;
};

// Hands every piece to a stream as soon as it is inflated.
class StreamSink : public Sink {
 public:
  StreamSink(TStream* Dest, std::size_t N) : dest_(Dest), n_(N) {
    Resize(buf_, std::min<std::size_t>(N, kChunk));
  }
  unsigned char* Room(std::size_t Have, std::size_t& Size) override {
    Size = std::min(buf_.size(), n_ - Have);
    return buf_.data();
  }
  void Took(std::size_t Count) override {
    if (Count > 0) dest_->WriteBuffer(buf_.data(), static_cast<int32_t>(Count));
  }

 private:
  TStream* dest_;
  std::size_t n_;
  std::vector<unsigned char> buf_;
};

// Inflates N bytes into Out. True when they all came and the zlib stream checked out (its end
// reached with a good checksum, or more data than N in it); false when the data ran out first.
// Corrupt data raises EZDecompressionError.
bool InflateAll(ZStream& F, TStream* Source, std::size_t N, Sink& Out) {
  std::vector<unsigned char> input(kChunk);
  std::size_t have = 0;
  bool inputDone = false;
  unsigned char probe[1];
  for (;;) {
    if (F.InputLeft() == 0 && !inputDone) {
      const int32_t got = Source->Read(input.data(), static_cast<int32_t>(input.size()));
      if (got <= 0) {
        inputDone = true;
      } else {
        F.SetInput(input.data(), static_cast<std::size_t>(got));
      }
    }
    const bool full = have == N;
    std::size_t room = 1;
    unsigned char* at = full ? probe : Out.Room(have, room);
    // Once N bytes are out, a one-byte probe lets inflate reach (and check) the trailer.
    F.SetOutput(at, room);
    const std::size_t before = F.OutputLeft();
    const ZStatus rc = F.Step();
    const std::size_t produced = before - F.OutputLeft();
    if (rc == ZStatus::MemError) RaiseOutOfMemory();
    if (rc == ZStatus::NeedDict || rc == ZStatus::DataError || rc == ZStatus::StreamError) {
      throw rtl::EZDecompressionError("Decompression error: " + F.Message());
    }
    if (full) {
      // The stream holds more than N bytes: the N bytes asked for are read, as framed.
      if (produced > 0) return true;
    } else {
      have += produced;
      Out.Took(produced);
    }
    if (rc == ZStatus::StreamEnd) return have == N;
    if (rc == ZStatus::BufError && F.InputLeft() == 0 && inputDone) return false;  // ran out
  }
}

// The size N in front of the zlib stream, read from position 0 of Source (which is then at the
// zlib stream), checked against what the rest of Source can possibly expand to.
struct Framing {
  std::size_t N;
  int64_t Packed;  // bytes after the size field
};

Framing ReadFraming(TStream* Source) {
  Source->SetPosition(0);
  unsigned char header[4];
  Source->ReadBuffer(header, 4);
  const auto claimed = static_cast<int32_t>(
      static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
      static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24);
  if (claimed < 0) throw rtl::EReadError(rtl::SReadError);
  const int64_t packed = std::max<int64_t>(0, Source->Size() - Source->Position());
  // A claimed size beyond what the remaining bytes can possibly expand to fails at once.
  if (int64_t{claimed} > (packed + 1) * kMaxRatio) throw rtl::EReadError(rtl::SReadError);
  return {static_cast<std::size_t>(claimed), packed};
}

void StartInflater(ZStream& F) {
  const ZStatus rc = F.Start(ZStream::Inflate);
  if (rc == ZStatus::MemError) RaiseOutOfMemory();
  if (rc != ZStatus::Ok) throw rtl::EZDecompressionError("Decompression error: " + F.Message());
}

// Whether a memory destination appended at its end may take the N bytes directly: only when
// the compressed data plausibly expands to them, so a lying header cannot make it reserve much.
bool InflateInPlace(TStream* Dest, const Framing& F) {
  auto* memory = dynamic_cast<rtl::TMemoryStream*>(Dest);
  return memory != nullptr && F.N > 0 && memory->Position() == memory->Size() &&
         static_cast<int64_t>(F.N) <= std::max<int64_t>(kChunk, F.Packed * kFirstGuessRatio);
}

// DeCompress through zlib alone: the answer for every stream libdeflate does not inflate to
// exactly N bytes (a shorter one, a longer one, a truncated or corrupt one).
void DeCompressWithZlib(TStream* Source, TStream* Dest, const Framing& Frame) {
  Source->SetPosition(4);
  ZStream f;
  StartInflater(f);
  if (InflateInPlace(Dest, Frame)) {
    auto* memory = static_cast<rtl::TMemoryStream*>(Dest);
    const int64_t old = memory->Size();
    memory->SetSize(old + static_cast<int64_t>(Frame.N));
    bool complete = false;
    try {
      FixedSink target(static_cast<unsigned char*>(memory->Memory()) + old, Frame.N);
      complete = InflateAll(f, Source, Frame.N, target);
    } catch (...) {
      memory->SetSize(old);
      throw;
    }
    if (!complete) {
      memory->SetSize(old);
      throw rtl::EReadError(rtl::SReadError);
    }
    memory->SetPosition(old + static_cast<int64_t>(Frame.N));
    return;
  }
  GrowingSink target(Frame.N, Frame.Packed);
  if (!InflateAll(f, Source, Frame.N, target)) throw rtl::EReadError(rtl::SReadError);
  if (Frame.N > 0) Dest->WriteBuffer(target.data(), static_cast<int32_t>(Frame.N));
}

// The compressed bytes after the size field: the memory of a memory stream itself, otherwise
// read into Copy.
std::pair<const unsigned char*, std::size_t> PackedBytes(TStream* Source, const Framing& Frame,
                                                         std::vector<unsigned char>& Copy) {
  if (auto* memory = dynamic_cast<rtl::TCustomMemoryStream*>(Source)) {
    return {static_cast<const unsigned char*>(memory->Memory()) + 4,
            static_cast<std::size_t>(Frame.Packed)};
  }
  Resize(Copy, static_cast<std::size_t>(Frame.Packed));
  std::size_t got = 0;
  while (got < Copy.size()) {
    const auto want = static_cast<int32_t>(
        std::min<std::size_t>(Copy.size() - got, std::numeric_limits<int32_t>::max()));
    const int32_t n = Source->Read(Copy.data() + got, want);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {Copy.data(), got};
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

  ZStream d;
  ZStatus rc = d.Start(ZStream::Deflate, 9);
  if (rc == ZStatus::MemError) RaiseOutOfMemory();
  if (rc != ZStatus::Ok) throw rtl::EZCompressionError("Compression error: " + d.Message());

  const uint32_t n = static_cast<uint32_t>(size);
  const unsigned char header[4] = {
      static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
      static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  Dest->WriteBuffer(header, 4);

  std::vector<unsigned char> out;
  Resize(out, std::min<std::size_t>(kChunk, d.DeflateBound(static_cast<std::size_t>(size))));
  d.SetInput(input.data(), static_cast<std::size_t>(size));
  do {
    d.SetOutput(out.data(), out.size());
    rc = d.Step();
    if (rc == ZStatus::StreamError)
      throw rtl::EZCompressionError("Compression error: " + d.Message());
    const auto produced = static_cast<int32_t>(out.size() - d.OutputLeft());
    Dest->WriteBuffer(out.data(), produced);
  } while (rc != ZStatus::StreamEnd);
}

void DeCompress(TStream* Source, TStream* Dest) {
  const Framing frame = ReadFraming(Source);
  std::vector<unsigned char> copy;
  const auto [packed, packedSize] = PackedBytes(Source, frame, copy);

  // The whole stream in one call into a block of exactly N bytes: the memory stream itself
  // when it may take them, else an uninitialised block (its pages are only touched as they
  // are filled).
  const bool inPlace = InflateInPlace(Dest, frame);
  auto* memory = static_cast<rtl::TMemoryStream*>(Dest);
  const int64_t old = inPlace ? memory->Size() : 0;
  std::unique_ptr<unsigned char[]> own;
  unsigned char* out = nullptr;
  unsigned char none[1];
  if (frame.N == 0) {
    out = none;
  } else if (inPlace) {
    memory->SetSize(old + static_cast<int64_t>(frame.N));
    out = static_cast<unsigned char*>(memory->Memory()) + old;
  } else {
    own.reset(new (std::nothrow) unsigned char[frame.N]);
    if (own == nullptr) RaiseOutOfMemory();
    out = own.get();
  }
  std::size_t used = 0;
  const rtl::ZExactResult rc = rtl::ZlibInflateExact(packed, packedSize, out, frame.N, used);
  if (rc == rtl::ZExactResult::OutOfMemory) {
    if (inPlace) memory->SetSize(old);
    RaiseOutOfMemory();
  }
  if (rc != rtl::ZExactResult::Success) {
    // zlib answers the rest the way the format asks: the first N bytes of a longer stream,
    // and the read or decompression error of a short, truncated or corrupt one.
    if (inPlace) memory->SetSize(old);
    own.reset();
    DeCompressWithZlib(Source, Dest, frame);
    return;
  }
  Source->SetPosition(4 + static_cast<int64_t>(used));
  if (inPlace) {
    memory->SetPosition(old + static_cast<int64_t>(frame.N));
  } else if (frame.N > 0) {
    Dest->WriteBuffer(out, static_cast<int32_t>(frame.N));
  }
}

void DeCompressIncremental(TStream* Source, TStream* Dest) {
  const Framing frame = ReadFraming(Source);
  ZStream f;
  StartInflater(f);
  StreamSink target(Dest, frame.N);
  if (!InflateAll(f, Source, frame.N, target)) throw rtl::EReadError(rtl::SReadError);
}

}  // namespace zuv::kelfunction
