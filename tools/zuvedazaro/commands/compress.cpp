// zuvedazaro compress IN OUT / decompress IN OUT: the library's size-framed zlib format. OUT is
// written anew only when the job succeeded (the old file stays whole until then); decompress
// writes the output as it is inflated, so memory stays small whatever the stated size.
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "zuvedazaro/data/compress.h"

namespace {

using namespace zuv::cli;

// Runs Job from the whole of IN (read into memory once) to OUT.
int Transform(const char* Name, const std::vector<std::string_view>& Args,
              void (*Job)(zuv::rtl::TStream*, zuv::rtl::TStream*)) {
  if (Args.size() != 2) return UsageError(std::string(Name) + " takes IN and OUT");
  std::string data;
  std::string error;
  if (!ReadAllInput(Args[0], data, error)) return CommandFailed(Name, error);
  TBytesStream in(data);
  if (!WriteOutput(Args[1], Args[0], [&](zuv::rtl::TStream* Out) { Job(&in, Out); }, error)) {
    return CommandFailed(Name, error);
  }
  return kExitOk;
}

int CompressCmd(const std::vector<std::string_view>& Args) {
  return Transform("compress", Args, &zuv::kelfunction::Compress);
}

int DecompressCmd(const std::vector<std::string_view>& Args) {
  return Transform("decompress", Args, &zuv::kelfunction::DeCompressIncremental);
}

ZUV_COMMAND("compress",
            "compress IN OUT    compress a file (zlib, level 9, after a 4-byte size; - for stdin/"
            "stdout)",
            CompressCmd);
ZUV_COMMAND("decompress", "decompress IN OUT  expand a file made by compress (- for stdin/stdout)",
            DecompressCmd);

}  // namespace
