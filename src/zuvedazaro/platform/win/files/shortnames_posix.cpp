#include "zuvedazaro/platform/win/files/shortnames.h"
#include "zuvedazaro/platform/win/files/shortnames_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/paths.h"

namespace zuv::win {

namespace {

// Characters a short name may hold besides letters, digits and bytes of 128 and above.
bool IsShortChar(unsigned char C) noexcept {
  if (C >= 128) return true;
  if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", C) != nullptr && C != 0;
}

std::string UpperAscii(std::string_view S) { return rtl::UpperCase(S); }

int64_t Ns(const timespec& T) { return int64_t{T.tv_sec} * 1000000000 + T.tv_nsec; }

struct CacheEntry {
  dev_t Dev = 0;
  ino_t Ino = 0;
  int64_t MtimeNs = 0;  // the folder's modification time when its names were read
  int64_t ReadNs = 0;   // the clock when they were read
  std::shared_ptr<const FolderIndex> Index;
};

struct IndexCache {
  std::mutex Lock;
  std::unordered_map<std::string, CacheEntry> Entries;
  size_t Names = 0;  // entries held by all cached indexes
};

IndexCache& Cache() {
  static IndexCache* cache = new IndexCache();
  return *cache;
}

// The cache keeps at most this many names in total; beyond it, it starts afresh.
constexpr size_t kMaxCachedNames = size_t{1} << 21;

bool SameState(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino && Ns(A.st_mtim) == Ns(B.st_mtim);
}

// A change in the same clock tick as the reading may not have moved the time stamp, so only
// names read well after the folder's last change are known to be all of them.
bool IsSettled(int64_t MtimeNs, int64_t ReadNs) { return ReadNs - MtimeNs > 50'000'000; }

std::vector<std::string> ReadNames(const std::string& Folder, bool& Ok) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(Folder.c_str());
  Ok = dir != nullptr;
  if (!Ok) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

// The cached index of Folder when it was built from the folder in the state St shows.
std::optional<FolderIndexRef> FromCache(const std::string& Folder, const struct stat& St) {
  IndexCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.Lock);
  const auto it = cache.Entries.find(Folder);
  if (it == cache.Entries.end() || it->second.Dev != St.st_dev || it->second.Ino != St.st_ino ||
      it->second.MtimeNs != Ns(St.st_mtim)) {
    return std::nullopt;
  }
  return FolderIndexRef{it->second.Index, IsSettled(it->second.MtimeNs, it->second.ReadNs)};
}

// The index of Names, read at ReadNs from Folder in the state St shows; cached when Keep. It
// holds every entry that reading saw, so it is current for the caller.
FolderIndexRef Build(const std::string& Folder, std::vector<std::string> Names,
                     const struct stat& St, int64_t ReadNs, bool Keep) {
  auto index = std::make_shared<const FolderIndex>(std::move(Names));
  if (Keep) {
    IndexCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.Lock);
    auto [it, inserted] = cache.Entries.try_emplace(Folder);
    if (!inserted) cache.Names -= it->second.Index ? it->second.Index->Names().size() : 0;
    if (cache.Names + index->Names().size() > kMaxCachedNames) {
      cache.Entries.clear();
      cache.Names = 0;
      it = cache.Entries.try_emplace(Folder).first;
    }
    it->second = CacheEntry{St.st_dev, St.st_ino, Ns(St.st_mtim), ReadNs, index};
    cache.Names += index->Names().size();
  }
  return {index, true};
}

