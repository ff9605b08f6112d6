// TStreamAdapter: a platform stream presented where a COM stream is expected (the GDI+
// stand-in reads and writes images through it). Reads and writes start at the stream's current
// position and move it. With soReference the adapter never frees the stream; with soOwned it
// frees it when the adapter goes.
#pragma once

#include <cstdint>
#include <string>

#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::rtl {

enum TStreamOwnership : uint8_t { soReference, soOwned };

class TStreamAdapter {
 public:
  explicit TStreamAdapter(TStream* Stream, TStreamOwnership Ownership = soReference) noexcept
      : stream_(Stream), ownership_(Ownership) {}
  TStreamAdapter(const TStreamAdapter&) = delete;
  TStreamAdapter& operator=(const TStreamAdapter&) = delete;
  ~TStreamAdapter();

  TStream* Stream() const noexcept { return stream_; }
  TStreamOwnership StreamOwnership() const noexcept { return ownership_; }
  // Up to Count bytes from the current position; how many were read (fewer at the end).
  int64_t Read(void* Buffer, int64_t Count);
  // Count bytes at the current position; how many were written.
  int64_t Write(const void* Buffer, int64_t Count);
  // Everything from the current position to the end, read in pieces until the stream gives
  // no more (a stream that answers short reads ends the copy where it stops).
  std::string ReadRest();

 private:
  TStream* stream_;
  TStreamOwnership ownership_;
};

}  // namespace zuv::rtl
