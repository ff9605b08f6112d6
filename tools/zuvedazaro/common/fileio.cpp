/*
 * Moves whole inputs and outputs between the sub-commands and files or the standard streams, and
 * turns exceptions into one-line messages. Input is read into a string, which TBytesStream can
 * present to the library as a stream. WriteOutput hands a job its output stream and lets Explain
 * word whatever the job throws.
 */
#include "common/fileio.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/stdio.h"
#include "common/winpaths.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::cli {

namespace {
// The library's streams move at most 2 GiB - 1 bytes in one call.
bool FitsOneCall(const std::string& Data, std::string& Error) {
  if (Data.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return true;
  Error = "input larger than 2 GiB - 1 bytes";
  return false;
}

std::string InputName(std::string_view Input) {
  return Input == "-" ? std::string("standard input") : std::string(Input);
}
}  // namespace

bool ReadAllInput(std::string_view Name, std::string& Data, std::string& Error) {
  if (Name == "-") return ReadStandardInput(Data, Error) && FitsOneCall(Data, Error);
  std::ifstream in{std::string(Name), std::ios::binary};
  if (!in) {
    Error = "cannot open " + std::string(Name) + ": " + std::strerror(errno);
    return false;
  }
  // Cleared so that a value left by an earlier call is not taken for a read failure below.
  errno = 0;
  Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || errno != 0) {
    Error = "cannot read " + std::string(Name) + ": " +
            (errno != 0 ? std::strerror(errno) : "read error");
    return false;
  }
  return FitsOneCall(Data, Error);
}

TBytesStream::TBytesStream(const std::string& Data) {
  // The cast only satisfies SetPointer's parameter type; Write stores nothing, so Data is not
  // altered through it.
  SetPointer(const_cast<char*>(Data.data()), static_cast<int64_t>(Data.size()));
}

int32_t TBytesStream::Write(const void*, int32_t) { return 0; }

std::string Explain(const std::exception& E, std::string_view Input, std::string_view ReadReason) {
  const std::string message = AsGiven(E.what());
  if (dynamic_cast<const rtl::EReadError*>(&E) != nullptr) {
    // Only the bare message needs ReadReason added; a longer one already carries its own detail.
    if (message == rtl::SReadError) {
      return InputName(Input) + ": " + message + ": " + std::string(ReadReason);
    }
    return InputName(Input) + ": " + message;
  }
  if (dynamic_cast<const rtl::EZDecompressionError*>(&E) != nullptr) {
    return InputName(Input) + ": " + message;
  }
  if (dynamic_cast<const rtl::EWriteError*>(&E) != nullptr && message == rtl::SWriteError) {
    // Asking for the reason also marks the failure as reported, so a later FlushStandardOutput
    // returns false with an empty Error. An empty reason means standard output did not fail, and
    // the message stays as it is.
    const std::string why = StandardOutputError();
    return why.empty() ? message : why;
  }
  return message;
}

bool WriteOutput(std::string_view Name, std::string_view Input,
                 const std::function<void(rtl::TStream*)>& Job, std::string& Error) {
  try {
    if (Name == "-") {
      TStandardOutputStream out;
      Job(&out);
      return FlushStandardOutput(Error);
    }
    std::string target;
    if (!ArgumentToWindows(Name, target, Error)) return false;
    rtl::TFileReplaceStream out(target);
    try {
      Job(&out);
    } catch (const rtl::EWriteError&) {
      out.CheckWrites();  // the file's own error names it and the cause
      throw;
    }
    // Reached only when Job returned normally; an exception leaves the block without committing.
    out.Commit();
    return true;
  } catch (const std::exception& e) {
    Error = Explain(e, Input);
    return false;
  }
}

}  // namespace zuv::cli
