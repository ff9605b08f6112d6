/*
 * Loads PE files as plain data and answers resource lookups from memory. Loading reads the file,
 * parses it into a flat entry list and registers the result under a new module id; a lookup scans
 * that list and packs module id and entry position into one integer handle. The later calls unpack
 * that handle again, so the entry list of a module must not change once it is registered. One
 * mutex guards the module table, and shared ownership keeps a module alive for a call that is
 * using it while another thread frees it.
 */
#include "zuvedazaro/platform/win/resources/resources.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/resources/builtin.h"
#include "zuvedazaro/platform/win/resources/pe.h"
#include "zuvedazaro/platform/win/resources/resources_internal.h"

namespace zuv::win {

namespace detail {

// Reads the whole file FileName opened with Access; the Win32 error on failure.
DWORD ReadWholeFile(const char* FileName, DWORD Access, std::string& Out) {
  OwnedHandle file(CreateFileA(FileName, Access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.Valid()) return GetLastError();
  int64_t size = 0;
  if (!GetFileSizeEx(file.Get(), &size)) return GetLastError();
  if (size > 0xFFFFFFFFll) return ERROR_BAD_EXE_FORMAT;  // no PE image is this large
  Out.assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < Out.size()) {
    DWORD n = 0;
    // Asks for at most 1 GiB per call, so a 2.5 GiB file takes at least three rounds; a short read
    // simply continues from got.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(Out.size() - got, 1u << 30));
    if (!ReadFile(file.Get(), Out.data() + got, want, &n, nullptr)) return GetLastError();
    if (n == 0) break;
    got += n;
  }
  // A file that shrank after its size was taken ends the loop early; cutting the buffer keeps the
  // zero fill from passing as file content.
  Out.resize(got);
  return ERROR_SUCCESS;
}

// A type or name argument as the platform reads it: a number, "#digits", or a name.
ResId ToResId(const char* P) {
  ResId id;
  // Must come before the string_view: a value below 0x10000 is the ID itself, and reading text at
  // that address would crash.
  if (IS_INTRESOURCE(P)) {
    id.Id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(P));
    return id;
  }
  const std::string_view s(P);
  // One to five digits after '#', which also keeps stoul in range: "#101" becomes ID 101, while
  // "#", "#12a" and "#70000" (above 0xFFFF) end up as names.
  if (s.size() > 1 && s[0] == '#' && s.size() <= 6 &&
      s.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    const unsigned long v = std::stoul(std::string(s.substr(1)));
    if (v <= 0xFFFF) {
      id.Id = static_cast<uint16_t>(v);
      return id;
    }
  }
  id.IsName = true;
  id.Name = locale::MultiByteToWide(locale::CP_ACP, s);
  return id;
}

}  // namespace detail

