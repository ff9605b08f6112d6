// Input and output of the file sub-commands: "-" is standard input or output. Files named as
// output are written anew through the library's atomic replacement (rtl::TFileReplaceStream):
// the old file stays whole until the new one is complete, and a link of that name is replaced,
// never followed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::cli {

// Reads all of Name (a host path, or "-"); false with Error set when it cannot (the name as
// given and the system's reason).
bool ReadAllInput(std::string_view Name, std::string& Data, std::string& Error);

// A read-only stream over the bytes of Data, which must outlive it.
class TBytesStream : public rtl::TCustomMemoryStream {
 public:
  explicit TBytesStream(const std::string& Data);
  int32_t Write(const void* Buffer, int32_t Count) override;
};

// Runs Job with a stream to Name (a file argument in host or Windows form, or "-" for standard
// output) and puts the file in place only when Job returned. False with Error set (the
// library's message with the names as the user gave them) when the file cannot be replaced, a
// write fails (the cause named: a full disk, a closed output) or Job raises; Input names the
// file Job reads, so that a stream read error and a decompression error say which it is.
bool WriteOutput(std::string_view Name, std::string_view Input,
                 const std::function<void(rtl::TStream*)>& Job, std::string& Error);

// The line for an error E that a job raised while reading Input (an argument as given, "-"
// for standard input): the library's message with its paths as the user gave them; a stream
// read error or a decompression error names Input, the bare stream read error with
// ReadReason; the bare stream write error of standard output says why it failed.
std::string Explain(const std::exception& E, std::string_view Input,
                    std::string_view ReadReason = "the data ends early or is damaged");

}  // namespace zuv::cli
