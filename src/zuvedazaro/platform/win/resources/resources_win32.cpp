// Resource updates on Windows are the system's (BeginUpdateResourceW, UpdateResourceW,
// EndUpdateResourceW): the system rebuilds and writes the image. The library reads its type and
// name arguments as on every host (a number, "#digits" or a name in the ANSI code page) and
// hands them over as a number or UTF-16 text; update handles are the system's, and the library
// keeps the set of those it began, so a stale or foreign handle fails with
// ERROR_INVALID_HANDLE instead of reaching the system (which would read freed memory).
#include <mutex>
#include <set>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/host/win32_api.h"
#include "zuvedazaro/platform/win/resources/resources.h"
#include "zuvedazaro/platform/win/resources/resources_internal.h"

namespace zuv::win {

namespace {

struct OpenUpdates {
  std::mutex lock;
  std::set<HANDLE> handles;
};

OpenUpdates& Open() {
  static OpenUpdates* const open = new OpenUpdates();  // never freed: updates may end at exit
  return *open;
}

bool IsOpen(HANDLE Handle) {
  OpenUpdates& o = Open();
  std::lock_guard<std::mutex> g(o.lock);
  return o.handles.count(Handle) != 0;
}

std::wstring Wide(std::string_view Text) {
  const rtl::WideString w = locale::MultiByteToWide(locale::CP_ACP, Text);
  return std::wstring(w.begin(), w.end());
}

// A type or name for the W call: a number stays a number, a name becomes UTF-16 (kept in
// Storage, which must outlive the call).
const wchar_t* SystemResId(const char* Arg, std::wstring& Storage) {
  const ResId id = detail::ToResId(Arg);
  if (!id.IsName) return MAKEINTRESOURCEW(id.Id);
  Storage.assign(id.Name.begin(), id.Name.end());
  return Storage.c_str();
}

}  // namespace

HANDLE BeginUpdateResourceA(const char* FileName, BOOL DeleteExisting) {
  if (FileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ::HANDLE h = ::BeginUpdateResourceW(Wide(FileName).c_str(), DeleteExisting);
  if (h == nullptr) return 0;
  const auto handle = reinterpret_cast<HANDLE>(h);
  OpenUpdates& o = Open();
  std::lock_guard<std::mutex> g(o.lock);
  o.handles.insert(handle);
  return handle;
}

BOOL UpdateResourceA(HANDLE hUpdate, const char* Type, const char* Name, WORD Language,
                     const void* Data, DWORD Size) {
  if (!IsOpen(hUpdate)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Type == nullptr || Name == nullptr || (Data == nullptr && Size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring type, name;
  const wchar_t* t = SystemResId(Type, type);
  const wchar_t* n = SystemResId(Name, name);
  return ::UpdateResourceW(reinterpret_cast<::HANDLE>(hUpdate), t, n, Language,
                           const_cast<void*>(Data), Size);
}

BOOL EndUpdateResourceA(HANDLE hUpdate, BOOL Discard) {
  {
    OpenUpdates& o = Open();
    std::lock_guard<std::mutex> g(o.lock);
    // The system frees the update whatever the outcome.
    if (o.handles.erase(hUpdate) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  return ::EndUpdateResourceW(reinterpret_cast<::HANDLE>(hUpdate), Discard);
}

size_t LiveResourceUpdateCount() {
  OpenUpdates& o = Open();
  std::lock_guard<std::mutex> g(o.lock);
  return o.handles.size();
}

}  // namespace zuv::win
