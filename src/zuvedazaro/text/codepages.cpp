/*
 * Each operation reads a whole file into a byte string, converts it in memory and hands the
 * finished bytes to ReplaceContents. Reading and converting end before the target is touched, so a
 * file can be its own source and a failure in either step leaves it alone. unicode2ansi chooses
 * its decoder by the mark isunicode finds, whereas GetFileTextW drops the first unit unseen.
 */
#include "zuvedazaro/text/codepages.h"

#include <algorithm>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/text/chinese.h"

namespace zuv::kelfunction {
namespace {

using rtl::AnsiString;
using rtl::WideString;

std::string ReadAll(const AnsiString& FileName) {
  rtl::TFileStream in(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  std::string data(static_cast<size_t>(in.Size()), '\0');
  if (!data.empty()) in.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  return data;
}

// Builds the bytes by shifts, low byte first, so the file is little-endian whatever the host's
// byte order: unit 0x4E2D becomes 2D 4E.
std::string Utf16File(std::u16string_view Text) {
  std::string bytes;
  bytes.reserve(2 + Text.size() * 2);
  bytes += '\xFF';
  bytes += '\xFE';
  for (char16_t u : Text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// Gives FileName the contents Bytes through the file layer's atomic replacement: at every
// moment FileName holds either all of its old contents or all of the new ones. An existing
// file keeps its permissions and its hidden, system and archive attributes; a read-only one is
// refused, as writing it would be.
void ReplaceContents(const AnsiString& FileName, std::string_view Bytes) {
  rtl::WriteFileAnew(FileName, [Bytes](rtl::TStream* File) {
    // WriteBuffer takes a 32-bit count, so larger contents go out in chunks of at most 2^30 bytes.
    // Empty Bytes skip the loop and write nothing.
    for (size_t done = 0; done < Bytes.size();) {
      const auto n = static_cast<int32_t>(std::min<size_t>(Bytes.size() - done, 1u << 30));
      File->WriteBuffer(Bytes.data() + done, n);
      done += static_cast<size_t>(n);
    }
  });
}

WideString UnitsAfterMark(std::string_view Bytes) {
  WideString text;
  const size_t units = Bytes.size() / 2;
  // Returning here also keeps units - 1 from wrapping around when there are no units.
  if (units <= 1) return text;
  text.resize(units - 1);
  // Starting at 1 skips the mark: 6 bytes are 3 units, and bytes 2 to 5 give 2 characters. The
  // unsigned casts stop bytes of 0x80 or above from sign-extending into the high half.
  for (size_t i = 1; i < units; ++i) {
    text[i - 1] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                        (static_cast<unsigned char>(Bytes[2 * i + 1]) << 8));
  }
  return text;
}

}  // namespace

bool isunicode(const AnsiString& FileName) {
  rtl::TFileStream in(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  unsigned char mark[2] = {};
  return in.Read(mark, 2) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
}

WideString GetFileTextW(std::u16string_view FileName) {
  return UnitsAfterMark(ReadAll(locale::WideToMultiByte(locale::CP_ACP, FileName)));
}

void SaveAsUnicode(std::u16string_view Text, const AnsiString& FileName) {
  ReplaceContents(FileName, Utf16File(Text));
}

void ansi2unicode(const AnsiString& FileName) {
  const AnsiString text = rtl::LinesToText(rtl::TextToLines(ReadAll(FileName)));
  ReplaceContents(FileName, Utf16File(locale::MultiByteToWide(locale::CP_ACP, text)));
}

void unicode2ansi(const AnsiString& FileName, bool ToSimplified) {
  if (!win::FileExistsWin(FileName) || win::DirectoryExistsWin(FileName)) return;
  WideString text;
  if (isunicode(FileName)) {
    text = UnitsAfterMark(ReadAll(FileName));
  } else if (ToSimplified) {
    text = locale::MultiByteToWide(locale::CP_ACP, ReadAll(FileName));
  } else {
    return;
  }
  AnsiString ansi = locale::WideToMultiByte(locale::CP_ACP, text);
  // The mapping takes ANSI bytes, so it has to follow the conversion from UTF-16.
  if (ToSimplified) ansi = Traditional2Simplified(ansi);
  ReplaceContents(FileName, ansi);
}

}  // namespace zuv::kelfunction
