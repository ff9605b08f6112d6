#include "zuvedazaro/platform/win/files/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/attrib_posix.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/paths.h"
#include "zuvedazaro/platform/win/files/shortnames.h"
#include "zuvedazaro/platform/win/files/shortnames_posix.h"

namespace zuv::win {

namespace {

// Attributes of entries already read, so that listing a folder again reads no extended
// attribute per entry. A record holds while the entry's status change time is the one it was
// read with, since changing the stored attribute or the permissions moves that time. A record
// is kept only for an entry that changed well before the listing began (a change within one
// tick of the file system's clock need not move the time), and never for a link (its target
// may change) or a name starting with "." (the name itself counts).
//
// Records are grouped by the folder they were listed in. When the records of all folders pass
// the budget, whole folders are dropped, least recently listed first, but never the folder
// being listed: a folder larger than the budget keeps all its records, so listing it again
// costs no more than listing a small one.
class AttributeCache {
 public:
  static AttributeCache& Get() {
    static AttributeCache* cache = new AttributeCache();
    return *cache;
  }
  DWORD Attributes(int DirFd, const std::string& Folder, const std::string& Name,
                   const struct stat& Lst, int64_t ListedAtNs) {
    if (S_ISLNK(Lst.st_mode) || Name.empty() || Name.front() == '.') {
      return HostAttributesAt(DirFd, Folder, Name, Lst);
    }
    const Key key{Lst.st_dev, Lst.st_ino};
    const int64_t ctime = int64_t{Lst.st_ctim.tv_sec} * 1000000000 + Lst.st_ctim.tv_nsec;
    {
      std::lock_guard<std::mutex> guard(lock_);
      Group& group = GroupOf(Folder);
      const auto it = group.Records.find(key);
      if (it != group.Records.end() && it->second.Ctime == ctime &&
          it->second.Mode == Lst.st_mode) {
        return it->second.Attributes;
      }
    }
    const DWORD attrs = HostAttributesAt(DirFd, Folder, Name, Lst);
    if (ListedAtNs - ctime > kSettledNs) {
      std::lock_guard<std::mutex> guard(lock_);
      Group& group = GroupOf(Folder);
      const size_t before = group.Records.size();
      group.Records[key] = Record{ctime, Lst.st_mode, attrs};
      total_ += group.Records.size() - before;
      if (total_ > kMaxRecords) Evict(Folder);
    }
    return attrs;
  }

  // Makes room for Count records of Folder before a listing of that many entries.
  void Prepare(const std::string& Folder, size_t Count) {
    std::lock_guard<std::mutex> guard(lock_);
    Group& group = GroupOf(Folder);
    if (group.Records.bucket_count() < Count) group.Records.reserve(Count);
  }

 private:
  static constexpr int64_t kSettledNs = 50'000'000;
  // The records kept for all folders but the one being listed: about 20 MB.
  static constexpr size_t kMaxRecords = size_t{1} << 18;
  struct Key {
    dev_t Dev;
    ino_t Ino;
    bool operator==(const Key& O) const noexcept { return Dev == O.Dev && Ino == O.Ino; }
  };
  struct KeyHash {
    size_t operator()(const Key& K) const noexcept {
      return std::hash<uint64_t>()(static_cast<uint64_t>(K.Ino) * 1000003u ^ K.Dev);
    }
  };
  struct Record {
    int64_t Ctime;
    mode_t Mode;
    DWORD Attributes;
  };
  struct Group {
    std::unordered_map<Key, Record, KeyHash> Records;
    uint64_t LastUse = 0;
  };

  // The group of Folder, marked as the most recently used; the last one found is remembered,
  // since a listing asks for the same folder entry after entry.
  Group& GroupOf(const std::string& Folder) {
    if (last_ == nullptr || last_name_ != Folder) {
      last_ = &groups_[Folder];
      last_name_ = Folder;
      last_->LastUse = ++clock_;
    }
    return *last_;
  }

  // Drops the least recently used folders other than Keep until the records take half the
  // budget at most, so that the next eviction is far off and the cost per record stays small.
  void Evict(const std::string& Keep) {
    std::vector<std::unordered_map<std::string, Group>::iterator> order;
    order.reserve(groups_.size());
    for (auto it = groups_.begin(); it != groups_.end(); ++it) {
      if (it->first != Keep) order.push_back(it);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& A, const auto& B) { return A->second.LastUse < B->second.LastUse; });
    for (const auto& it : order) {
      if (total_ <= kMaxRecords / 2) break;
      total_ -= it->second.Records.size();
      if (&it->second == last_) last_ = nullptr;
      groups_.erase(it);
    }
  }

