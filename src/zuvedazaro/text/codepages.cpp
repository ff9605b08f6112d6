#include "zuvedazaro/text/codepages.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/window/window.h"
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

[[noreturn]] void RaiseCreateError(const AnsiString& FileName, win::DWORD Code) {
  throw rtl::EFCreateError("Cannot create file \"" + FileName + "\". " +
                           win::SysErrorMessage(Code));
}

// Creates a file that did not exist under a new name beside FileName and writes Bytes into it;
// returns that name. On failure the partial file is removed and EFCreateError (or EWriteError)
// names FileName.
AnsiString WriteNewFileBeside(const AnsiString& FileName, std::string_view Bytes) {
  static std::atomic<uint32_t> counter{0};
  const AnsiString stem = FileName + ".~" + std::to_string(win::GetCurrentProcessId()) + "-";
  for (;;) {
    const AnsiString temp = stem + std::to_string(counter.fetch_add(1));
    win::OwnedHandle file(win::CreateFileA(temp.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                           win::CREATE_NEW, win::FILE_ATTRIBUTE_NORMAL, 0));
    if (!file.Valid()) {
      const win::DWORD code = win::GetLastError();
      if (code == win::ERROR_FILE_EXISTS) continue;
      RaiseCreateError(FileName, code);
    }
    for (size_t done = 0; done < Bytes.size();) {
      const auto chunk = static_cast<win::DWORD>(std::min<size_t>(Bytes.size() - done, 1u << 30));
      win::DWORD written = 0;
      if (!win::WriteFile(file.Get(), Bytes.data() + done, chunk, &written, nullptr) ||
          written == 0) {
        file.Close();
        win::DeleteFileA(temp.c_str());
        throw rtl::EWriteError(rtl::SWriteError);
      }
      done += written;
    }
    return temp;
  }
}

// Gives FileName the contents Bytes. The new contents go to a new file beside it, which then
// takes FileName's place in one step, so at every moment FileName holds either all of its old
// contents or all of the new ones. An existing file keeps its permissions and its hidden,
// system and archive attributes; a read-only one is refused, as writing it would be.
void ReplaceContents(const AnsiString& FileName, std::string_view Bytes) {
  const win::DWORD attrs = win::GetFileAttributesA(FileName.c_str());
  const bool exists = attrs != win::INVALID_FILE_ATTRIBUTES;
  if (exists && (attrs & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    RaiseCreateError(FileName, win::ERROR_ACCESS_DENIED);
  }
  const AnsiString temp = WriteNewFileBeside(FileName, Bytes);
  const bool replaced =
      exists ? win::ReplaceFileA(FileName.c_str(), temp.c_str(), nullptr, 0, nullptr, nullptr)
             : win::MoveFileA(temp.c_str(), FileName.c_str());
  if (!replaced) {
    const win::DWORD code = win::GetLastError();
    win::DeleteFileA(temp.c_str());
    RaiseCreateError(FileName, code);
  }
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
  if (ToSimplified) ansi = Traditional2Simplified(ansi);
  ReplaceContents(FileName, ansi);
}

}  // namespace zuv::kelfunction
