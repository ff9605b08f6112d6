// DeCompress on arbitrary bytes: it either expands them or raises the read or decompression
// error, leaving the destination untouched; it never crashes or takes memory the data cannot
// justify. Its answer (libdeflate first, zlib for the rest) is the answer of the pure zlib
// inflation of DeCompressIncremental: the same bytes or the same kind of error, except for the
// one leniency of libdeflate (a block declaring more length or distance codes than deflate
// has, none of the extra ones used), which zlib refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zuvedazaro/data/compress.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

enum class Outcome { Bytes, Read, Zlib };

template <class F>
Outcome Run(F&& Fn, std::string* Message = nullptr) {
  try {
    Fn();
  } catch (const zuv::rtl::EReadError&) {
    return Outcome::Read;
  } catch (const zuv::rtl::EZDecompressionError& e) {
    if (Message != nullptr) *Message = e.Message();
    return Outcome::Zlib;
  }
  return Outcome::Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  zuv::rtl::TMemoryStream source;
  if (Size > 0) source.WriteBuffer(Data, static_cast<int32_t>(Size));
  Outcome first = Outcome::Bytes;
  zuv::rtl::TMemoryStream fresh;
  for (const bool append : {true, false}) {
    zuv::rtl::TMemoryStream dest;
    dest.WriteBuffer("abc", 3);
    if (!append) dest.SetPosition(1);
    const int64_t at = dest.Position();
    first = Run([&] { zuv::kelfunction::DeCompress(&source, &dest); });
    // A failure leaves the destination exactly as it was.
    if (first != Outcome::Bytes &&
        (dest.Size() != 3 || dest.Position() != at || std::memcmp(dest.Memory(), "abc", 3) != 0)) {
      std::abort();
    }
    if (append && first == Outcome::Bytes) {
      fresh.WriteBuffer(static_cast<const char*>(dest.Memory()) + 3,
                        static_cast<int32_t>(dest.Size() - 3));
    }
  }
  zuv::rtl::TMemoryStream zlibOnly;
  std::string message;
  const Outcome second =
      Run([&] { zuv::kelfunction::DeCompressIncremental(&source, &zlibOnly); }, &message);
  if (first == Outcome::Bytes && second == Outcome::Zlib &&
      message.find("too many length or distance symbols") != std::string::npos) {
    return 0;
  }
  if (first != second) std::abort();
  if (first == Outcome::Bytes &&
      (zlibOnly.Size() != fresh.Size() ||
       std::memcmp(zlibOnly.Memory(), fresh.Memory(), static_cast<size_t>(fresh.Size())) != 0)) {
    std::abort();
  }
  return 0;
}
