#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/shell/fileinfo.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the icons are the shell's own (SHGetFileInfoW, ExtractAssociatedIconW): the
// library's icon handles are the system's there.
namespace zuv::win {

namespace {

constexpr size_t kMaxIconPath = 2050;

std::vector<wchar_t> Wide(std::string_view Text, size_t AtLeast) {
  const std::u16string wide = locale::MultiByteToWide(locale::CP_ACP, Text);
  std::vector<wchar_t> out(std::max(wide.size() + 1, AtLeast), L'\0');
  for (size_t i = 0; i < wide.size(); ++i) out[i] = static_cast<wchar_t>(wide[i]);
  return out;
}

// The attributes of an existing file or folder; false, with ERROR_FILE_NOT_FOUND, for none.
bool Exists(const std::vector<wchar_t>& Name, ::DWORD& Attributes) {
  Attributes = ::GetFileAttributesW(Name.data());
  if (Attributes != INVALID_FILE_ATTRIBUTES) return true;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

}  // namespace

uintptr_t SHGetFileInfoA(const char* Path, DWORD FileAttributes, SHFILEINFOA* Info,
                         uint32_t InfoSize, uint32_t Flags) {
  if (Path == nullptr || Info == nullptr || InfoSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  constexpr uint32_t kKnown = SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
  if ((Flags & ~kKnown) != 0 || (Flags & SHGFI_ICON) == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const std::vector<wchar_t> name = Wide(Path, 0);
  ::DWORD attributes = 0;
  if ((Flags & SHGFI_USEFILEATTRIBUTES) == 0 && !Exists(name, attributes)) return 0;
  ::SHFILEINFOW info{};
  if (::SHGetFileInfoW(name.data(), FileAttributes, &info, sizeof info, Flags) == 0 ||
      info.hIcon == nullptr) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  Info->hIcon = reinterpret_cast<HICON>(info.hIcon);
  Info->iIcon = info.iIcon;
  return 1;
}

HICON ExtractAssociatedIconA(HINSTANCE Instance, char* IconPath, WORD* Index) {
  if (IconPath == nullptr || ::strnlen(IconPath, kMaxIconPath) >= kMaxIconPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The system may write another file's name into the buffer: it gets a copy of its own.
  std::vector<wchar_t> name = Wide(IconPath, MAX_PATH);
  ::DWORD attributes = 0;
  if (!Exists(name, attributes)) return 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  ::WORD index = 0;
  const ::HICON icon =
      ::ExtractAssociatedIconW(reinterpret_cast<::HINSTANCE>(Instance), name.data(), &index);
  if (Index != nullptr) *Index = index;
  return reinterpret_cast<HICON>(icon);
}

// The content type the system's file associations give the name's extension.
std::string FileMimeType(std::string_view Name) {
  const size_t slash = Name.find_last_of("\\/");
  const std::string_view base = slash == std::string_view::npos ? Name : Name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == base.size()) return "";
  const std::vector<wchar_t> extension = Wide(base.substr(dot), 0);
  wchar_t type[256] = {};
  ::DWORD size = 256;
  if (::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_CONTENTTYPE, extension.data(), nullptr, type,
                          &size) != S_OK) {
    return "";
  }
  std::u16string wide;
  for (const wchar_t* p = type; *p != L'\0'; ++p) wide.push_back(static_cast<char16_t>(*p));
  return locale::WideToMultiByte(locale::CP_ACP, wide);
}

}  // namespace zuv::win
