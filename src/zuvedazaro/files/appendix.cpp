#include "zuvedazaro/files/appendix.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/paths.h"

namespace zuv::kelfunction {

namespace {

using Trailer = std::array<unsigned char, kEndFileTrailerSize>;

Trailer MakeTrailer(uint32_t Size, std::string_view Name) {
  Trailer t{};
  for (int i = 0; i < 4; ++i) t[i] = static_cast<unsigned char>(Size >> (8 * i));
  std::copy_n(Name.begin(), std::min<size_t>(Name.size(), kEndFileNameSize), t.begin() + 4);
  return t;
}

// Reads Count bytes at Offset of Stream into Buffer in pieces the stream calls can move.
void ReadAt(rtl::TStream* Stream, int64_t Offset, unsigned char* Buffer, int64_t Count) {
  Stream->SetPosition(Offset);
  for (int64_t done = 0; done < Count;) {
    const auto n =
        static_cast<int32_t>(std::min<int64_t>(Count - done, std::numeric_limits<int32_t>::max()));
    Stream->ReadBuffer(Buffer + done, n);
    done += n;
  }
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
  ReadAt(Host, end - kEndFileTrailerSize, t.data(), kEndFileTrailerSize);
  TEndFileTrailer out;
  out.DataSize = uint32_t{t[0]} | uint32_t{t[1]} << 8 | uint32_t{t[2]} << 16 | uint32_t{t[3]} << 24;
  out.DataOffset = end - kEndFileTrailerSize - int64_t{out.DataSize};
  if (out.DataOffset < 0) throw rtl::EReadError(rtl::SReadError);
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
  rtl::TFileStream add(AddFile, rtl::fmOpenRead);
  rtl::TFileStream host(HostFile, rtl::fmOpenWrite);
  const int64_t size = add.Size();
  if (size > std::numeric_limits<uint32_t>::max()) {
    throw rtl::Exception("Cannot append file \"" + AddFile + "\": its " + std::to_string(size) +
                         " bytes exceed the 4294967295 bytes an appended file may hold");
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
  rtl::TMemoryStream data;
  AnsiString target = OutFile;
  {
    rtl::TFileStream host(HostFile, rtl::fmOpenRead);
    const TEndFileTrailer trailer = ReadEndFileTrailer(&host);
    if (target.empty()) {
      if (!IsPlainFileName(trailer.Name)) {
        throw rtl::Exception("The file appended to \"" + HostFile +
                             "\" has a stored name that is not a plain file name: \"" +
                             Printable(trailer.Name) + "\"");
      }
      target = rtl::ExtractFilePath(HostFile) + trailer.Name;
      // The stored name may spell the host's own name (in another case, or as its short
      // name); writing there would destroy the host.
      if (rtl::AnsiSameText(GetLongName(rtl::ExpandFileName(target)),
                            GetLongName(rtl::ExpandFileName(HostFile)))) {
        throw rtl::Exception("The file appended to \"" + HostFile +
                             "\" has a stored name that names the host itself: \"" +
                             Printable(trailer.Name) + "\"");
      }
    }
    // The size was checked against the host, so this never reserves more than the host holds.
    data.SetSize(trailer.DataSize);
    ReadAt(&host, trailer.DataOffset, static_cast<unsigned char*>(data.Memory()), trailer.DataSize);
  }
  data.SaveToFile(target);
  if (WrittenFile != nullptr) *WrittenFile = target;
  return true;
}

}  // namespace zuv::kelfunction
