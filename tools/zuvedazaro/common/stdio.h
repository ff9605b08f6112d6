// The program's standard streams, checked. Every write to standard output and every read of
// standard input goes through buffers that keep the system's reason of a failure, so a closed
// or full output or a closed input is reported (one line, exit 1) instead of passing for
// success or for an empty input.
#pragma once

#include <string>

#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::cli {

// Call first in main: a closed descriptor 0, 1 or 2 is taken by the null device (/dev/null,
// NUL on Windows, where the streams are also put in binary mode) opened the wrong way round (so using it fails with "Bad file descriptor" and no file opened later takes its
// number), and std::cin and std::cout are put on the checked buffers.
void InitStandardStreams();

// Reads the rest of standard input into Data. False, with Error "cannot read standard input:
// REASON", when a read failed.
bool ReadStandardInput(std::string& Data, std::string& Error);

// Flushes standard output. False when this or an earlier write failed, with Error "cannot
// write standard output: REASON" unless that was handed out before (then it is empty: the
// failure has been reported already).
bool FlushStandardOutput(std::string& Error);

// Why writing standard output failed ("cannot write standard output: REASON"); empty when it
// has not.
std::string StandardOutputError();

// Standard output as a write-only stream for the library's stream functions: a write that does
// not go through returns 0 (and the stream functions raise their write error).
class TStandardOutputStream : public rtl::TStream {
 public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Only the current end: nothing can be sought on a pipe.
  int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override;

 private:
  int64_t written_ = 0;
};

}  // namespace zuv::cli
