/*
 * Answers shell special-folder and taskbar queries on a host whose folders follow the XDG
 * conventions. A CSIDL becomes a host path through SpecialFolderHostPath, then a Windows path
 * through SpecialFolderPath, then an item list in SHGetSpecialFolderLocation; folders that yield
 * no drive path get the item list of a virtual root class instead. The taskbar description is one
 * process-wide value guarded by a mutex, taken from the environment at the first query or set by
 * SetTaskbar.
 */
#include "zuvedazaro/platform/win/shell/shell.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::win {

namespace {

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

std::string Home() { return Env("HOME"); }

// A relative XDG_CONFIG_HOME is ignored just like an unset one, so the result does not depend on
// the current directory.
std::string ConfigHome() {
  const std::string v = Env("XDG_CONFIG_HOME");
  return !v.empty() && v[0] == '/' ? v : Home() + "/.config";
}

std::string DataHome() {
  const std::string v = Env("XDG_DATA_HOME");
  return !v.empty() && v[0] == '/' ? v : Home() + "/.local/share";
}

// A value of user-dirs.dirs: "$HOME/..." or an absolute path in double quotes; empty for
// anything else (the format allows no other forms).
std::string UserDirValue(std::string_view Raw) {
  if (Raw.size() < 2 || Raw.front() != '"' || Raw.back() != '"') return {};
  std::string_view v = Raw.substr(1, Raw.size() - 2);
  // The character after $HOME must be a slash or the end, so "$HOMEX/a" is refused. With
  // HOME=/home/u, "$HOME/Music" becomes "/home/u/Music".
  if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/')) {
    return Home() + std::string(v.substr(5));
  }
  return !v.empty() && v[0] == '/' ? std::string(v) : std::string();
}

std::string WindowsFolder() {
  char buf[MAX_PATH] = {};
  const uint32_t n = GetWindowsDirectoryA(buf, sizeof buf);
  // A result of the buffer's size or more means the path did not fit, so the buffer is used just
  // for lengths strictly between zero and that size.
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("C:\\windows");
}

// Loaded is separate from Bar because an empty Bar is a valid answer: it means there is no
// taskbar, not that the environment is still to be read.
struct TaskbarState {
  std::mutex Lock;
  bool Loaded = false;
  std::optional<TTaskbar> Bar;
};

// The state is allocated once and never deleted, so callers running during static destruction
// still find a live mutex.
TaskbarState& Taskbar() {
  static TaskbarState* state = new TaskbarState();
  return *state;
}

}  // namespace

// Looks in user-dirs.dirs first, then in the environment variable of the same name, then falls
// back to the home directory, or to its Desktop folder for "DESKTOP".
std::string XdgUserDir(std::string_view Name) {
  const std::string key = "XDG_" + std::string(Name) + "_DIR";
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line, found;
  bool inFile = false;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // Comparing everything before the equals sign with the key demands an exact match, so comment
    // lines and longer names are passed over.
    if (eq == std::string::npos || line.compare(0, eq, key) != 0) continue;
    found = UserDirValue(line.substr(eq + 1));  // the last assignment wins, as in the shell
    inFile = true;
  }
  // The environment is asked just when the file has no assignment at all. An assignment with an
  // unusable value leaves found empty and leads straight to the default.
  if (!inFile) {
    const std::string v = Env(key.c_str());
    if (!v.empty()) found = v;
  }
  if (!found.empty()) return found;
  return Name == "DESKTOP" ? Home() + "/Desktop" : Home();
}

// There are three kinds of answer: a host path, an empty string for a virtual folder without a
// directory, and nullopt for a CSIDL not handled here. SHGetSpecialFolderLocation depends on the
// last two staying distinct.
std::optional<std::string> SpecialFolderHostPath(int Csidl) {
  switch (Csidl) {
    case CSIDL_DESKTOP: return XdgUserDir("DESKTOP");
    case CSIDL_PERSONAL: return XdgUserDir("DOCUMENTS");
    case CSIDL_MYMUSIC: return XdgUserDir("MUSIC");
    case CSIDL_MYVIDEO: return XdgUserDir("VIDEOS");
    case CSIDL_MYPICTURES: return XdgUserDir("PICTURES");
    case CSIDL_PROFILE: return Home();
    case CSIDL_APPDATA: return ConfigHome();
    case CSIDL_LOCAL_APPDATA: return DataHome();
    case CSIDL_CONTROLS:
    case CSIDL_PRINTERS:
    case CSIDL_BITBUCKET:
    case CSIDL_DRIVES:
    case CSIDL_NETWORK: return std::string();
    default: return std::nullopt;
  }
}

// The four system folders are answered as Windows paths before the host lookup, which does not
// know them. An empty result means that no file system path exists.
std::string SpecialFolderPath(int Csidl) {
  switch (Csidl) {
    case CSIDL_WINDOWS: return WindowsFolder();
    case CSIDL_SYSTEM: return WindowsFolder() + "\\system32";
    case CSIDL_PROGRAM_FILES: return "C:\\Program Files";
    case CSIDL_COMMON_APPDATA: return "C:\\ProgramData";
    default: break;
  }
  const auto host = SpecialFolderHostPath(Csidl);
  if (!host || host->empty() || (*host)[0] != '/') return {};
  // One trailing slash is removed, so "/home/u/" is converted as "/home/u", while the root "/"
  // stays as it is.
  std::string path = host->size() > 1 && host->back() == '/' ? host->substr(0, host->size() - 1)
                                                             : *host;
  return HostToWinPath(path);
}