  std::mutex lock_;
  std::unordered_map<std::string, Group> groups_;
  Group* last_ = nullptr;
  std::string last_name_;
  size_t total_ = 0;
  uint64_t clock_ = 0;
};

int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

class FindObject : public KernelObject {
 public:
  ~FindObject() override {
    if (DirFd >= 0) ::close(DirFd);
  }
  std::string Folder;   // host folder
  std::string Pattern;  // empty for a single named entry
  int DirFd = -1;
  std::vector<std::string> Names;  // ".", ".." (when delivered) and the folder's entries
  size_t FirstEntry = 0;           // where the folder's entries begin in Names
  struct stat Before {};           // the folder's status before it was read
  size_t Next = 0;
  FolderIndexRef Index;  // fetched on first need of a short name
  bool IndexTried = false;
  int64_t ListedAt = NowNs();

  const FolderIndex* ShortNames() {
    if (!IndexTried) {
      IndexTried = true;
      // A wildcard search read the whole folder: its index comes from those names.
      Index = !Pattern.empty()
                  ? GetCurrentFolderIndex(Folder,
                                          std::span<const std::string>(Names).subspan(FirstEntry),
                                          Before, ListedAt)
                  : GetCurrentFolderIndex(Folder);
    }
    return Index.Index.get();
  }
  // Where Name (the entry just taken from Names) lies in an index built from these names.
  size_t HintOf(const std::string& Name) const {
    return !Pattern.empty() && IsCurrent(Name) ? Next - 1 - FirstEntry : SIZE_MAX;
  }

