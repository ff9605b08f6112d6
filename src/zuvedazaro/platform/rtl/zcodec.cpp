/*
 * Wraps zlib streams for stepwise deflating and inflating, and libdeflate for inflating into a
 * block of known size in one call. A ZStream goes through Start, then SetInput and SetOutput, then
 * Step until StreamEnd, with the z_stream built inside the object's own buffer. ZlibInflateExact
 * shares no state with it and takes its decompressor from a per-thread owner.
 */
#include "zuvedazaro/platform/rtl/zcodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "zuvedazaro/platform/rtl/threadslot.h"

namespace zuv::rtl {
namespace {

ZStatus FromZlib(int Code) noexcept {
  switch (Code) {
    case Z_OK:
      return ZStatus::Ok;
    case Z_STREAM_END:
      return ZStatus::StreamEnd;
    case Z_NEED_DICT:
      return ZStatus::NeedDict;
    case Z_DATA_ERROR:
      return ZStatus::DataError;
    case Z_STREAM_ERROR:
      return ZStatus::StreamError;
    case Z_MEM_ERROR:
      return ZStatus::MemError;
    case Z_BUF_ERROR:
      return ZStatus::BufError;
    default:
      return ZStatus::OtherError;
  }
}

// One libdeflate decompressor per thread, kept for the thread's later calls.
struct DecompressorOwner {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~DecompressorOwner() {
    if (d != nullptr) libdeflate_free_decompressor(d);
  }
};

}  // namespace

#define ZUV_Z (std::launder(reinterpret_cast<z_stream*>(z_)))
#define ZUV_CZ (std::launder(reinterpret_cast<const z_stream*>(z_)))

ZStream::ZStream() noexcept {
  static_assert(sizeof(z_stream) <= sizeof(z_), "ZStream::z_ is too small for z_stream");
  static_assert(alignof(z_stream) <= 8, "ZStream::z_ is not aligned enough for z_stream");
  // Zeroing leaves zalloc, zfree and opaque null, which makes zlib's init calls use its default
  // allocator.
  new (z_) z_stream{};
}

ZStream::~ZStream() {
  // live_ is set only by a Start that succeeded, so a stream that was not started, or failed to
  // start, has nothing to end.
  if (live_) {
    if (way_ == Deflate) {
      deflateEnd(ZUV_Z);
    } else {
      inflateEnd(ZUV_Z);
    }
  }
}

ZStatus ZStream::Start(Direction Way, int Level) {
  way_ = Way;
  code_ = Way == Deflate ? deflateInit(ZUV_Z, Level) : inflateInit(ZUV_Z);
  live_ = code_ == Z_OK;
  return FromZlib(code_);
}

void ZStream::SetInput(const void* Data, size_t Size) noexcept {
  ZUV_Z->next_in = static_cast<Bytef*>(const_cast<void*>(Data));
  // avail_in is a uInt: a Size of 5 GiB becomes 4294967295, and InputLeft counts down from that.
  ZUV_Z->avail_in = static_cast<uInt>(std::min<size_t>(Size, std::numeric_limits<uInt>::max()));
}

void ZStream::SetOutput(void* Data, size_t Size) noexcept {
  ZUV_Z->next_out = static_cast<Bytef*>(Data);
  ZUV_Z->avail_out = static_cast<uInt>(std::min<size_t>(Size, std::numeric_limits<uInt>::max()));
}

size_t ZStream::InputLeft() const noexcept { return ZUV_CZ->avail_in; }
size_t ZStream::OutputLeft() const noexcept { return ZUV_CZ->avail_out; }

ZStatus ZStream::Step() {
  // With Z_FINISH the deflater must have all its input before the first Step; Ok then means that
  // the output filled up, so give more room and step again.
  code_ = way_ == Deflate ? deflate(ZUV_Z, Z_FINISH) : inflate(ZUV_Z, Z_NO_FLUSH);
  return FromZlib(code_);
}

size_t ZStream::DeflateBound(size_t Size) noexcept {
  return deflateBound(ZUV_Z, static_cast<uLong>(Size));
}

std::string ZStream::Message() const {
  return ZUV_CZ->msg != nullptr ? std::string(ZUV_CZ->msg) : std::string(zError(code_));
}

#undef ZUV_Z
#undef ZUV_CZ

ZExactResult ZlibInflateExact(const void* In, size_t InSize, void* Out, size_t OutSize,
                              size_t& InUsed) {
  // Never destroyed itself: threads may still inflate while the process exits.
  static ThreadOwned<DecompressorOwner>& owners = *new ThreadOwned<DecompressorOwner>;
  libdeflate_decompressor* d = owners.Get().d;
  if (d == nullptr) return ZExactResult::OutOfMemory;
  InUsed = 0;
  // Passing null for the output count makes libdeflate demand exactly OutSize bytes and report a
  // shorter stream as LIBDEFLATE_SHORT_OUTPUT.
  switch (libdeflate_zlib_decompress_ex(d, In, InSize, Out, OutSize, &InUsed, nullptr)) {
    case LIBDEFLATE_SUCCESS:
      return ZExactResult::Success;
    case LIBDEFLATE_SHORT_OUTPUT:
      return ZExactResult::ShortOutput;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return ZExactResult::InsufficientSpace;
    default:
      return ZExactResult::BadData;
  }
}

}  // namespace zuv::rtl