FolderIndexRef Lookup(const std::string& Folder, bool Rebuild) {
  struct stat st;
  if (::stat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  if (!Rebuild) {
    if (auto hit = FromCache(Folder, st)) return *hit;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  bool ok = true;
  std::vector<std::string> names = ReadNames(Folder, ok);
  if (!ok) return {};
  return Build(Folder, std::move(names), st, Ns(now), true);
}

}  // namespace

bool IsShortName(std::string_view Name) noexcept {
  if (Name.empty() || Name == "." || Name == "..") return false;
  const size_t dot = Name.find('.');
  const std::string_view base = Name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : Name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (const std::string_view part : {base, ext}) {
    for (const char c : part) {
      if (!IsShortChar(static_cast<unsigned char>(c))) return false;
    }
  }
  return true;
}

namespace {

char UpperChar(char C) noexcept { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

// FNV-1a of the upper-cased bytes.
size_t FoldedHash(std::string_view S) noexcept {
  uint64_t h = 1469598103934665603ull;
  for (const char c : S) h = (h ^ static_cast<unsigned char>(UpperChar(c))) * 1099511628211ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

bool SameFolded(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    if (UpperChar(A[i]) != UpperChar(B[i])) return false;
  }
  return true;
}

// The alias parts of Name into fixed buffers: up to six characters of base (at least "_") and
// up to three of extension: spaces and dots dropped, other non-8.3 characters as "_".
struct AliasKey {
  char Base[6];
  uint8_t BaseSize = 0;
  char Ext[3];
  uint8_t ExtSize = 0;
  std::string Text() const {
    return std::string(Base, BaseSize) + '.' + std::string(Ext, ExtSize);
  }
};

AliasKey MakeAliasKey(std::string_view Name) noexcept {
  size_t lastDot = Name.rfind('.');
  if (lastDot != std::string_view::npos && Name.find_first_not_of('.') > lastDot) {
    lastDot = std::string_view::npos;
  }
  AliasKey key;
  auto clean = [](std::string_view Part, char* Out, uint8_t& Size, size_t Max) {
    for (const char ch : Part) {
      if (Size == Max) break;
      const auto c = static_cast<unsigned char>(ch);
      if (c == ' ' || c == '.') continue;
      Out[Size++] = IsShortChar(c) ? UpperChar(static_cast<char>(c)) : '_';
    }
  };
  clean(lastDot == std::string_view::npos ? Name : Name.substr(0, lastDot), key.Base,
        key.BaseSize, 6);
  if (lastDot != std::string_view::npos) clean(Name.substr(lastDot + 1), key.Ext, key.ExtSize, 3);
  if (key.BaseSize == 0) key.Base[key.BaseSize++] = '_';
  return key;
}

}  // namespace

void FolderIndex::Insert(std::vector<uint32_t>& Table, size_t Hash, uint32_t Entry) noexcept {
  size_t slot = Hash & mask_;
  while (Table[slot] != kEmpty) slot = (slot + 1) & mask_;
  Table[slot] = Entry;
}

uint32_t FolderIndex::FindExact(std::string_view Name) const noexcept {
  if (by_name_.empty()) return kEmpty;
  for (size_t slot = FoldedHash(Name) & mask_; by_name_[slot] != kEmpty;
       slot = (slot + 1) & mask_) {
    if (names_[by_name_[slot]] == Name) return by_name_[slot];
  }
  return kEmpty;
}

uint32_t FolderIndex::FindFolded(std::string_view Name) const noexcept {
  if (by_name_.empty()) return kEmpty;
  uint32_t best = kEmpty;
  for (size_t slot = FoldedHash(Name) & mask_; by_name_[slot] != kEmpty;
       slot = (slot + 1) & mask_) {
    const uint32_t i = by_name_[slot];
    if (SameFolded(names_[i], Name) && (best == kEmpty || names_[i] < names_[best])) best = i;
  }
  return best;
}

uint32_t FolderIndex::FindAlias(std::string_view Upper) const noexcept {
  if (by_alias_.empty()) return kEmpty;
  for (size_t slot = FoldedHash(Upper) & mask_; by_alias_[slot] != kEmpty;
       slot = (slot + 1) & mask_) {
    if (alias_[by_alias_[slot]].View() == Upper) return by_alias_[slot];
  }
  return kEmpty;
}

FolderIndex::FolderIndex(std::vector<std::string> Names) : names_(std::move(Names)) {
  if (names_.empty()) return;
  size_t size = 16;
  while (size < names_.size() * 2) size <<= 1;
  mask_ = size - 1;
  by_name_.assign(size, kEmpty);
  alias_.resize(names_.size());
  std::vector<uint32_t> needAlias;
  for (uint32_t i = 0; i < names_.size(); ++i) {
    Insert(by_name_, FoldedHash(names_[i]), i);
    if (!IsShortName(names_[i])) needAlias.push_back(i);
  }
  if (needAlias.empty()) return;
  by_alias_.assign(size, kEmpty);
  std::sort(needAlias.begin(), needAlias.end(),
            [&](uint32_t A, uint32_t B) { return names_[A] < names_[B]; });
  // The next number to try for each base and extension, so that many names sharing a prefix
  // do not retry every number from 1. An alias is an 8.3 name, so only entries that are 8.3
  // names themselves (found without regard to case) or earlier aliases can take it.
  std::unordered_map<std::string, uint32_t> next;
  for (const uint32_t i : needAlias) {
    const AliasKey key = MakeAliasKey(names_[i]);
    uint32_t& n = next.try_emplace(key.Text(), 1).first->second;
    for (;; ++n) {
      char number[12];
      const int digits = std::snprintf(number, sizeof number, "~%u", n);
      const size_t numberSize = static_cast<size_t>(digits);
      const size_t keep = numberSize >= 8 ? 0 : std::min<size_t>(key.BaseSize, 8 - numberSize);
      Alias alias;
      size_t len = 0;
      auto put = [&](const char* P, size_t Count) {
        Count = std::min(Count, sizeof alias.Text - len);
        std::memcpy(alias.Text + len, P, Count);
        len += Count;
      };
      put(key.Base, keep);
      put(number, numberSize);
      if (key.ExtSize > 0) {
        put(".", 1);
        put(key.Ext, key.ExtSize);
      }
      alias.Size = static_cast<uint8_t>(len);
      if (FindFolded(alias.View()) == kEmpty && FindAlias(alias.View()) == kEmpty) {
        alias_[i] = alias;
        Insert(by_alias_, FoldedHash(alias.View()), i);
        ++n;
        break;
      }
    }
  }
}

std::optional<std::string> FolderIndex::Find(std::string_view Name) const {
  if (const uint32_t i = FindFolded(Name); i != kEmpty) return names_[i];
  // Aliases are upper case; the name is compared without regard to case.
  if (!by_alias_.empty() && Name.size() <= sizeof(Alias::Text)) {
    char upper[sizeof(Alias::Text)];
    for (size_t k = 0; k < Name.size(); ++k) upper[k] = UpperChar(Name[k]);
    if (const uint32_t i = FindAlias({upper, Name.size()}); i != kEmpty) return names_[i];
  }
  return std::nullopt;
}

std::string FolderIndex::ShortName(std::string_view Name, size_t Hint) const {
  if (Hint >= names_.size() || names_[Hint] != Name) return ShortName(Name);
  if (alias_[Hint].Size > 0) return std::string(alias_[Hint].View());
  return std::string(Name);  // an entry without an alias is an 8.3 name
}

std::string FolderIndex::ShortName(std::string_view Name) const {
  if (IsShortName(Name)) return std::string(Name);
  const uint32_t i = FindExact(Name);
  return i != kEmpty && alias_[i].Size > 0 ? std::string(alias_[i].View()) : UpperAscii(Name);
}

FolderIndexRef GetFolderIndex(const std::string& Folder, bool Rebuild) {
  return Lookup(Folder, Rebuild);
}

FolderIndexRef GetCurrentFolderIndex(const std::string& Folder) {
  FolderIndexRef ref = Lookup(Folder, false);
  if (ref.Index && !ref.Settled) ref = Lookup(Folder, true);
  return ref;
}

FolderIndexRef GetCurrentFolderIndex(const std::string& Folder, std::span<const std::string> Names,
                                     const struct stat& Before, int64_t ReadNs) {
  if (auto hit = FromCache(Folder, Before); hit && hit->Settled) return *hit;
  // Cached only while the folder is still as the names show it.
  struct stat now;
  const bool unchanged = ::stat(Folder.c_str(), &now) == 0 && SameState(now, Before);
  return Build(Folder, std::vector<std::string>(Names.begin(), Names.end()), Before, ReadNs,
               unchanged);
}

DWORD GetShortPathNameA(const char* lpszLongPath, char* lpszShortPath, DWORD cchBuffer) {
  if (lpszLongPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HostPath found;
  if (!ResolvePath(lpszLongPath, found)) return 0;
  if (found.Parsed.Root == PathRoot::Device || !found.Exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // Walk the host path the resolution found, component by component, naming each by its
  // short name in its folder.
  WinPath shortPath = found.Parsed;
  const std::vector<std::string>& comps = found.Parsed.Components;
  std::string folder = found.Path;
  std::vector<std::string> hostNames(comps.size());
  for (size_t i = comps.size(); i-- > 0;) {
    const size_t slash = folder.rfind('/');
    hostNames[i] = folder.substr(slash + 1);
    folder.resize(slash == 0 ? 1 : slash);
  }
  for (size_t i = 0; i < comps.size(); ++i) {
    const FolderIndexRef ref = GetCurrentFolderIndex(folder);
    shortPath.Components[i] =
        ref.Index ? ref.Index->ShortName(hostNames[i])
                  : (IsShortName(hostNames[i]) ? hostNames[i] : UpperAscii(hostNames[i]));
    if (folder.back() != '/') folder += '/';
    folder += hostNames[i];
  }
  const std::string text = FormatWinPath(shortPath);
  const auto len = static_cast<DWORD>(text.size());
  SetLastError(ERROR_SUCCESS);
  if (lpszShortPath == nullptr || cchBuffer <= len) return len + 1;
  std::memcpy(lpszShortPath, text.data(), len);
  lpszShortPath[len] = '\0';
  return len;
}

DWORD GetLongPathNameA(const char* lpszShortPath, char* lpszLongPath, DWORD cchBuffer) {
  if (lpszShortPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HostPath found;
  if (!ResolvePath(lpszShortPath, found)) return 0;
  if (found.Parsed.Root == PathRoot::Device || !found.Exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // The resolution found each component's entry: the host path ends in their names.
  WinPath longPath = found.Parsed;
  std::string rest = found.Path;
  for (size_t i = longPath.Components.size(); i-- > 0;) {
    const size_t slash = rest.rfind('/');
    longPath.Components[i] = rest.substr(slash + 1);
    rest.resize(slash == std::string::npos ? 0 : slash);
  }
  const std::string text = FormatWinPath(longPath);
  const auto len = static_cast<DWORD>(text.size());
  SetLastError(ERROR_SUCCESS);
  if (lpszLongPath == nullptr || cchBuffer <= len) return len + 1;
  std::memcpy(lpszLongPath, text.data(), len);
  lpszLongPath[len] = '\0';
  return len;
}

}  // namespace zuv::win
