/*
 * Runs a folder search as a list taken once and then walked. FindFirstFileA splits the name into
 * folder and pattern, opens the folder and copies its entry names into a FindObject, which the
 * returned handle stands for. It and FindNextFileA both go through Advance, which moves a cursor
 * along that list, tests each name with Matches and fills the caller's record with Describe.
 * Attributes are read only when an entry is reached, through the folder descriptor the object
 * keeps open. MatchesPattern uses none of this state and works on any two strings.
 */
#include "zuvedazaro/platform/win/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/attrib.h"
#include "zuvedazaro/platform/win/drives.h"
#include "zuvedazaro/platform/win/paths.h"
#include "zuvedazaro/platform/win/shortnames.h"

namespace zuv::win {

namespace {

char Fold(char C) noexcept { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

// "*" and "?" with the zero-width "?" at the end of the name or before a dot; iterative, with
// one backtracking point for the last "*", so the cost is at most pattern x name.
bool MatchCore(std::string_view P, std::string_view N) noexcept {
  // p and n are the read positions. starP and starN remember the last "*" and where in the name
  // its run currently ends.
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::string_view::npos;
  size_t starN = 0;
  // Goes on while either side has characters left, so a trailing "*" or "?" is still consumed
  // after the name has ended.
  while (n < N.size() || p < P.size()) {
    if (p < P.size()) {
      const char pc = P[p];
      if (pc == '*') {
        starP = p++;
        starN = n;
        continue;
      }
      if (pc == '?') {
        if (n == N.size() || N[n] == '.') {
          ++p;  // matches nothing here
          continue;
        }
        ++p;
        ++n;
        continue;
      }
      if (n < N.size() && Fold(pc) == Fold(N[n])) {
        ++p;
        ++n;
        continue;
      }
    }
    // On a mismatch the last "*" takes one more character and the rest of the pattern starts again
    // behind it. For "*.txt" and "a.b.txt" starN goes 0, 1, 2, 3 until ".txt" fits. Once the star
    // has taken the whole name there is nothing left to try.
    if (starP != std::string_view::npos && starN < N.size()) {
      p = starP + 1;
      n = ++starN;
      continue;
    }
    return false;
  }
  return true;
}

// The state of one search. It owns DirFd, so dropping the last reference ends the search and
// closes the folder.
class FindObject : public KernelObject {
 public:
  ~FindObject() override {
    if (DirFd >= 0) ::close(DirFd);
  }
  std::string Folder;   // host folder
  std::string Pattern;  // empty for a single named entry
  int DirFd = -1;
  std::vector<std::string> Names;  // ".", ".." (when delivered) and the folder's entries
  size_t Next = 0;
  FolderIndexRef Index;  // fetched on first need of a short name
  // Kept apart from Index so that a fetch that gave no index is not repeated for each entry.
  bool IndexTried = false;

  const FolderIndex* ShortNames() {
    if (!IndexTried) {
      IndexTried = true;
      Index = GetFolderIndex(Folder);
    }
    return Index.Index.get();
  }
};

bool HasWildcards(std::string_view S) noexcept {
  return S.find_first_of("*?") != std::string_view::npos;
}

std::string JoinHost(const std::string& Folder, std::string_view Name) {
  std::string path = Folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += Name;
  return path;
}

// Fills Data for entry Name of the search; false when the entry has gone or its name does
// not fit.
bool Describe(FindObject& F, const std::string& Name, WIN32_FIND_DATAA& Data) {
  // Strictly less, so that a terminating zero still fits: 259 bytes is the longest name reported.
  if (Name.size() >= MAX_PATH) return false;
  const std::string host =
      Name == "." ? F.Folder : (Name == ".." ? JoinHost(F.Folder, "..") : JoinHost(F.Folder, Name));
  struct statx sx{};
  if (::statx(F.DirFd, Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
              STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  // The mode handed to HostAttributes is that of the entry itself, so a link is still seen as a
  // link. Size and times come from its target when that can be reached; for a dangling link the
  // second call fails and the link's own values stay.
  struct stat st{};
  st.st_mode = sx.stx_mode;
  if (S_ISLNK(sx.stx_mode)) {
    struct statx tx{};
    if (::statx(F.DirFd, Name.c_str(), AT_STATX_DONT_SYNC, STATX_BASIC_STATS | STATX_BTIME, &tx) ==
        0) {
      sx = tx;
    }
  }
  // Clearing the whole record also zero-terminates both names, since the copies below write no
  // terminator.
  Data = WIN32_FIND_DATAA();
  Data.dwFileAttributes = HostAttributes(host, Name, st);
  const bool dir = (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const uint64_t size = dir ? 0 : sx.stx_size;
  // The 64-bit size is split in two halves: 5 GiB gives high 1 and low 1073741824.
  Data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  Data.nFileSizeLow = static_cast<DWORD>(size);
  Data.ftLastAccessTime = UnixToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  Data.ftLastWriteTime = UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // Not every file system records a birth time. The earlier of the change and modification times
  // then stands in for it.
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    Data.ftCreationTime = UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  } else {
    const auto& c = sx.stx_ctime;
    const auto& m = sx.stx_mtime;
    const bool cFirst = c.tv_sec < m.tv_sec || (c.tv_sec == m.tv_sec && c.tv_nsec < m.tv_nsec);
    Data.ftCreationTime = cFirst ? UnixToFileTime(c.tv_sec, c.tv_nsec)
                                 : UnixToFileTime(m.tv_sec, m.tv_nsec);
  }
  std::memcpy(Data.cFileName, Name.data(), Name.size());
  if (Name != "." && Name != ".." && !IsShortName(Name)) {
    if (const FolderIndex* index = F.ShortNames()) {
      const std::string alias = index->ShortName(Name);
      // An alias that would leave no room for the zero is dropped, and the field stays empty.
      if (alias.size() < sizeof(Data.cAlternateFileName)) {
        std::memcpy(Data.cAlternateFileName, alias.data(), alias.size());
      }
    }
  }
  return true;
}

// An empty Pattern means the list holds one name that was already resolved. Otherwise the long
// name is tried first, so the index is only fetched when that fails and the entry can have a
// different short name.
bool Matches(FindObject& F, const std::string& Name) {
  if (F.Pattern.empty()) return true;
  if (MatchesPattern(F.Pattern, Name)) return true;
  if (Name == "." || Name == ".." || IsShortName(Name)) return false;
  const FolderIndex* index = F.ShortNames();
  return index != nullptr && MatchesPattern(F.Pattern, index->ShortName(Name));
}

// The next matching entry at or after F.Next; false at the end.
bool Advance(FindObject& F, WIN32_FIND_DATAA& Data) {
  while (F.Next < F.Names.size()) {
    // The cursor moves before the tests, so an entry that does not match or has vanished is passed
    // over for good.
    const std::string& name = F.Names[F.Next++];
    if (Matches(F, name) && Describe(F, name, Data)) return true;
  }
  return false;
}

HANDLE Fail(DWORD Error) {
  SetLastError(Error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool MatchesPattern(std::string_view Pattern, std::string_view Name) noexcept {
  if (Pattern == "*" || Pattern == "*.*") return true;
  // "read.*" first needs a real dot; if that fails, "read" alone is tried against names without
  // one, so the file "read" matches too.
  if (Pattern.size() >= 2 && Pattern.substr(Pattern.size() - 2) == ".*") {
    if (MatchCore(Pattern, Name)) return true;
    return Name.find('.') == std::string_view::npos &&
           MatchCore(Pattern.substr(0, Pattern.size() - 2), Name);
  }
  // "*." becomes "*" limited to names without a dot: "makefile" matches, "a.txt" does not. A
  // pattern made of dots alone is left as it is.
  if (!Pattern.empty() && Pattern.back() == '.' && Pattern.find_first_not_of('.') !=
                                                       std::string_view::npos) {
    while (!Pattern.empty() && Pattern.back() == '.') Pattern.remove_suffix(1);
    return Name.find('.') == std::string_view::npos && MatchCore(Pattern, Name);
  }
  return MatchCore(Pattern, Name);
}

HANDLE FindFirstFileA(const char* lpFileName, WIN32_FIND_DATAA* lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::string_view name(lpFileName);
  // The pattern is taken from the name as given: the parser would trim the trailing dots
  // that "*." relies on.
  size_t split = name.find_last_of("\\/");
  std::string folderText;
  std::string pattern;
  // The separator stays with the folder: "C:\dir\*.txt" gives "C:\dir\" and "*.txt". Without a
  // separator, "C:*.txt" gives "C:" and "*.txt".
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
  if (folderText.empty()) folderText = GetCurrentDir();
  HostPath folder;
  if (!ResolvePath(folderText, folder)) return Fail(ERROR_PATH_NOT_FOUND);
  if (folder.Parsed.Root == PathRoot::Device || !folder.Exists || !folder.Directory) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  // From here on each early return destroys the object and thereby closes the descriptor.
  auto find = std::make_shared<FindObject>();
  find->Folder = folder.Path;
  find->DirFd = ::open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (find->DirFd < 0) return Fail(ErrorFromErrno(errno));
  if (!HasWildcards(pattern)) {
    if (!IsValidComponent(pattern)) return Fail(ERROR_INVALID_NAME);
    const std::optional<std::string> actual = ResolveComponent(folder.Path, pattern);
    if (!actual) return Fail(ERROR_FILE_NOT_FOUND);
    // Pattern stays empty here, which makes Matches accept this single name.
    find->Names.push_back(*actual);
  } else {
    find->Pattern = pattern;
    if (!folder.Parsed.Components.empty()) {
      find->Names.emplace_back(".");
      find->Names.emplace_back("..");
    }
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // DirFd stays open for the statx calls in Describe.
    const int fd = ::dup(find->DirFd);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
      if (fd >= 0) ::close(fd);
      return Fail(ErrorFromErrno(errno));
    }
    while (const dirent* entry = ::readdir(dir)) {
      // These two were added above, or left out on purpose at a root.
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      find->Names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  // The first match is found before a handle exists, so a search without a match leaves nothing
  // for the caller to close.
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
  // The cursor stays at the end, so further calls fail in the same way.
  if (!Advance(*find, *lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  // Checks the kind first, so that a handle to some other object is not closed through this call.
  if (!LookupHandleAs<FindObject>(hFindFile)) return FALSE;
  return CloseHandle(hFindFile);
}

}  // namespace zuv::win