 private:
  bool IsCurrent(const std::string& Name) const {
    return Next >= 1 + FirstEntry && Next - 1 < Names.size() && &Names[Next - 1] == &Name;
  }
};

bool HasWildcards(std::string_view S) noexcept {
  return S.find_first_of("*?") != std::string_view::npos;
}

// No position in the index is known for the name.
constexpr size_t kNoHint = SIZE_MAX;

// The pattern matches the name, or else the 8.3 alias the folder's index gives it. Hint is
// where Name probably lies among the index's names.
template <typename IndexFn>
bool MatchesEntry(std::string_view Pattern, const std::string& Name, IndexFn GetIndex,
                  size_t Hint = kNoHint) {
  if (MatchesPattern(Pattern, Name)) return true;
  if (Name == "." || Name == ".." || IsShortName(Name)) return false;
  const FolderIndex* index = GetIndex();
  return index != nullptr && MatchesPattern(Pattern, index->ShortName(Name, Hint));
}

// The alternate name reported for Name: its alias when it is no 8.3 name and the alias fits.
template <typename IndexFn>
std::string AlternateName(const std::string& Name, IndexFn GetIndex, size_t Hint = kNoHint) {
  if (Name == "." || Name == ".." || IsShortName(Name)) return std::string();
  const FolderIndex* index = GetIndex();
  if (index == nullptr) return std::string();
  std::string alias = index->ShortName(Name, Hint);
  if (alias.size() >= sizeof(WIN32_FIND_DATAA::cAlternateFileName)) alias.clear();
  return alias;
}

// Fills Data for entry Name of the search; false when the entry has gone or its name does
// not fit.
bool Describe(FindObject& F, const std::string& Name, WIN32_FIND_DATAA& Data) {
  if (Name.size() >= MAX_PATH) return false;
  struct statx sx {};
  if (::statx(F.DirFd, Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  struct stat st {};
  st.st_mode = sx.stx_mode;
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_ctim.tv_sec = sx.stx_ctime.tv_sec;
  st.st_ctim.tv_nsec = sx.stx_ctime.tv_nsec;
  if (S_ISLNK(sx.stx_mode)) {
    struct statx tx {};
    if (::statx(F.DirFd, Name.c_str(), AT_STATX_DONT_SYNC, STATX_BASIC_STATS | STATX_BTIME, &tx) ==
        0) {
      sx = tx;
    }
  }
  Data = WIN32_FIND_DATAA();
  Data.dwFileAttributes = Name == "."
                              ? HostAttributes(F.Folder, Name, st)
                              : AttributeCache::Get().Attributes(F.DirFd, F.Folder, Name, st,
                                                                 F.ListedAt);
  const bool dir = (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const uint64_t size = dir ? 0 : sx.stx_size;
  Data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  Data.nFileSizeLow = static_cast<DWORD>(size);
  Data.ftLastAccessTime = UnixToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  Data.ftLastWriteTime = UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    Data.ftCreationTime = UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  } else {
    const auto& c = sx.stx_ctime;
    const auto& m = sx.stx_mtime;
    const bool cFirst = c.tv_sec < m.tv_sec || (c.tv_sec == m.tv_sec && c.tv_nsec < m.tv_nsec);
    Data.ftCreationTime =
        cFirst ? UnixToFileTime(c.tv_sec, c.tv_nsec) : UnixToFileTime(m.tv_sec, m.tv_nsec);
  }
  std::memcpy(Data.cFileName, Name.data(), Name.size());
  const std::string alias = AlternateName(Name, [&] { return F.ShortNames(); }, F.HintOf(Name));
  std::memcpy(Data.cAlternateFileName, alias.data(), alias.size());
  return true;
}

bool Matches(FindObject& F, const std::string& Name) {
  if (F.Pattern.empty()) return true;
  return MatchesEntry(F.Pattern, Name, [&] { return F.ShortNames(); }, F.HintOf(Name));
}

// The next matching entry at or after F.Next; false at the end.
bool Advance(FindObject& F, WIN32_FIND_DATAA& Data) {
  while (F.Next < F.Names.size()) {
    const std::string& name = F.Names[F.Next++];
    if (Matches(F, name) && Describe(F, name, Data)) return true;
  }
  return false;
}

HANDLE Fail(DWORD Error) {
  SetLastError(Error);
  return INVALID_HANDLE_VALUE;
}

// The existing folder a search lists (the current directory for an empty name).
bool ResolveFolder(const std::string& Text, HostPath& Folder) {
  if (!ResolvePath(Text.empty() ? GetCurrentDir() : Text, Folder)) return false;
  return Folder.Parsed.Root != PathRoot::Device && Folder.Exists && Folder.Directory;
}

// Appends the entries of the open folder DirFd but "." and ".." (and the kinds the listing
// tells, when Types is given); false with errno set when it cannot be read.
bool ReadNames(int DirFd, std::vector<std::string>& Names, std::vector<unsigned char>* Types) {
  const int fd = ::dup(DirFd);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    Names.emplace_back(entry->d_name);
    if (Types != nullptr) Types->push_back(entry->d_type);
  }
  ::closedir(dir);
  return true;
}

}  // namespace

HANDLE FindFirstFileA(const char* lpFileName, WIN32_FIND_DATAA* lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::string_view name(lpFileName);
  // The pattern is taken from the name as given: the parser would trim the trailing dots
  // that "*." relies on.
  size_t split = name.find_last_of("\\/");
  std::string folderText;
  std::string pattern;
  if (split != std::string_view::npos) {
    folderText = std::string(name.substr(0, split + 1));
    pattern = std::string(name.substr(split + 1));
  } else if (name.size() >= 2 && name[1] == ':') {
    folderText = std::string(name.substr(0, 2));
    pattern = std::string(name.substr(2));
  } else {
    pattern = std::string(name);
  }
  if (pattern.empty() || pattern == "." || pattern == "..") return Fail(ERROR_FILE_NOT_FOUND);
  HostPath folder;
  if (!ResolveFolder(folderText, folder)) return Fail(ERROR_PATH_NOT_FOUND);
  auto find = std::make_shared<FindObject>();
  find->Folder = folder.Path;
  find->DirFd = ::open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (find->DirFd < 0) return Fail(ErrorFromErrno(errno));
  if (!HasWildcards(pattern)) {
    if (!IsValidComponent(pattern)) return Fail(ERROR_INVALID_NAME);
    const std::optional<std::string> actual = ResolveComponent(folder.Path, pattern);
    if (!actual) return Fail(ERROR_FILE_NOT_FOUND);
    find->Names.push_back(*actual);
  } else {
    find->Pattern = pattern;
    if (!folder.Parsed.Components.empty()) {
      find->Names.emplace_back(".");
      find->Names.emplace_back("..");
    }
    find->FirstEntry = find->Names.size();
    find->ListedAt = NowNs();
    if (::fstat(find->DirFd, &find->Before) != 0 || !ReadNames(find->DirFd, find->Names, nullptr)) {
      return Fail(ErrorFromErrno(errno));
    }
    AttributeCache::Get().Prepare(find->Folder, find->Names.size());
  }
  if (!Advance(*find, *lpFindFileData)) return Fail(ERROR_FILE_NOT_FOUND);
  const HANDLE handle = AddHandle(std::move(find));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData) {
  const auto find = LookupHandleAs<FindObject>(hFindFile);
  if (!find) return FALSE;
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Advance(*find, *lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!LookupHandleAs<FindObject>(hFindFile)) return FALSE;
  return CloseHandle(hFindFile);
}

// The open folder of a reading, its status before the reading, and the kinds the listing told.
struct FolderEntries::Host {
  // kUnknown and kLinkUnknown are refined from the entry's status on first need.
  enum Kind : unsigned char { kUnknown, kFile, kFolder, kLinkUnknown, kLink, kLinkToFolder };