namespace {

// The class of a virtual folder's root item.
CLSID VirtualFolderClass(int Csidl) {
  switch (Csidl) {
    case CSIDL_CONTROLS:  // {21EC2020-3AEA-1069-A2DD-08002B30309D}
      return {0x21EC2020, 0x3AEA, 0x1069, {0xA2, 0xDD, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D}};
    case CSIDL_PRINTERS:  // {2227A280-3AEA-1069-A2DE-08002B30309D}
      return {0x2227A280, 0x3AEA, 0x1069, {0xA2, 0xDE, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D}};
    case CSIDL_BITBUCKET:  // {645FF040-5081-101B-9F08-00AA002F954E}
      return {0x645FF040, 0x5081, 0x101B, {0x9F, 0x08, 0x00, 0xAA, 0x00, 0x2F, 0x95, 0x4E}};
    case CSIDL_NETWORK:  // {208D2C60-3AEA-1069-A2D7-08002B30309D}
      return {0x208D2C60, 0x3AEA, 0x1069, {0xA2, 0xD7, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D}};
    default:  // My Computer {20D04FE0-3AEA-1069-A2D8-08002B30309D}
      return {0x20D04FE0, 0x3AEA, 0x1069, {0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D}};
  }
}

}  // namespace

HRESULT SHGetSpecialFolderLocation(HWND /*hwndOwner*/, int nFolder, PIDLIST_ABSOLUTE* ppidl) {
  if (ppidl == nullptr) return E_INVALIDARG;
  *ppidl = 0;
  const bool fixed = nFolder == CSIDL_WINDOWS || nFolder == CSIDL_SYSTEM ||
                     nFolder == CSIDL_PROGRAM_FILES || nFolder == CSIDL_COMMON_APPDATA;
  // The system folders are exempt because SpecialFolderHostPath returns nullopt for them too and
  // would have them rejected as unknown.
  if (!fixed && !SpecialFolderHostPath(nFolder)) return E_INVALIDARG;
  const std::string path = SpecialFolderPath(nFolder);
  std::optional<std::string> bytes;
  if (!path.empty()) bytes = ItemListFromPath(locale::MultiByteToWide(locale::CP_ACP, path));
  // Reached for virtual folders, and also for real ones whose path is empty or has no drive form;
  // the latter get the My Computer class from the default case.
  if (!bytes) bytes = VirtualItemList(VirtualFolderClass(nFolder));
  *ppidl = ILCreateFromBytes(*bytes);
  return *ppidl != 0 ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE pidl, char* pszPath) {
  if (pszPath == nullptr) return FALSE;
  pszPath[0] = '\0';
  std::string bytes;
  if (!ILGetBytes(pidl, bytes)) return FALSE;
  const auto wide = ItemListPath(bytes);
  if (!wide) return FALSE;
  const std::string path = locale::WideToMultiByte(locale::CP_ACP, *wide);
  // The caller's buffer must hold MAX_PATH bytes. A longer path is refused rather than cut, and
  // the buffer then keeps the empty string stored at the start.
  if (path.empty() || path.size() >= MAX_PATH) return FALSE;
  path.copy(pszPath, path.size());
  pszPath[path.size()] = '\0';
  return TRUE;
}

// Creates the desktop settings key and fills in missing Shell Folders values. Running it again is
// harmless to values already present, since they are skipped.
void SeedUserShellFolders() {
  HKEY key = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    RegCloseKey(key);
  }
  if (RegCreateKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const struct {
    const char* Name;
    int Csidl;
  } values[] = {{"Personal", CSIDL_PERSONAL},
                {"My Pictures", CSIDL_MYPICTURES},
                {"Desktop", CSIDL_DESKTOP},
                {"AppData", CSIDL_APPDATA}};
  for (const auto& v : values) {
    if (RegQueryValueExA(key, v.Name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      continue;
    }
    const std::string path = SpecialFolderPath(v.Csidl);
    if (path.empty()) continue;
    // The stored size includes the terminating NUL, as REG_SZ data requires.
    RegSetValueExA(key, v.Name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
  }
  RegCloseKey(key);
}

std::optional<TTaskbar> CurrentTaskbar() {
  TaskbarState& s = Taskbar();
  std::lock_guard<std::mutex> guard(s.Lock);
  if (!s.Loaded) {
    s.Loaded = true;
    const auto parsed = ParseTaskbar(Env("ZUV_TASKBAR"));
    // Text that does not parse counts as no taskbar. Loaded is already set, so it is not parsed
    // again until ReloadTaskbar.
    s.Bar = parsed ? *parsed : std::nullopt;
  }
  return s.Bar;
}

void SetTaskbar(std::optional<TTaskbar> Bar) {
  TaskbarState& s = Taskbar();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Loaded = true;
  s.Bar = Bar;
}

// Just clears the mark; the next CurrentTaskbar call reads the environment again and replaces
// whatever SetTaskbar stored.
void ReloadTaskbar() {
  TaskbarState& s = Taskbar();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Loaded = false;
}

bool TaskbarWindowRect(rtl::TRect& Rect) {
  const auto bar = CurrentTaskbar();
  if (!bar) return false;
  Rect = bar->Rect;
  return true;
}

}  // namespace zuv::win
