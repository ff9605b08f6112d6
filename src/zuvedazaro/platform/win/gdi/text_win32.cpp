// Text on Windows is the system's: fonts, measuring and drawing go to gdi32 and user32
// (CreateFontIndirectW, GetTextExtentPoint32W, TextOutW, DrawTextW), so faces, advances,
// kerning and antialiasing are the system's own and pixels differ from the Linux engine's. Byte
// strings are read in the library's ANSI code page and handed over in UTF-16.
#include <cstring>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/handles_win32.h"
#include "zuvedazaro/platform/win/gdi/text.h"

namespace zuv::win {

using detail::Lib;
using detail::SysDc;

namespace {

std::wstring Wide(const char* Text, int32_t Count) {
  const size_t n = Count < 0 ? std::strlen(Text) : static_cast<size_t>(Count);
  const rtl::WideString w = locale::MultiByteToWide(locale::CP_ACP, std::string_view(Text, n));
  return std::wstring(w.begin(), w.end());
}

// A memory context with Font selected, for measuring; everything goes when it does.
class MeasuringDc {
 public:
  explicit MeasuringDc(const LOGFONTA& Font) {
    auto f = std::make_shared<FontObject>();
    f->Font = Font;
    font_ = AddObjectHandle(hkFont, f);
    dc_ = ::CreateCompatibleDC(nullptr);
    if (dc_ && font_) old_ = ::SelectObject(dc_, detail::Sys(font_));
  }
  ~MeasuringDc() {
    if (dc_) {
      if (old_) ::SelectObject(dc_, old_);
      ::DeleteDC(dc_);
    }
    if (font_) DeleteObject(font_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  ::HDC Get() const { return font_ && old_ ? dc_ : nullptr; }

 private:
  HFONT font_ = 0;
  ::HDC dc_ = nullptr;
  ::HGDIOBJ old_ = nullptr;
};

// The system's registry names the shield leaves to the library's registry headers.
const auto kMachineKey = reinterpret_cast<::HKEY>(static_cast<::ULONG_PTR>(0x80000002));
constexpr ::REGSAM kKeyRead = 0x20019;
constexpr ::DWORD kRegSz = 1;

// The value names of the system's font list: "Face (TrueType)", "Face & Other (TrueType)".
bool NamesFace(const std::wstring& Value, const std::wstring& Face) {
  size_t at = 0;
  while (at <= Value.size()) {
    const size_t end = Value.find_first_of(L"&(", at);
    std::wstring part = Value.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    while (!part.empty() && part.back() == L' ') part.pop_back();
    while (!part.empty() && part.front() == L' ') part.erase(part.begin());
    if (_wcsicmp(part.c_str(), Face.c_str()) == 0) return true;
    if (end == std::wstring::npos || Value[end] == L'(') return false;
    at = end + 1;
  }
  return false;
}

}  // namespace

// The face the system picks for Font (GetTextFaceW), and its file from the system's font list
// (HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts), a bare name taken in the Fonts
// folder of the Windows folder. Empty when the list names no file for the face.
std::string FontFileFor(const LOGFONTA& Font) {
  MeasuringDc dc(Font);
  if (!dc.Get()) return {};
  wchar_t face[LF_FACESIZE] = {};
  if (::GetTextFaceW(dc.Get(), LF_FACESIZE, face) == 0) return {};
  ::HKEY key = nullptr;
  if (::RegOpenKeyExW(kMachineKey, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                      0, kKeyRead, &key) != 0) {
    return {};
  }
  std::wstring file;
  for (::DWORD i = 0;; ++i) {
    wchar_t name[512];
    wchar_t data[1024];
    ::DWORD name_len = 512, data_len = sizeof data, type = 0;
    if (::RegEnumValueW(key, i, name, &name_len, nullptr, &type, reinterpret_cast<::BYTE*>(data),
                        &data_len) != 0) {
      break;
    }
    if (type != kRegSz || !NamesFace(std::wstring(name, name_len), face)) continue;
    file.assign(data, wcsnlen(data, data_len / sizeof(wchar_t)));
    break;
  }
  ::RegCloseKey(key);
  if (file.empty()) return {};
  if (file.find(L'\\') == std::wstring::npos) {
    wchar_t windows[260];
    const ::UINT n = ::GetWindowsDirectoryW(windows, 260);
    if (n > 0 && n < 260) file = std::wstring(windows, n) + L"\\Fonts\\" + file;
  }
  return locale::WideToMultiByte(locale::CP_ACP,
                                 std::u16string(file.begin(), file.end()));
}

BOOL GetTextExtentPoint32A(HDC Dc, const char* Text, int32_t Count, rtl::TSize* Size) {
  if (!Size || (!Text && Count > 0)) return FALSE;
  const std::wstring w = Text ? Wide(Text, std::max(Count, 0)) : std::wstring();
  ::SIZE s{};
  if (!::GetTextExtentPoint32W(SysDc(Dc), w.c_str(), static_cast<int>(w.size()), &s)) return FALSE;
  *Size = rtl::TSize{s.cx, s.cy};
  return TRUE;
}

BOOL GetTextMetricsA(HDC Dc, TEXTMETRICA* Metrics) {
  if (!Metrics) return FALSE;
  ::TEXTMETRICW tm{};
  if (!::GetTextMetricsW(SysDc(Dc), &tm)) return FALSE;
  TEXTMETRICA out;
  out.tmHeight = tm.tmHeight;
  out.tmAscent = tm.tmAscent;
  out.tmDescent = tm.tmDescent;
  out.tmInternalLeading = tm.tmInternalLeading;
  out.tmExternalLeading = tm.tmExternalLeading;
  out.tmAveCharWidth = tm.tmAveCharWidth;
  out.tmMaxCharWidth = tm.tmMaxCharWidth;
  out.tmWeight = tm.tmWeight;
  *Metrics = out;
  return TRUE;
}

BOOL TextOutA(HDC Dc, int32_t X, int32_t Y, const char* Text, int32_t Count) {
  if (!Text && Count > 0) return FALSE;
  const std::wstring w = Text && Count > 0 ? Wide(Text, Count) : std::wstring();
  const BOOL done = ::TextOutW(SysDc(Dc), X, Y, w.c_str(), static_cast<int>(w.size()));
  ::GdiFlush();
  return done;
}

int32_t DrawTextA(HDC Dc, const char* Text, int32_t Count, rtl::TRect* R, uint32_t Format) {
  if (!R || !Text) return 0;
  std::wstring w = Wide(Text, Count);
  ::RECT r{R->Left, R->Top, R->Right, R->Bottom};
  const int32_t height = ::DrawTextW(SysDc(Dc), w.data(), static_cast<int>(w.size()), &r, Format);
  ::GdiFlush();
  *R = rtl::TRect{r.left, r.top, r.right, r.bottom};
  return height;
}

bool MeasureTextW(const LOGFONTA& Font, std::u16string_view Text, TTextMeasure* Out) {
  if (!Out) return false;
  *Out = TTextMeasure{};
  MeasuringDc dc(Font);
  if (!dc.Get()) return false;
  const std::wstring w(Text.begin(), Text.end());
  ::SIZE s{};
  ::TEXTMETRICW tm{};
  if (!::GetTextExtentPoint32W(dc.Get(), w.c_str(), static_cast<int>(w.size()), &s) ||
      !::GetTextMetricsW(dc.Get(), &tm)) {
    return false;
  }
  *Out = TTextMeasure{s.cx, tm.tmAscent, tm.tmDescent};
  return true;
}

}  // namespace zuv::win