  ~Host() {
    if (DirFd >= 0) ::close(DirFd);
  }
  Kind KindOf(const std::string& Name, size_t I);
  const FolderIndex* Index(const std::vector<std::string>& Names);

  int DirFd = -1;
  std::string Folder;      // the folder's host path
  int64_t ListedAt = 0;    // the clock before the folder was read
  struct stat Before {};   // the folder's status before it was read
  std::vector<unsigned char> Types;  // Kind, refined on demand
  std::shared_ptr<const FolderIndex> IndexOf;
  bool IndexTried = false;
};

FolderEntries::FolderEntries() = default;
FolderEntries::~FolderEntries() = default;

FolderEntries::Host& FolderEntries::HostState() {
  if (!host_) host_ = std::make_unique<Host>();
  return *host_;
}

bool FolderEntries::Read(std::string_view Folder) {
  Host& h = HostState();
  if (h.DirFd >= 0) ::close(h.DirFd);
  h.DirFd = -1;
  names_.clear();
  h.Types.clear();
  h.IndexOf.reset();
  h.IndexTried = false;
  HostPath folder;
  if (!ResolveFolder(std::string(Folder), folder)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  h.Folder = folder.Path;
  h.ListedAt = NowNs();
  h.DirFd = ::open(h.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<unsigned char> dirTypes;
  if (h.DirFd < 0 || ::fstat(h.DirFd, &h.Before) != 0 ||
      !ReadNames(h.DirFd, names_, &dirTypes)) {
    SetLastErrorFromErrno();
    names_.clear();
    return false;
  }
  // Names FindFirstFileA cannot report are left out here too.
  size_t kept = 0;
  h.Types.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].size() >= MAX_PATH) continue;
    const unsigned char t = dirTypes[i];
    h.Types.push_back(t == DT_DIR       ? Host::kFolder
                      : t == DT_LNK     ? Host::kLinkUnknown
                      : t == DT_UNKNOWN ? Host::kUnknown
                                        : Host::kFile);
    if (kept != i) names_[kept] = std::move(names_[i]);
    ++kept;
  }
  names_.resize(kept);
  SetLastError(ERROR_SUCCESS);
  return true;
}

const FolderIndex* FolderEntries::Host::Index(const std::vector<std::string>& Names) {
  if (!IndexTried) {
    IndexTried = true;
    IndexOf = GetCurrentFolderIndex(Folder, Names, Before, ListedAt).Index;
  }
  return IndexOf.get();
}

std::string FolderEntries::ShortName(size_t I) {
  return AlternateName(names_[I], [this] { return host_->Index(names_); }, I);
}

bool FolderEntries::Matches(size_t I, std::string_view Pattern) {
  return MatchesEntry(Pattern, names_[I], [this] { return host_->Index(names_); }, I);
}

FolderEntries::Host::Kind FolderEntries::Host::KindOf(const std::string& Name, size_t I) {
  auto& kind = Types[I];
  struct stat st;
  if (kind == kUnknown) {
    kind = ::fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ? kFile
           : S_ISLNK(st.st_mode)                                        ? kLinkUnknown
           : S_ISDIR(st.st_mode)                                        ? kFolder
                                                                        : kFile;
  }
  if (kind == kLinkUnknown) {
    kind = ::fstatat(DirFd, Name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode) ? kLinkToFolder
                                                                              : kLink;
  }
  return static_cast<Kind>(kind);
}

bool FolderEntries::IsDirectory(size_t I) {
  const Host::Kind kind = host_->KindOf(names_[I], I);
  return kind == Host::kFolder || kind == Host::kLinkToFolder;
}

bool FolderEntries::IsLink(size_t I) {
  const Host::Kind kind = host_->KindOf(names_[I], I);
  return kind == Host::kLink || kind == Host::kLinkToFolder;
}

DWORD FolderEntries::Attributes(size_t I) {
  struct stat st;
  if (::fstatat(host_->DirFd, names_[I].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributeCache::Get().Attributes(host_->DirFd, host_->Folder, names_[I], st,
                                          host_->ListedAt);
}

}  // namespace zuv::win