namespace {

using detail::ReadWholeFile;
using detail::ToResId;


// For a loaded file the Data views in Entries point into Bytes, so Bytes must stay unchanged after
// parsing. The built-in module leaves Bytes empty and its views point at the compiled-in data.
struct Module {
  std::string Bytes;
  std::vector<ResEntry> Entries;
};


std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
// Module ids count up and are never reused; a module handle is its id << 16, a resource
// handle (id << 32) | (index + 1).
std::map<uint64_t, std::shared_ptr<Module>>& Modules() {
  static std::map<uint64_t, std::shared_ptr<Module>> m;
  return m;
}
// Read and advanced under TableLock. The first loaded module gets id 2, hence handle 0x20000.
uint64_t& NextModuleId() {
  static uint64_t next = 2;  // 1 is the built-in module
  return next;
}
constexpr uint64_t kBuiltinId = 1;

// Lang keeps its default 0, so these entries count as language-neutral. Names are widened unit by
// unit without a code page, which is exact for ASCII.
std::shared_ptr<Module> MakeBuiltin() {
  auto m = std::make_shared<Module>();
  const BuiltinResource* r = BuiltinResources();
  for (size_t i = 0; i < BuiltinResourceCount(); ++i) {
    ResEntry e;
    e.Type.Id = r[i].Type;
    e.Name.IsName = true;
    for (const char* c = r[i].Name; *c; ++c) e.Name.Name += static_cast<char16_t>(*c);
    e.Data = std::string_view(reinterpret_cast<const char*>(r[i].Data), r[i].Size);
    m->Entries.push_back(std::move(e));
  }
  return m;
}

// The low 16 bits of a module handle must be zero: 0x20000 gives id 2, 0x20001 is refused. The
// built-in module is made on first use and needs no table lock. The returned pointer shares
// ownership, so it stays usable after the lock is released.
std::shared_ptr<Module> FindModule(HMODULE h) {
  const uint64_t id = static_cast<uint64_t>(h) >> 16;
  if (h <= 0 || (static_cast<uint64_t>(h) & 0xFFFF) != 0) return nullptr;
  if (id == kBuiltinId) {
    static const std::shared_ptr<Module> builtin = MakeBuiltin();
    return builtin;
  }
  std::lock_guard<std::mutex> lock(TableLock());
  auto it = Modules().find(id);
  return it == Modules().end() ? nullptr : it->second;
}

// The module and entry of a resource handle, or null.
const ResEntry* FindEntry(HRSRC h, std::shared_ptr<Module>& Owner) {
  if (h <= 0) return nullptr;
  const uint64_t v = static_cast<uint64_t>(h);
  // Turns the upper half back into a module handle: 0x200000001 gives module 0x20000 and index 1,
  // which is entry 0. The returned entry pointer is good only while the caller holds Owner.
  Owner = FindModule(static_cast<HMODULE>((v >> 32) << 16));
  const uint64_t index = (v & 0xFFFFFFFFu);
  if (!Owner || index == 0 || index > Owner->Entries.size()) return nullptr;
  return &Owner->Entries[index - 1];
}

// The index of the entry chosen among Candidates (indexes of one type and name).
size_t ChooseLanguage(const std::vector<ResEntry>& Entries, const std::vector<size_t>& Candidates) {
  const uint16_t user = locale::GetUserDefaultLangID();
  // A full pass for the neutral language comes first, so with languages 0x409 and 0 in that order
  // the second entry wins even for a 0x409 user. Candidates must not be empty, because the last
  // resort is its front.
  for (size_t i : Candidates) {
    if (Entries[i].Lang == LANG_NEUTRAL) return i;
  }
  for (size_t i : Candidates) {
    if (Entries[i].Lang == user) return i;
  }
  return Candidates.front();
}

// Shared by both public lookups. The module is checked before the arguments, so a stale handle is
// reported even when Type or Name is null.
HRSRC Find(HMODULE hModule, const char* Type, const char* Name, bool AnyLanguage, WORD Language) {
  auto m = FindModule(hModule);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (Type == nullptr || Name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ResId type = ToResId(Type);
  const ResId name = ToResId(Name);
  bool type_seen = false;
  std::vector<size_t> candidates;
  for (size_t i = 0; i < m->Entries.size(); ++i) {
    const ResEntry& e = m->Entries[i];
    if (!ResIdMatches(e.Type, type)) continue;
    // Remembered apart from the candidates so that a missing name under an existing type gets a
    // different error from a missing type.
    type_seen = true;
    if (ResIdMatches(e.Name, name)) candidates.push_back(i);
  }
  if (candidates.empty()) {
    SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  size_t chosen = candidates.front();
  if (AnyLanguage || Language == LANG_NEUTRAL) {
    chosen = ChooseLanguage(m->Entries, candidates);
  } else {
    bool found = false;
    for (size_t i : candidates) {
      if (m->Entries[i].Lang == Language) {
        chosen = i;
        found = true;
        break;
      }
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
      return 0;
    }
  }
  const uint64_t id = static_cast<uint64_t>(hModule) >> 16;
  return static_cast<HRSRC>((id << 32) | (chosen + 1));
}

}  // namespace

HMODULE LoadLibraryExA(const char* FileName, HANDLE hFile, DWORD Flags) {
  constexpr DWORD kDataFlags =
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
  // At least one data-file flag is required and no other bit may be set, so both 0 and a data flag
  // mixed with another flag are refused.
  if (FileName == nullptr || hFile != 0 || (Flags & kDataFlags) == 0 || (Flags & ~kDataFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto m = std::make_shared<Module>();
  const DWORD err = ReadWholeFile(FileName, GENERIC_READ, m->Bytes);
  if (err != ERROR_SUCCESS) {
    SetLastError(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ERROR_MOD_NOT_FOUND : err);
    return 0;
  }
  // Only needed until the entries are read. They view the bytes inside the heap-allocated Module,
  // which stay in place when the shared pointer moves into the table.
  PeImage image;
  DWORD perr = 0;
  if (!ParsePe(m->Bytes, image, perr)) {
    SetLastError(perr);
    return 0;
  }
  // Damaged parts of the tree are left out; the rest stays reachable.
  m->Entries = ReadResources(image).Entries;
  // Taken only now, so reading and parsing a large file does not hold up other threads.
  std::lock_guard<std::mutex> lock(TableLock());
  const uint64_t id = NextModuleId()++;
  Modules().emplace(id, std::move(m));
  return static_cast<HMODULE>(id << 16);
}

// The handle's form is tested before the erase, so a malformed value cannot remove a module. The
// built-in module is not in the table, so its handle fails here. Erasing drops the table's
// reference; the bytes go once no running call shares them.
BOOL FreeLibrary(HMODULE hModule) {
  std::lock_guard<std::mutex> lock(TableLock());
  const uint64_t id = static_cast<uint64_t>(hModule) >> 16;
  if (hModule <= 0 || (hModule & 0xFFFF) != 0 || Modules().erase(id) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HMODULE BuiltinModule() { return static_cast<HMODULE>(kBuiltinId << 16); }

// Name comes before Type here, the reverse of FindResourceExA and Find.
HRSRC FindResourceA(HMODULE hModule, const char* Name, const char* Type) {
  return Find(hModule, Type, Name, true, LANG_NEUTRAL);
}

HRSRC FindResourceExA(HMODULE hModule, const char* Type, const char* Name, WORD Language) {
  return Find(hModule, Type, Name, false, Language);
}

// The module argument is ignored because the resource handle carries its module id. The call only
// checks that the handle is live and returns the same value.
HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  std::shared_ptr<Module> owner;
  if (!FindEntry(hResInfo, owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return hResInfo;
}

// A stale handle leaves the last error untouched. The local owner ends with the call, so the
// returned address relies on the table's reference to the module.
const void* LockResource(HGLOBAL hResData) {
  std::shared_ptr<Module> owner;
  const ResEntry* e = FindEntry(hResData, owner);
  if (!e) return nullptr;
  // An empty resource still has an address, as on the platform.
  static const char kEmpty = 0;
  return e->Data.empty() ? &kEmpty : e->Data.data();
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  std::shared_ptr<Module> owner;
  const ResEntry* e = FindEntry(hResInfo, owner);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(e->Data.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

// A result of 0 can also mean a neutral resource, so it does not prove the handle stale.
WORD ResourceLanguage(HRSRC hResInfo) {
  std::shared_ptr<Module> owner;
  const ResEntry* e = FindEntry(hResInfo, owner);
  return e ? e->Lang : 0;
}

std::vector<ResourceInfo> ListResources(HMODULE hModule) {
  std::vector<ResourceInfo> out;
  auto m = FindModule(hModule);
  if (!m) return out;
  // IDs are written in the form ToResId reads back: 65535 becomes "#65535", exactly the six
  // characters it accepts.
  auto text = [](const ResId& Id) {
    if (Id.IsName) return locale::WideToMultiByte(locale::CP_ACP, Id.Name);
    std::string number(1, '#');
    number += std::to_string(Id.Id);
    return number;
  };
  const uint64_t id = static_cast<uint64_t>(hModule) >> 16;
  for (size_t i = 0; i < m->Entries.size(); ++i) {
    const ResEntry& e = m->Entries[i];
    out.push_back({text(e.Type), text(e.Name), e.Lang, static_cast<DWORD>(e.Data.size()),
                   static_cast<HRSRC>((id << 32) | (i + 1))});
  }
  return out;
}

// The built-in module is not counted, as it never enters the table.
size_t LiveModuleCount() {
  std::lock_guard<std::mutex> lock(TableLock());
  return Modules().size();
}

}  // namespace zuv::win
