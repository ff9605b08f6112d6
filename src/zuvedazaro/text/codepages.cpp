#include "zuvedazaro/text/codepages.h"

#include <atomic>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/fileops.h"
#include "zuvedazaro/platform/win/files.h"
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

void WriteAll(const AnsiString& FileName, std::string_view Bytes) {
  rtl::TFileStream out(FileName, rtl::fmCreate);
  if (!Bytes.empty()) out.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

AnsiString UnusedNameBeside(const AnsiString& FileName, const char* Tag) {
  static std::atomic<uint32_t> counter{0};
  for (;;) {
    AnsiString name = FileName + Tag + std::to_string(counter.fetch_add(1));
    if (!win::FileExistsWin(name)) return name;
  }
}

[[noreturn]] void ReplaceFailed(const AnsiString& FileName) {
  throw rtl::EFCreateError("Cannot replace file " + FileName + ". " +
                           win::SysErrorMessage(win::GetLastError()));
}

// Writes Bytes to a new file beside FileName and puts it in FileName's place only once it is
// complete. The old file is first moved aside and restored when the last step fails, so at
// every moment the name holds either the old contents or the whole new ones.
void ReplaceContents(const AnsiString& FileName, std::string_view Bytes) {
  // Replacing is refused where writing would be: a read-only file stays as it is.
  { rtl::TFileStream probe(FileName, rtl::fmOpenWrite | rtl::fmShareDenyNone); }
  const AnsiString temp = UnusedNameBeside(FileName, ".~new");
  try {
    WriteAll(temp, Bytes);
  } catch (...) {
    win::DeleteFileA(temp.c_str());
    throw;
  }
  const AnsiString old = UnusedNameBeside(FileName, ".~old");
  if (!win::MoveFileA(FileName.c_str(), old.c_str())) {
    const win::DWORD err = win::GetLastError();
    win::DeleteFileA(temp.c_str());
    win::SetLastError(err);
    ReplaceFailed(FileName);
  }
  if (!win::MoveFileA(temp.c_str(), FileName.c_str())) {
    const win::DWORD err = win::GetLastError();
    win::MoveFileA(old.c_str(), FileName.c_str());
    win::DeleteFileA(temp.c_str());
    win::SetLastError(err);
    ReplaceFailed(FileName);
  }
  win::DeleteFileA(old.c_str());
}

WideString UnitsAfterMark(std::string_view Bytes) {
  WideString text;
  const size_t units = Bytes.size() / 2;
  if (units <= 1) return text;
  text.resize(units - 1);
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
  WriteAll(FileName, Utf16File(Text));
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
  if (ToSimplified) ansi = Traditional2Simplified(ansi);
  ReplaceContents(FileName, ansi);
}

}  // namespace zuv::kelfunction
