// zuvedazaro compress IN OUT / decompress IN OUT: the library's size-framed zlib format.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "zuvedazaro/data/compress.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

using namespace zuv::cli;

// Runs Job over the whole of IN and writes OUT only when it succeeded.
int Transform(const char* Name, const std::vector<std::string_view>& Args,
              void (*Job)(zuv::rtl::TStream*, zuv::rtl::TStream*)) {
  if (Args.size() != 2) return UsageError(std::string(Name) + " takes IN and OUT");
  std::string data;
  std::string error;
  if (!ReadAllInput(Args[0], data, error)) {
    return CommandFailed(Name, error);
  }
  std::string result;
  try {
    zuv::rtl::TMemoryStream in;
    in.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    zuv::rtl::TMemoryStream out;
    Job(&in, &out);
    result.assign(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
  } catch (const std::exception& e) {
    return CommandFailed(Name, e.what());
  }
  if (!WriteAllOutput(Args[1], result, error)) {
    return CommandFailed(Name, error);
  }
  return kExitOk;
}

int CompressCmd(const std::vector<std::string_view>& Args) {
  return Transform("compress", Args, &zuv::kelfunction::Compress);
}

int DecompressCmd(const std::vector<std::string_view>& Args) {
  return Transform("decompress", Args, &zuv::kelfunction::DeCompress);
}

ZUV_COMMAND("compress",
            "compress IN OUT    compress a file (zlib, level 9, after a 4-byte size; - for stdin/"
            "stdout)",
            CompressCmd);
ZUV_COMMAND("decompress", "decompress IN OUT  expand a file made by compress (- for stdin/stdout)",
            DecompressCmd);

}  // namespace
