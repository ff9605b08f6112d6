#include "zuvedazaro/files/appendix.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/paths.h"

namespace zuv::kelfunction {

namespace {

using Trailer = std::array<unsigned char, kEndFileTrailerSize>;

// Extracted bytes move through a buffer of this size, whatever the appended file's size.
constexpr int64_t kCopyPiece = 1 << 20;

Trailer MakeTrailer(uint32_t Size, std::string_view Name) {
  Trailer t{};
  for (int i = 0; i < 4; ++i) t[i] = static_cast<unsigned char>(Size >> (8 * i));
  std::copy_n(Name.begin(), std::min<size_t>(Name.size(), kEndFileNameSize), t.begin() + 4);
  return t;
}

// Name as it may be shown in a message: bytes below 0x20 and 0x7F as \xNN.
std::string Printable(std::string_view Name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : Name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TEndFileTrailer ReadEndFileTrailer(rtl::TStream* Host) {
  const int64_t end = Host->Size();
  if (end < kEndFileTrailerSize) throw rtl::EReadError(rtl::SReadError);
  Trailer t{};
  Host->SetPosition(end - kEndFileTrailerSize);
  Host->ReadBuffer(t.data(), kEndFileTrailerSize);
  TEndFileTrailer out;
  out.DataSize = uint32_t{t[0]} | uint32_t{t[1]} << 8 | uint32_t{t[2]} << 16 | uint32_t{t[3]} << 24;
  out.DataOffset = end - kEndFileTrailerSize - int64_t{out.DataSize};
  if (out.DataSize > kMaxEndFileSize || out.DataOffset < 0) throw rtl::EReadError(rtl::SReadError);
  const auto* field = reinterpret_cast<const char*>(t.data() + 4);
  out.Name.assign(field, std::find(field, field + kEndFileNameSize, '\0'));
  return out;
}

bool IsPlainFileName(const AnsiString& Name) {
  // Checked byte by byte: the file layer splits at every separator byte, whatever the code page.
  if (!win::IsValidComponent(Name)) return false;
  return Name.find_first_not_of(". ") != AnsiString::npos;
}

bool AddEndFile(const AnsiString& HostFile, const AnsiString& AddFile) {
  // The host may carry itself: the two opens of one file must let each other in (Windows
  // refuses a second open that the first one's sharing does not allow).
  rtl::TFileStream add(AddFile, rtl::fmOpenRead | rtl::fmShareDenyNone);
  rtl::TFileStream host(HostFile, rtl::fmOpenWrite | rtl::fmShareDenyWrite);
  const int64_t size = add.Size();
  if (size > kMaxEndFileSize) {
    throw rtl::Exception("Cannot append file \"" + AddFile + "\": its " + std::to_string(size) +
                         " bytes exceed the " + std::to_string(kMaxEndFileSize) +
                         " bytes an appended file may hold");
  }
  const Trailer trailer = MakeTrailer(static_cast<uint32_t>(size), rtl::ExtractFileName(AddFile));
  const int64_t oldEnd = host.Seek(0, rtl::soEnd);
  try {
    if (size > 0) host.CopyFrom(&add, 0);
    host.WriteBuffer(trailer.data(), kEndFileTrailerSize);
  } catch (...) {
    // A host with half a block would hand a wrong file to the next reader.
    try {
      host.SetSize(oldEnd);
    } catch (const rtl::Exception&) {
    }
    throw;
  }
  return true;
}

bool ExtractEndFile(const AnsiString& HostFile, const AnsiString& OutFile,
                    AnsiString* WrittenFile) {
  if (!rtl::FileExists(HostFile)) return false;
  rtl::TFileStream host(HostFile, rtl::fmOpenRead);
  const TEndFileTrailer trailer = ReadEndFileTrailer(&host);
  AnsiString target = OutFile;
  if (target.empty()) {
    if (!IsPlainFileName(trailer.Name)) {
      throw rtl::Exception("The file appended to \"" + HostFile +
                           "\" has a stored name that is not a plain file name: \"" +
                           Printable(trailer.Name) + "\"");
    }
    target = rtl::ExtractFilePath(HostFile) + trailer.Name;
  }
  // A new file that takes the target's place only when complete: a link of that name is
  // replaced, never written through, and a failure leaves the old file whole.
  rtl::TFileReplaceStream out(target);
  // The stored name may be the host's own (in another case, as its short name, as a hard link
  // of it); replacing that entry would take the host's place.
  if (OutFile.empty() && out.Replaces(HostFile)) {
    throw rtl::Exception("The file appended to \"" + HostFile +
                         "\" has a stored name that names the host itself: \"" +
                         Printable(trailer.Name) + "\"");
  }
  host.SetPosition(trailer.DataOffset);
  std::vector<unsigned char> piece(static_cast<size_t>(std::min<int64_t>(trailer.DataSize, kCopyPiece)));
  try {
    for (int64_t left = trailer.DataSize; left > 0;) {
      const auto n = static_cast<int32_t>(std::min<int64_t>(left, kCopyPiece));
      host.ReadBuffer(piece.data(), n);
      out.WriteBuffer(piece.data(), n);
      left -= n;
    }
  } catch (const rtl::EWriteError&) {
    out.CheckWrites();  // the output's own error names it and the cause
    throw;
  }
  out.Commit();
  if (WrittenFile != nullptr) *WrittenFile = target;
  return true;
}

}  // namespace zuv::kelfunction
