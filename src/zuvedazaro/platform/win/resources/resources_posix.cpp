// Resource updates on Linux: the library's own PE writer (pe.h) rebuilds the image.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/resources/pe.h"
#include "zuvedazaro/platform/win/resources/resources.h"
#include "zuvedazaro/platform/win/resources/resources_internal.h"

namespace zuv::win {

namespace {

using detail::ReadWholeFile;
using detail::ToResId;

// Image and Entries hold views into Bytes, and Entries also into Owned. The table therefore stores
// a pointer, and the object itself is never moved while an update is open.
struct Update {
  std::string FileName;
  std::string Bytes;
  PeImage Image;
  std::vector<ResEntry> Entries;
  std::deque<std::string> Owned;  // data of added resources; a deque keeps them in place
};

std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::map<HANDLE, std::unique_ptr<Update>>& Updates() {
  static std::map<HANDLE, std::unique_ptr<Update>> m;
  return m;
}
// Used under TableLock. Values count up and are not handed out again, so an ended update's handle
// does not match a later one.
HANDLE& NextUpdate() {
  static HANDLE next = 0x52000;
  return next;
}

}  // namespace

HANDLE BeginUpdateResourceA(const char* FileName, BOOL DeleteExisting) {
  if (FileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto u = std::make_unique<Update>();
  u->FileName = FileName;
  // Opening for writing is the check that the file may be replaced (a read-only one may not).
  const DWORD err = ReadWholeFile(FileName, GENERIC_READ | GENERIC_WRITE, u->Bytes);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return 0;
  }
  DWORD perr = 0;
  if (!ParsePe(u->Bytes, u->Image, perr)) {
    SetLastError(perr);
    return 0;
  }
  // The resource directory is index 2, so the header needs at least three directory entries to
  // record it. Testing this and the layout here refuses an unsuitable image before any edits are
  // collected.
  if (u->Image.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE || !LayoutIsSound(u->Image)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return 0;
  }
  // When the old resources are dropped the tree is not read at all, so damage in it does not stop
  // the update.
  if (!DeleteExisting) {
    ResTable table = ReadResources(u->Image);
    if (!table.Clean) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return 0;
    }
    u->Entries = std::move(table.Entries);
  }
  std::lock_guard<std::mutex> lock(TableLock());
  const HANDLE h = NextUpdate()++;
  Updates().emplace(h, std::move(u));
  return h;
}

BOOL UpdateResourceA(HANDLE hUpdate, const char* Type, const char* Name, WORD Language,
                     const void* Data, DWORD Size) {
  // Held for the whole call, because the update belongs to the table and another thread could
  // otherwise end it during the edit.
  std::lock_guard<std::mutex> lock(TableLock());
  auto it = Updates().find(hUpdate);
  if (it == Updates().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Type == nullptr || Name == nullptr || (Data == nullptr && Size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Update& u = *it->second;
  ResEntry e;
  e.Type = ToResId(Type);
  e.Name = ToResId(Name);
  if (e.Type.IsName) e.Type.Name = UpperName(e.Type.Name);
  if (e.Name.IsName) e.Name.Name = UpperName(e.Name.Name);
  e.Lang = Language;
  // The language must match exactly: LANG_NEUTRAL is an ordinary value here, not a request to
  // choose as in a lookup.
  auto same = [&](const ResEntry& x) {
    return ResIdMatches(x.Type, e.Type) && ResIdMatches(x.Name, e.Name) && x.Lang == e.Lang;
  };
  std::vector<ResEntry>::iterator at = u.Entries.begin();
  while (at != u.Entries.end() && !same(*at)) ++at;
  // Size is 0 here, as the check above refused the other case. A non-null Data with Size 0 does
  // not delete; it stores an empty resource.
  if (Data == nullptr) {
    if (at == u.Entries.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return FALSE;
    }
    u.Entries.erase(at);
    return TRUE;
  }
  // Copies the bytes, so the caller may release its buffer on return. Data that is later replaced
  // or deleted stays in Owned until the update ends.
  u.Owned.emplace_back(static_cast<const char*>(Data), Size);
  e.Data = u.Owned.back();
  if (at != u.Entries.end()) {
    // A replaced resource keeps its code page; a new one gets 0.
    e.CodePage = at->CodePage;
    *at = std::move(e);
  } else {
    u.Entries.push_back(std::move(e));
  }
  return TRUE;
}

// The update leaves the table first, so its handle is closed whatever the outcome and the slow
// rebuild and write run without the lock.
BOOL EndUpdateResourceA(HANDLE hUpdate, BOOL Discard) {
  std::unique_ptr<Update> u;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    auto it = Updates().find(hUpdate);
    if (it == Updates().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    u = std::move(it->second);
    Updates().erase(it);
  }
  if (Discard) return TRUE;
  // Its pieces partly view u->Bytes, so u has to live until the last piece is written.
  ImageParts image;
  DWORD err = 0;
  if (!RebuildImage(u->Image, u->Entries, image, err)) {
    SetLastError(err);
    return FALSE;
  }
  auto writer = AtomicFileWriter::Open(u->FileName);
  if (!writer) return FALSE;
  // Pieces are written in order and together form the new file. A failed write returns before
  // Commit, so the target is not replaced.
  for (std::string_view piece : image.Pieces) {
    if (!writer->Write(piece.data(), piece.size())) return FALSE;
  }
  return writer->Commit() ? TRUE : FALSE;
}

size_t LiveResourceUpdateCount() {
  std::lock_guard<std::mutex> lock(TableLock());
  return Updates().size();
}

}  // namespace zuv::win
