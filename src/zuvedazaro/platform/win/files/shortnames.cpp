#include "zuvedazaro/platform/win/files/shortnames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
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

// The base and extension an alias is made from.
void AliasParts(std::string_view Name, std::string& Base, std::string& Ext) {
  size_t lastDot = Name.rfind('.');
  // A dot that only leads the name ("...x") starts no extension.
  if (lastDot != std::string_view::npos && Name.find_first_not_of('.') > lastDot) {
    lastDot = std::string_view::npos;
  }
  auto clean = [](std::string_view Part, size_t Max) {
    std::string out;
    for (const char ch : Part) {
      if (out.size() == Max) break;
      const auto c = static_cast<unsigned char>(ch);
      if (c == ' ' || c == '.') continue;
      out += IsShortChar(c) ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c) : '_';
    }
    return out;
  };
  Base = clean(lastDot == std::string_view::npos ? Name : Name.substr(0, lastDot), 6);
  Ext = lastDot == std::string_view::npos ? std::string() : clean(Name.substr(lastDot + 1), 3);
  if (Base.empty()) Base.assign(1, '_');
}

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

FolderIndex::FolderIndex(std::vector<std::string> Names) : names_(std::move(Names)) {
  by_upper_.reserve(names_.size());
  std::vector<uint32_t> needAlias;
  for (uint32_t i = 0; i < names_.size(); ++i) {
    std::string upper = UpperAscii(names_[i]);
    auto [it, inserted] = by_upper_.try_emplace(std::move(upper), i);
    if (!inserted && names_[i] < names_[it->second]) it->second = i;
    if (!IsShortName(names_[i])) needAlias.push_back(i);
  }
  std::sort(needAlias.begin(), needAlias.end(),
            [&](uint32_t A, uint32_t B) { return names_[A] < names_[B]; });
  // The next number to try for each base and extension, so that many names sharing a prefix
  // do not retry every number from 1.
  std::unordered_map<std::string, uint32_t> next;
  std::string base;
  std::string ext;
  for (const uint32_t i : needAlias) {
    AliasParts(names_[i], base, ext);
    const std::string key = base + '.' + ext;
    uint32_t& n = next.try_emplace(key, 1).first->second;
    for (;; ++n) {
      std::string number = "~";
      number += std::to_string(n);
      const size_t keep = number.size() >= 8 ? 0 : std::min(base.size(), 8 - number.size());
      std::string alias = base.substr(0, keep) + number;
      if (!ext.empty()) alias += "." + ext;
      if (by_upper_.count(alias) == 0 && by_alias_.count(alias) == 0) {
        by_alias_.emplace(alias, i);
        alias_.emplace(names_[i], std::move(alias));
        ++n;
        break;
      }
    }
  }
}

std::optional<std::string> FolderIndex::Find(std::string_view Name) const {
  const std::string upper = UpperAscii(Name);
  if (const auto it = by_upper_.find(upper); it != by_upper_.end()) return names_[it->second];
  if (const auto it = by_alias_.find(upper); it != by_alias_.end()) return names_[it->second];
  return std::nullopt;
}

std::string FolderIndex::ShortName(std::string_view Name) const {
  if (IsShortName(Name)) return std::string(Name);
  const auto it = alias_.find(Name);
  return it != alias_.end() ? it->second : UpperAscii(Name);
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

}  // namespace zuv::win
