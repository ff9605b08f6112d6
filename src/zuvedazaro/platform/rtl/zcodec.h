// The zlib format (RFC 1950) for the library's compression: zlib's own deflate and inflate,
// step by step over caller-provided buffers, and a one-call inflate (libdeflate) into a block of
// known size. Only this topic reaches the compression libraries; what goes in and out are plain
// bytes, sizes and the status codes below.
#pragma once

#include <cstddef>
#include <string>

namespace zuv::rtl {

// The outcome of one step, as zlib reports it.
enum class ZStatus {
  Ok,           // progress made; call again
  StreamEnd,    // the stream is complete (deflate: all written; inflate: end and checksum seen)
  NeedDict,     // inflate: the stream asks for a preset dictionary
  DataError,    // inflate: corrupt data (a bad checksum included)
  StreamError,  // inconsistent state or parameters
  MemError,     // out of memory
  BufError,     // no progress possible (no input left or no room)
  OtherError,
};

// One zlib stream, either a deflater or an inflater; the zlib state is freed when it goes.
// Input and output are the caller's buffers, set before each step; the sizes left say how much
// the step used.
class ZStream {
 public:
  enum Direction { Deflate, Inflate };
  ZStream() noexcept;
  ~ZStream();
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  // Starts the stream: a deflater at Level (0-9, 9 is the best compression) or an inflater
  // (Level ignored). Ok, MemError, or another error whose text is Message().
  ZStatus Start(Direction Way, int Level = 9);

  void SetInput(const void* Data, size_t Size) noexcept;
  void SetOutput(void* Data, size_t Size) noexcept;  // Size above 4 GiB - 1 is cut to that
  size_t InputLeft() const noexcept;
  size_t OutputLeft() const noexcept;

  // Deflater: deflates with Z_FINISH (all input, then the trailer). Inflater: inflates without
  // flushing. Only after Start.
  ZStatus Step();
  // The most bytes a deflater at its level makes from Size bytes in one go.
  size_t DeflateBound(size_t Size) noexcept;

  // zlib's text for the last Start or Step: its message for the stream when it has one, else
  // the text of the code returned.
  std::string Message() const;

 private:
  // The z_stream, kept in place (its size is checked against this room where it is used).
  alignas(8) unsigned char z_[128];
  int code_ = 0;  // what zlib returned last
  Direction way_ = Inflate;
  bool live_ = false;
};

// The result of ZlibInflateExact.
enum class ZExactResult {
  Success,            // exactly OutSize bytes, the stream ended and checked out
  BadData,            // not a valid zlib stream, or cut short
  ShortOutput,        // the stream held fewer than OutSize bytes
  InsufficientSpace,  // the stream holds more than OutSize bytes
  OutOfMemory,        // no decompressor could be made
};

// Inflates the zlib stream at In (InSize bytes, maybe followed by other bytes) into exactly
// OutSize bytes at Out, in one call. InUsed gets the length of the stream on Success. Each
// thread keeps its own decompressor for later calls (freed when the thread ends).
ZExactResult ZlibInflateExact(const void* In, size_t InSize, void* Out, size_t OutSize,
                              size_t& InUsed);

}  // namespace zuv::rtl
