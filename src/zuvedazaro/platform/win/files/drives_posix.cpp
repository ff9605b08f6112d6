#include "zuvedazaro/platform/win/files/drives.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/shortnames.h"

namespace zuv::win {

namespace {

struct ShareEntry {
  std::string Server;
  std::string Share;
  std::string Folder;
};

struct DriveMap {
  std::array<std::string, 26> Letters;
  std::vector<ShareEntry> Shares;
};

struct DriveState {
  std::shared_mutex Lock;
  bool Loaded = false;
  DriveMap Map;
  std::string Cwd;  // empty until first asked for
};

DriveState& State() {
  static DriveState* state = new DriveState();  // used from other statics' destructors
  return *state;
}

std::string TrimFolder(std::string_view Folder) {
  std::string f(Folder);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

std::string DefaultDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
  if (const passwd* pw = getpwuid(getuid());
      pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    return std::string(pw->pw_dir) + "/.local/share";
  }
  return std::string();
}

DriveMap DefaultMap() {
  DriveMap map;
  const std::string data = DefaultDataHome();
  if (!data.empty()) map.Letters['C' - 'A'] = data + "/zuvedazaro/drive_c";
  map.Letters['Z' - 'A'].assign(1, '/');
  return map;
}

// Entries "X=/folder", "X:=/folder", "\\server\share=/folder" separated by ';'; an empty
// folder removes the mapping. Applied on top of Map.
bool ParseDriveSpec(std::string_view Spec, DriveMap& Map) {
  size_t pos = 0;
  while (pos <= Spec.size()) {
    size_t end = Spec.find(';', pos);
    if (end == std::string_view::npos) end = Spec.size();
    std::string_view entry = Spec.substr(pos, end - pos);
    pos = end + 1;
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = entry.substr(0, eq);
    const std::string_view folder = entry.substr(eq + 1);
    if (!folder.empty() && folder.front() != '/') return false;
    const std::string host = TrimFolder(folder);
    if (key.size() == 2 && key[1] == ':') key.remove_suffix(1);
    if (key.size() == 1) {
      const char c = key[0];
      int index = -1;
      if (c >= 'A' && c <= 'Z') index = c - 'A';
      if (c >= 'a' && c <= 'z') index = c - 'a';
      if (index < 0) return false;
      Map.Letters[index] = host;
      continue;
    }
    WinPath unc;
    DWORD error = 0;
    if (key.size() < 2 || !IsPathSeparator(key[0]) || !IsPathSeparator(key[1]) ||
        !ParseFullPath(key, "C:\\", unc, error) || unc.Root != PathRoot::Unc ||
        !unc.Components.empty() || !IsValidComponent(unc.Server) || !IsValidComponent(unc.Share)) {
      return false;
    }
    std::erase_if(Map.Shares, [&](const ShareEntry& s) {
      return rtl::SameText(s.Server, unc.Server) && rtl::SameText(s.Share, unc.Share);
    });
    if (!host.empty()) Map.Shares.push_back({unc.Server, unc.Share, host});
  }
  return true;
}

// The default C: folder is made on first use, with the folders Windows always has.
void PrepareDefaultDrive(const DriveMap& Map) {
  const std::string data = DefaultDataHome();
  if (data.empty() || Map.Letters['C' - 'A'] != data + "/zuvedazaro/drive_c") return;
  std::error_code ec;
  std::filesystem::create_directories(Map.Letters['C' - 'A'] + "/windows/system32", ec);
}

void LoadLocked(DriveState& S) {
  DriveMap map = DefaultMap();
  if (const char* spec = std::getenv("ZUV_DRIVES"); spec != nullptr) {
    DriveMap custom = map;
    if (ParseDriveSpec(spec, custom)) {
      map = std::move(custom);
    } else {
      std::fprintf(stderr, "zuvedazaro: ZUV_DRIVES is malformed; using the default drives\n");
    }
  }
  PrepareDefaultDrive(map);
  S.Map = std::move(map);
  S.Loaded = true;
}

// Runs Fn with the loaded state under a shared lock.
template <class Fn>
auto WithMap(Fn&& F) {
  DriveState& s = State();
  {
    std::shared_lock<std::shared_mutex> lock(s.Lock);
    if (s.Loaded) return F(s);
  }
  std::unique_lock<std::shared_mutex> lock(s.Lock);
  if (!s.Loaded) LoadLocked(s);
  return F(s);
}

// The host folder that the root of a parsed path stands for; empty when unmapped.
std::string RootFolder(const DriveState& S, const WinPath& P) {
  if (P.Root == PathRoot::Drive) {
    if (P.Drive < 'A' || P.Drive > 'Z') return std::string();
    return S.Map.Letters[P.Drive - 'A'];
  }
  if (P.Root == PathRoot::Unc) {
    for (const ShareEntry& e : S.Map.Shares) {
      if (rtl::SameText(e.Server, P.Server) && rtl::SameText(e.Share, P.Share)) return e.Folder;
    }
  }
  return std::string();
}

std::string JoinHost(const std::string& Folder, std::string_view Name) {
  std::string path = Folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += Name;
  return path;
}

// Lexical normal form of an absolute host path ("/a/./b/../c//" is "/a/c").
std::string NormalHost(std::string_view Host) {
  std::string normal = std::filesystem::path(Host).lexically_normal().string();
  return TrimFolder(normal);
}

std::string CurrentDirLocked(DriveState& S);

std::string HostToWinLocked(const DriveState& S, std::string_view HostPath) {
  if (HostPath.empty() || HostPath.front() != '/') return std::string();
  const std::string host = NormalHost(HostPath);
  // The folder that holds host and is the longest; the first letter wins a tie.
  auto holds = [&](const std::string& folder) -> size_t {
    if (folder.empty()) return 0;
    if (folder == "/") return 1;
    if (host.size() == folder.size() && host == folder) return folder.size();
    if (host.size() > folder.size() && host.compare(0, folder.size(), folder) == 0 &&
        host[folder.size()] == '/') {
      return folder.size();
    }
    return 0;
  };
  size_t best = 0;
  std::string prefix;
  std::string folder;
  for (int i = 0; i < 26; ++i) {
    const size_t len = holds(S.Map.Letters[i]);
    if (len > best) {
      best = len;
      prefix = std::string(1, static_cast<char>('A' + i)) + ":";
      folder = S.Map.Letters[i];
    }
  }
  for (const ShareEntry& e : S.Map.Shares) {
    const size_t len = holds(e.Folder);
    if (len > best) {
      best = len;
      prefix = "\\\\" + e.Server + "\\" + e.Share;
      folder = e.Folder;
    }
  }
  if (best == 0) return std::string();
  std::string rest = host.substr(folder == "/" ? 0 : folder.size());
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (rest.empty() && prefix.size() == 2) rest.assign(1, '\\');
  return prefix + rest;
}

std::string CurrentDirLocked(DriveState& S) {
  if (S.Cwd.empty()) {
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::current_path(ec);
    if (!ec) S.Cwd = HostToWinLocked(S, host.string());
    if (S.Cwd.empty()) S.Cwd = "C:\\";
  }
  return S.Cwd;
}

bool StatPath(const std::string& Path, struct stat& St) { return ::stat(Path.c_str(), &St) == 0; }

}  // namespace

bool SetDriveMap(std::string_view Spec) {
  DriveMap map = DefaultMap();
  if (!ParseDriveSpec(Spec, map)) return false;
  PrepareDefaultDrive(map);
  DriveState& s = State();
  std::unique_lock<std::shared_mutex> lock(s.Lock);
  s.Map = std::move(map);
  s.Loaded = true;
  return true;
}

void ReloadDriveMap() {
  DriveState& s = State();
  std::unique_lock<std::shared_mutex> lock(s.Lock);
  LoadLocked(s);
}

std::string DriveFolder(char Letter) {
  if (Letter >= 'a' && Letter <= 'z') Letter = static_cast<char>(Letter - 32);
  if (Letter < 'A' || Letter > 'Z') return std::string();
  return WithMap([&](DriveState& s) { return s.Map.Letters[Letter - 'A']; });
}

DWORD GetLogicalDrives() {
  return WithMap([](DriveState& s) {
    DWORD mask = 0;
    for (int i = 0; i < 26; ++i) {
      if (!s.Map.Letters[i].empty()) mask |= DWORD{1} << i;
    }
    return mask;
  });
}

std::string HostToWinPath(std::string_view HostPath) {
  return WithMap([&](DriveState& s) { return HostToWinLocked(s, HostPath); });
}

std::string GetCurrentDir() {
  DriveState& s = State();
  {
    std::shared_lock<std::shared_mutex> lock(s.Lock);
    if (s.Loaded && !s.Cwd.empty()) return s.Cwd;
  }
  std::unique_lock<std::shared_mutex> lock(s.Lock);
  if (!s.Loaded) LoadLocked(s);
  return CurrentDirLocked(s);
}

BOOL SetCurrentDirectoryA(const char* lpPathName) {
  if (lpPathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HostPath found;
  if (!ResolvePath(lpPathName, found)) return FALSE;
  if (found.Parsed.Root == PathRoot::Device) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (!found.Exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!found.Directory) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  found.Parsed.TrailingSeparator = false;
  std::string text = FormatWinPath(found.Parsed);
  DriveState& s = State();
  std::unique_lock<std::shared_mutex> lock(s.Lock);
  s.Cwd = std::move(text);
  return TRUE;
}

bool FullPathName(std::string_view Name, std::string& Out) {
  WinPath parsed;
  DWORD error = 0;
  if (!ParseFullPath(Name, GetCurrentDir(), parsed, error)) {
    SetLastError(error);
    return false;
  }
  Out = FormatWinPath(parsed);
  return true;
}

std::optional<std::string> ResolveComponent(const std::string& Folder, std::string_view Name) {
  struct stat st;
  if (::lstat(JoinHost(Folder, Name).c_str(), &st) == 0) return std::string(Name);
  if (errno != ENOENT) return std::nullopt;
  // Other spellings (case, short name) go through the folder's cached index, so a walk that
  // looks up every entry stays linear.
  FolderIndexRef ref = GetFolderIndex(Folder);
  for (int attempt = 0; attempt < 2 && ref.Index; ++attempt) {
    std::optional<std::string> match = ref.Index->Find(Name);
    if (match && ::lstat(JoinHost(Folder, *match).c_str(), &st) == 0) return match;
    if (ref.Settled && !match) return std::nullopt;
    ref = GetFolderIndex(Folder, true);
  }
  return std::nullopt;
}

bool SpelledHostPath(std::string_view Name, std::string& Out) {
  WinPath parsed;
  DWORD error = 0;
  if (!ParseFullPath(Name, GetCurrentDir(), parsed, error)) return false;
  // A name ending in a separator names a folder, which callers treat apart.
  if (parsed.Root == PathRoot::Device || parsed.Components.empty() || parsed.TrailingSeparator) {
    return false;
  }
  std::string path = WithMap([&](DriveState& s) { return RootFolder(s, parsed); });
  if (path.empty()) return false;
  for (const std::string& c : parsed.Components) {
    if (!IsValidComponent(c)) return false;
    path = JoinHost(path, c);
  }
  Out = std::move(path);
  return true;
}

bool ResolvePath(std::string_view Name, HostPath& Out, bool ValidateLast) {
  Out = HostPath();
  DWORD error = 0;
  const bool parsed = ParseFullPath(Name, GetCurrentDir(), Out.Parsed, error);
  if (!parsed) {
    SetLastError(error);
    return false;
  }
  if (Out.Parsed.Root == PathRoot::Device) return true;
  const std::string root = WithMap([&](DriveState& s) { return RootFolder(s, Out.Parsed); });
  struct stat st;
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::vector<std::string>& comps = Out.Parsed.Components;
  for (size_t i = 0; i < comps.size(); ++i) {
    if ((ValidateLast || i + 1 < comps.size()) && !IsValidComponent(comps[i])) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  // The name as written first: when the host path it spells exists, the drive's folder and
  // every component exist as given, which is what the lookup of each component would answer,
  // so one look settles it.
  if (!comps.empty() && IsValidComponent(comps.back())) {
    std::string direct = root;
    for (const std::string& c : comps) direct = JoinHost(direct, c);
    if (StatPath(direct, st)) {
      Out.Path = std::move(direct);
      Out.Exists = true;
      Out.Directory = S_ISDIR(st.st_mode);
      Out.ReadOnly = (st.st_mode & S_IWUSR) == 0;
      return true;
    }
  }
  if (!StatPath(root, st) || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string path = root;
  for (size_t i = 0; i + 1 < comps.size(); ++i) {
    const std::optional<std::string> actual = ResolveComponent(path, comps[i]);
    if (!actual) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    path = JoinHost(path, *actual);
  }
  if (!comps.empty()) {
    if (comps.size() > 1 && (!StatPath(path, st) || !S_ISDIR(st.st_mode))) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    const std::optional<std::string> actual =
        IsValidComponent(comps.back()) ? ResolveComponent(path, comps.back()) : std::nullopt;
    path = JoinHost(path, actual ? *actual : comps.back());
  }
  Out.Path = std::move(path);
  if (StatPath(Out.Path, st)) {
    Out.Exists = true;
    Out.Directory = S_ISDIR(st.st_mode);
    Out.ReadOnly = (st.st_mode & S_IWUSR) == 0;
  } else if (::lstat(Out.Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    Out.DanglingLink = true;
  }
  return true;
}

}  // namespace zuv::win
