/*
 * Picks an icon for a file on a POSIX host and hands it out as a Windows icon handle.
 * SHGetFileInfoA goes by type alone, while ExtractAssociatedIconA first tries the picture inside
 * an executable or icon file. Both then reach TypeIcon, which matches the name against the MIME
 * globs, looks for a theme PNG of the exact size and otherwise draws a built-in picture. The
 * setters change g_settings under g_mutex, and each lookup reads it afresh, so a change takes
 * effect at the next call; parsed MIME data stays cached for each list of data folders.
 */
#include "zuvedazaro/platform/win/shell/fileinfo.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/gdi/iconfile.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"

namespace zuv::win {

namespace {

// ExtractAssociatedIconA needs the NUL within this many bytes, so the longest path it takes has
// 2049 characters.
constexpr size_t kMaxIconPath = 2050;
constexpr std::streamoff kMaxThemeFile = 1 << 20;

// Overrides set by the program. An unset builtin or an empty string leaves the choice to the
// environment and then to the defaults.
struct Settings {
  std::optional<bool> builtin;
  std::string theme;
  std::string dirs;
};

// Guards g_settings. Readers copy what they need and let go of the lock before any file work.
std::mutex g_mutex;
Settings g_settings;

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

// An override of false counts as well: it beats ZUV_FILE_ICONS=builtin, which is read only while
// nothing is set.
bool BuiltinForced() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_settings.builtin) return *g_settings.builtin;
  return Env("ZUV_FILE_ICONS") == "builtin";
}

// The themes to search, best first: the override, ZUV_ICON_THEME or Adwaita, and then hicolor as
// the common fallback, which is not listed twice when it is the chosen theme itself.
std::vector<std::string> Themes() {
  std::string theme;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    theme = g_settings.theme;
  }
  if (theme.empty()) theme = Env("ZUV_ICON_THEME");
  if (theme.empty()) theme = "Adwaita";
  std::vector<std::string> out{theme};
  if (theme != "hicolor") out.push_back("hicolor");
  return out;
}

// The folders that hold mime, icons and applications, best first. An override replaces both the
// user's folder and the system's.
std::vector<std::string> DataDirs() {
  std::string dirs;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    dirs = g_settings.dirs;
  }
  if (dirs.empty()) {
    std::string home = Env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset. Without HOME too, the list begins with a bare
    // colon, and the empty piece is dropped by the loop below.
    if (home.empty() || home[0] != '/') {
      const std::string h = Env("HOME");
      home = h.empty() ? "" : h + "/.local/share";
    }
    std::string system = Env("XDG_DATA_DIRS");
    if (system.empty()) system = "/usr/local/share:/usr/share";
    dirs = home + ":" + system;
  }
  std::vector<std::string> out;
  std::stringstream s(dirs);
  std::string d;
  while (std::getline(s, d, ':')) {
    if (!d.empty() && d[0] == '/') out.push_back(d);
  }
  return out;
}

std::string Lower(std::string_view S) {
  std::string out(S);
  // The cast matters: tolower is undefined for the negative values a plain char can have for bytes
  // above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One line of a globs2 file. The glob is stored in lower case unless case_sensitive is set, and
// MimeOf relies on that when it picks the spelling to match.
struct GlobRule {
  int weight;
  std::string mime, glob;
  bool case_sensitive;
};

// The MIME database of a set of data folders: the rules of every globs2 and the icon maps.
struct MimeDb {
  // True once a globs2 could be opened in some folder, even if it gave no rule. TypeIcon uses it
  // to choose between the database and the extension table.
  bool present = false;
  std::vector<GlobRule> globs;
  std::map<std::string, std::string> icons, generic;
};

// Splits each line at its first colon. A missing file simply adds nothing.
void ReadMap(const std::string& File, std::map<std::string, std::string>& Out) {
  std::ifstream in(File);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    Out.emplace(line.substr(0, colon), line.substr(colon + 1));  // the first folder wins
  }
}

// The key is the ordered folder list, since the order decides which entry wins. An entry stays for
// the life of the process, so later changes on disk are not seen. The lock is held while loading,
// which keeps two threads from parsing the same files.
std::shared_ptr<const MimeDb> LoadDb(const std::vector<std::string>& Dirs) {
  static std::mutex cache_mutex;
  static std::map<std::vector<std::string>, std::shared_ptr<const MimeDb>> cache;
  std::lock_guard<std::mutex> lock(cache_mutex);
  if (auto it = cache.find(Dirs); it != cache.end()) return it->second;
  auto db = std::make_shared<MimeDb>();
  for (const std::string& d : Dirs) {
    std::ifstream in(d + "/mime/globs2");
    if (!in) continue;
    db->present = true;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // weight:type:glob[:flags[:...]]
      std::vector<std::string> f;
      std::stringstream s(line);
      std::string part;
      while (std::getline(s, part, ':')) f.push_back(part);
      // For example, 50:text/plain:*.txt gives weight 50, type text/plain and glob *.txt. Lines
      // with fewer than three fields or an empty glob are skipped; a weight that is not a number
      // becomes 0.
      if (f.size() < 3 || f[2].empty()) continue;
      GlobRule r{std::atoi(f[0].c_str()), f[1], f[2],
                 f.size() > 3 && f[3].find("cs") != std::string::npos};
      if (!r.case_sensitive) r.glob = Lower(r.glob);
      db->globs.push_back(std::move(r));
    }
    ReadMap(d + "/mime/icons", db->icons);
    ReadMap(d + "/mime/generic-icons", db->generic);
  }
  cache.emplace(Dirs, db);
  return db;
}

// Cuts at either kind of slash, because callers may pass Windows paths as well as host paths.
std::string BaseName(std::string_view Name) {
  const size_t slash = Name.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? Name : Name.substr(slash + 1));
}

// The highest weight wins, then the longest glob: at equal weight *.tar.gz (8 characters) beats
// *.gz (4) for a.tar.gz. On a full tie the earlier rule stays, so folder order counts. The result
// is empty when no rule matches.
std::string MimeOf(const MimeDb& Db, std::string_view Name) {
  const std::string base = BaseName(Name), lower = Lower(base);
  const GlobRule* best = nullptr;
  for (const GlobRule& r : Db.globs) {
    const std::string& subject = r.case_sensitive ? base : lower;
    // FNM_NOESCAPE makes a backslash in a glob an ordinary character.
    if (fnmatch(r.glob.c_str(), subject.c_str(), FNM_NOESCAPE) != 0) continue;
    if (!best || r.weight > best->weight ||
        (r.weight == best->weight && r.glob.size() > best->glob.size())) {
      best = &r;
    }
  }
  return best ? best->mime : "";
}

// Decides by the part before the slash, so text/html is ficText, and then by the list of program
// types. An empty type ends as ficOther.
TFileIconClass ClassOfMime(const std::string& Mime) {
  static const char* const kApplications[] = {
      "application/x-executable",    "application/x-ms-dos-executable",
      "application/x-msdownload",    "application/x-msi",
      "application/x-sharedlib",     "application/vnd.microsoft.portable-executable",
      "application/x-msdos-program", "application/x-ms-ne-executable",
      "application/x-shellscript",   "application/x-bat"};
  if (Mime == "inode/directory") return ficFolder;
  const std::string media = Mime.substr(0, Mime.find('/'));
  if (media == "text") return ficText;
  if (media == "image") return ficImage;
  if (media == "audio") return ficAudio;
  if (media == "video") return ficVideo;
  for (const char* a : kApplications) {
    if (Mime == a) return ficApplication;
  }
  return ficOther;
}

// The class of a name's extension when there is no MIME database.
TFileIconClass ClassOfExtension(std::string_view Name) {
  static const std::map<std::string, TFileIconClass> kTable = {
      {"txt", ficText},        {"log", ficText},        {"ini", ficText},
      {"csv", ficText},        {"md", ficText},         {"htm", ficText},
      {"html", ficText},       {"xml", ficText},        {"pas", ficText},
      {"c", ficText},          {"cpp", ficText},        {"h", ficText},
      {"bmp", ficImage},       {"png", ficImage},       {"jpg", ficImage},
      {"jpeg", ficImage},      {"gif", ficImage},       {"ico", ficImage},
      {"tif", ficImage},       {"tiff", ficImage},      {"wav", ficAudio},
      {"mp3", ficAudio},       {"ogg", ficAudio},       {"flac", ficAudio},
      {"avi", ficVideo},       {"mp4", ficVideo},       {"mkv", ficVideo},
      {"mov", ficVideo},       {"mpg", ficVideo},       {"exe", ficApplication},
      {"dll", ficApplication}, {"com", ficApplication}, {"bat", ficApplication},
      {"cmd", ficApplication}, {"msi", ficApplication}};
  const std::string base = BaseName(Name);
  // Only the last dot counts: a.tar.gz is looked up as gz, which the table lacks, and gives
  // ficOther, while a file named just .txt gives ficText.
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) return ficOther;
  const auto it = kTable.find(Lower(base.substr(dot + 1)));
  return it == kTable.end() ? ficOther : it->second;
}

// The icon names to try for a MIME type, in order.
std::vector<std::string> IconNames(const MimeDb& Db, const std::string& Mime) {
  // From the most exact name to the broadest: image/png gives its entry in the icons map if there
  // is one, image-png, its generic icon if there is one, and last image-x-generic.
  std::vector<std::string> names;
  if (auto it = Db.icons.find(Mime); it != Db.icons.end()) names.push_back(it->second);
  std::string dashed = Mime;
  std::replace(dashed.begin(), dashed.end(), '/', '-');
  names.push_back(dashed);
  if (auto it = Db.generic.find(Mime); it != Db.generic.end()) names.push_back(it->second);
  names.push_back(Mime.substr(0, Mime.find('/')) + "-x-generic");
  return names;
}

// Reads four bytes, high byte first as PNG stores them. The caller must make sure that At + 4 lies
// within the string.
uint32_t BE32(const std::string& S, size_t At) {
  const auto* u = reinterpret_cast<const uint8_t*>(S.data() + At);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

// The icon of a theme's PNG of the name at exactly Size x Size, its pixels decoded and its
// bytes kept, or null. A PNG that does not decode is passed over like a missing one.
std::shared_ptr<IconObject> ThemeIcon(const std::vector<std::string>& Names, int32_t Size,
                                      std::initializer_list<const char*> Contexts = {"mimetypes",
                                                                                     "places"}) {
  const std::string sz = std::to_string(Size) + "x" + std::to_string(Size);
  // The theme is the outermost loop, so a generic name found in the chosen theme beats an exact
  // name found only in hicolor. Within a theme the order of names comes before that of folders.
  for (const std::string& theme : Themes()) {
    for (const std::string& name : Names) {
      // The name becomes part of a path, so one with a slash or a leading dot is passed over. This
      // also skips an Icon= value that is a full path.
      if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') continue;
      for (const std::string& dir : DataDirs()) {
        for (const char* context : Contexts) {
          std::ifstream in(dir + "/icons/" + theme + "/" + sz + "/" + context + "/" + name + ".png",
                           std::ios::binary | std::ios::ate);
          if (!in) continue;
          // The stream was opened at its end, so the position is the file's size; the seek back to
          // 0 must come before the read.
          const std::streamoff size = in.tellg();
          // A PNG signature (8 bytes) and its IHDR chunk (25) take 33 bytes, so the fixed offsets
          // below stay inside the data. A failed tellg gives -1 and is refused here too.
          if (size < 33 || size > kMaxThemeFile) continue;
          std::string data(static_cast<size_t>(size), '\0');
          in.seekg(0);
          if (!in.read(data.data(), size)) continue;
          // IHDR holds the width at byte 16 and the height at byte 20. Both must equal Size,
          // whatever the folder's name promises, as nothing is scaled here.
          if (data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0 ||
              BE32(data, 16) != static_cast<uint32_t>(Size) ||
              BE32(data, 20) != static_cast<uint32_t>(Size)) {
            continue;
          }
          auto icon = std::make_shared<IconObject>();
          try {
            DecodeIconPng(data, icon->Color, icon->Mask);
          } catch (const rtl::Exception&) {
            continue;
          }
          // Moved only after decoding, which still reads the data.
          icon->Png = std::move(data);
          return icon;
        }
      }
    }
  }
  return nullptr;
}

// The built-in picture of a class at Size x Size: a folder, or a page with a folded corner
// marked in the class's colour.
std::shared_ptr<IconObject> BuiltinIcon(TFileIconClass Class, int32_t S) {
  auto icon = std::make_shared<IconObject>();
  icon->Mask = std::make_shared<Dib>(S, S, 1);
  icon->Color = std::make_shared<Dib>(S, S, 32);
  // A set mask bit means transparent. The mask starts all set and put clears the bit of each pixel
  // it draws, so whatever is not drawn lets the background through.
  std::memset(icon->Mask->Bits(), 0xFF, icon->Mask->BitsSize());
  const auto put = [&](int32_t x, int32_t y, rtl::TColor c) {
    icon->Mask->SetValue(x, y, 0);
    icon->Color->SetPixel(x, y, c);
  };
  constexpr rtl::TColor kEdge = 0x404040, kPaper = 0xFFFFFF;
  if (Class == ficFolder) {
    // At size 32 the folder fills rows 4 to 27, and rows 4 to 7 have only the left 16 columns,
    // which form the tab.
    for (int32_t y = S / 8; y < S * 7 / 8; ++y)
      for (int32_t x = 0; x < S; ++x) {
        if (y < S / 4 && x >= S / 2) continue;  // the tab
        const bool edge = x == 0 || x == S - 1 || y == S / 8 || y == S * 7 / 8 - 1;
        put(x, y, edge ? 0x0080A0 : 0x40C8F0);
      }
    return icon;
  }
  // Indexed by the class value, so the order must follow TFileIconClass. A 0 means a plain page.
  // Folders have returned above and never get here.
  static const rtl::TColor kMarks[] = {0, 0x808080, 0x00A000, 0x800080, 0x0000C0, 0xC00000};
  const rtl::TColor mark = kMarks[Class];
  // At size 32 the page spans columns 4 to 27 and the fold is 8 wide.
  const int32_t left = S / 8, right = S - S / 8, fold = S / 4;
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = left; x < right; ++x) {
      // At size 32 the fold starts at column 20: row 0 loses columns 21 to 27, row 3 loses 24 to
      // 27 and row 7 none. The pixels where both sides are equal form the slanted edge.
      if (x - (right - fold) > y) continue;  // the folded corner
      const bool edge =
          x == left || x == right - 1 || y == 0 || y == S - 1 || x - (right - fold) == y;
      rtl::TColor c = edge ? kEdge : kPaper;
      // At size 32 text gets lines on every third row from 12 to 30, and the other marked classes
      // a solid band over rows 16 to 23. The border keeps its own colour.
      if (!edge && mark != 0) {
        if (Class == ficText) {
          if (y > S / 3 && y % 3 == 0 && x > left + 1 && x < right - 2) c = mark;
        } else if (y >= S / 2 && y < S * 3 / 4 && x > left && x < right - 1) {
          c = mark;
        }
      }
      put(x, y, c);
    }
  return icon;
}

// Takes over the object and puts the hot spot at the centre, 16, 16 for a 32 x 32 icon. The mask
// must be set, since its size is used.
HICON NewIcon(std::shared_ptr<IconObject> Icon) {
  Icon->Icon = true;
  Icon->HotX = static_cast<DWORD>(Icon->Mask->Width() / 2);
  Icon->HotY = static_cast<DWORD>(Icon->Mask->Height() / 2);
  return AddObjectHandle(hkIcon, std::move(Icon));
}

// The carriage return is stripped as well, so files with CRLF line ends read the same. Text of
// blanks alone gives an empty string.
std::string Trim(std::string S) {
  const size_t a = S.find_first_not_of(" \t\r");
  const size_t b = S.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : S.substr(a, b - a + 1);
}

// The value of Key in [Section] of an INI-style desktop file, or "".
std::string DesktopValue(const std::string& File, const std::string& Section,
                         const std::string& Key) {
  std::ifstream in(File);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other heading ends the section, and a repeated heading opens it again.
      inside = line == "[" + Section + "]";
      continue;
    }
    const size_t eq = line.find('=');
    // The key must match in full, so Icon does not pick up a translated Icon[de]. The first match
    // is returned even if its value is empty.
    if (inside && eq != std::string::npos && Trim(line.substr(0, eq)) == Key) {
      return Trim(line.substr(eq + 1));
    }
  }
  return "";
}

// The icon name of the program the desktop's association lists (mimeapps.list, [Default
// Applications]) give for Mime: the Icon= of its desktop entry; "" when there is none.
std::string AssociatedProgramIcon(const std::string& Mime) {
  // The lists are collected in order of precedence: the user's configuration, the system's, and
  // then the applications folder of each data folder.
  std::vector<std::string> lists;
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    const std::string h = Env("HOME");
    config = h.empty() ? "" : h + "/.config";
  }
  if (!config.empty()) lists.push_back(config + "/mimeapps.list");
  std::string system = Env("XDG_CONFIG_DIRS");
  if (system.empty()) system = "/etc/xdg";
  std::stringstream s(system);
  for (std::string d; std::getline(s, d, ':');) {
    if (!d.empty() && d[0] == '/') lists.push_back(d + "/mimeapps.list");
  }
  const std::vector<std::string> data = DataDirs();
  for (const std::string& d : data) lists.push_back(d + "/applications/mimeapps.list");
  for (const std::string& list : lists) {
    const std::string ids = DesktopValue(list, "Default Applications", Mime);
    std::stringstream idss(ids);
    // A value may name several entries, as in a.desktop;b.desktop; and they are tried in turn. One
    // that is not installed or has no icon leads on to the next, and after the last to the next
    // list.
    for (std::string id; std::getline(idss, id, ';');) {
      id = Trim(id);
      // An id is used as a file name below applications, so one with a slash or a leading dot is
      // not accepted.
      if (id.empty() || id.find('/') != std::string::npos || id[0] == '.') continue;
      for (const std::string& d : data) {
        const std::string icon = DesktopValue(d + "/applications/" + id, "Desktop Entry", "Icon");
        if (!icon.empty()) return icon;
      }
    }
  }
  return "";
}

// The icon of a name's type at Size; with Program, the icon of the program associated with the
// type when the theme has it.
HICON TypeIcon(std::string_view Name, bool Folder, int32_t Size, TFileIconClass& Class,
               bool Program = false) {
  const auto db = LoadDb(DataDirs());
  const std::string mime = Folder ? "inode/directory" : (db->present ? MimeOf(*db, Name) : "");
  // Class is set from the type before any icon is sought, so it is the same whether the picture
  // comes from a theme or is built in.
  Class = Folder ? ficFolder : (db->present ? ClassOfMime(mime) : ClassOfExtension(Name));
  std::shared_ptr<IconObject> icon;
  // Without a MIME database the themes are not searched at all, and the built-in picture is used.
  if (!BuiltinForced() && db->present) {
    if (Program && !mime.empty()) {
      const std::string app = AssociatedProgramIcon(mime);
      if (!app.empty()) icon = ThemeIcon({app}, Size, {"apps"});
    }
    if (!icon) {
      // A name of unknown type is looked up as application/octet-stream, which also tries
      // application-x-generic. Class stays ficOther.
      icon = ThemeIcon(IconNames(*db, mime.empty() ? "application/octet-stream" : mime), Size);
    }
  }
  if (!icon) icon = BuiltinIcon(Class, Size);
  return NewIcon(std::move(icon));
}

// An icon object from an icon file in memory, or null when it is not one.
std::shared_ptr<IconObject> DecodeIcon(const std::string& Data) {
  // A decoding error becomes null, so that callers can go on to the type's icon.
  try {
    uint16_t type = 0;
    std::vector<TIconImage> images;
    std::shared_ptr<IconObject> icon;
    DecodeIconFile(Data, type, images, icon);
    return icon;
  } catch (const rtl::Exception&) {
    return nullptr;
  }
}

// An empty result stands for every failure: a file that is missing, empty, larger than Limit or
// cut short while reading.
std::string ReadHostFile(const std::string& Path, uint64_t Limit) {
  std::ifstream in(Path, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<uint64_t>(size) > Limit) return "";
  std::string data(static_cast<size_t>(size), '\0');
  in.seekg(0);
  return in.read(data.data(), size) ? data : "";
}

// The first image of an icon file, as a one-image icon file.
std::shared_ptr<IconObject> FirstIcoImage(const std::string& Host) {
  const std::string file = ReadHostFile(Host, uint64_t{1} << 30);
  TIconDirectory dir;
  // The parser gets only the leading bytes but the full file size as well.
  if (!ParseIconDirectory(std::string_view(file).substr(0, kMaxIconDirBytes), file.size(), dir)) {
    return nullptr;
  }
  TIconDirEntry e = dir.Entries.front();
  std::string one;
  AppendLE16(one, 0);
  AppendLE16(one, dir.Type);
  AppendLE16(one, 1);
  // The old offset is saved first, because the next line overwrites it in the copied entry.
  const uint32_t at = e.dwImageOffset;
  // The image now follows a 6-byte header and a single 16-byte entry, so it starts at 22.
  e.dwImageOffset = 22;
  // The entry is written as raw memory, so TIconDirEntry must keep the 16-byte little-endian
  // layout of the file format.
  one.append(reinterpret_cast<const char*>(&e), sizeof e);
  one.append(file, at, e.dwBytesInRes);
  auto icon = DecodeIcon(one);
  // Type 1 is an icon and 2 a cursor; a cursor keeps the flag the decoder gave it.
  if (icon && dir.Type == 1) icon->Icon = true;
  return icon;
}

// The image nearest to 32 x 32 of the first icon group of an executable.
std::shared_ptr<IconObject> ExecutableIcon(const std::string& WinName) {
  // Loaded as data only, so none of the module's code runs. The loader takes the Windows name, not
  // the host path.
  const HMODULE m = LoadLibraryExA(WinName.c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  if (m == 0) return nullptr;
  std::shared_ptr<IconObject> icon;
  for (const ResourceInfo& r : ListResources(m)) {
    // Type 14 is RT_GROUP_ICON. Only the first group is tried: the loop ends after it whether or
    // not it decodes, and by break, so that the module is still freed.
    if (r.Type != "#14") continue;
    const auto* g = static_cast<const char*>(LockResource(LoadResource(m, r.Handle)));
    if (g == nullptr) break;
    const std::string group(g, SizeofResource(m, r.Handle));
    std::vector<uint16_t> numbers;
    if (!ParseIconGroup(group, numbers)) break;
    // An icon file of the group's images that are present.
    std::string head, images;
    uint16_t count = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
      // A group names its images by resource number, where an icon file has offsets. Images that
      // are absent or empty are left out, so count can be less than the group's own number.
      const HRSRC ir = FindResourceA(m, MAKEINTRESOURCEA(numbers[i]), RT_ICON);
      if (ir == 0) continue;
      const auto* p = static_cast<const char*>(LockResource(LoadResource(m, ir)));
      const DWORD size = SizeofResource(m, ir);
      if (p == nullptr || size == 0) continue;
      // The first 8 bytes of an entry (size, colours, planes and depth) are the same in both
      // formats. The length and a 4-byte offset follow, making 16 bytes; the length is that of the
      // resource itself.
      head.append(group, kIconDirHeader + i * kGroupEntrySize, 8);
      AppendLE32(head, size);
      AppendLE32(head, static_cast<uint32_t>(images.size()));  // made absolute below
      images.append(p, size);
      ++count;
    }
    if (count == 0) break;
    std::string file;
    AppendLE16(file, 0);
    AppendLE16(file, 1);
    AppendLE16(file, count);
    // Two images of 744 and 296 bytes have offsets 0 and 744 so far. The base is 6 + 32 = 38, so
    // they become 38 and 782.
    const uint32_t base = 6 + 16u * count;
    for (uint16_t i = 0; i < count; ++i) {
      PutLE32(head.data() + 16 * i + 12, GetLE32(head.data() + 16 * i + 12) + base);
    }
    icon = DecodeIcon(file + head + images);
    break;
  }
  // The image bytes were copied into strings above, so no pointer into the module is needed any
  // more.
  FreeLibrary(m);
  return icon;
}

}  // namespace

// Goes by the name alone; the file need not exist. The result is empty without a database or a
// matching rule.
std::string FileMimeType(std::string_view Name) {
  const auto db = LoadDb(DataDirs());
  return db->present ? MimeOf(*db, Name) : "";
}

uintptr_t SHGetFileInfoA(const char* Path, DWORD FileAttributes, SHFILEINFOA* Info,
                         uint32_t InfoSize, uint32_t Flags) {
  if (Path == nullptr || Info == nullptr || InfoSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  constexpr uint32_t kKnown = SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
  // Flags outside the known set are refused rather than ignored, and SHGFI_ICON must be among
  // them.
  if ((Flags & ~kKnown) != 0 || (Flags & SHGFI_ICON) == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  bool folder = (FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // With SHGFI_USEFILEATTRIBUTES the path need not exist and the caller's attributes say whether
  // it is a folder. Otherwise the disk decides and they are ignored.
  if ((Flags & SHGFI_USEFILEATTRIBUTES) == 0) {
    HostPath host;
    if (!ResolvePath(Path, host) || !host.Exists) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    folder = host.Directory;
  }
  TFileIconClass cls = ficOther;
  const HICON icon = TypeIcon(Path, folder, (Flags & SHGFI_SMALLICON) ? 16 : 32, cls);
  Info->hIcon = icon;
  // This is the class number, not an index into an image list.
  Info->iIcon = cls;
  return 1;
}

HICON ExtractAssociatedIconA(HINSTANCE, char* IconPath, WORD* Index) {
  if (IconPath == nullptr || ::strnlen(IconPath, kMaxIconPath) >= kMaxIconPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Set before the path is checked, so it is 0 even when the file is not found.
  if (Index) *Index = 0;
  HostPath host;
  if (!ResolvePath(IconPath, host) || !host.Exists || host.Directory) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // The first bytes say what to try: a whole file is read only when it looks like one.
  char head[4] = {};
  // The buffer starts zeroed, so a file that is too short or cannot be read matches neither test
  // below.
  std::ifstream(host.Path, std::ios::binary).read(head, sizeof head);
  std::shared_ptr<IconObject> icon;
  if (head[0] == 'M' && head[1] == 'Z') icon = ExecutableIcon(IconPath);
  if (!icon && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) && head[3] == 0) {
    icon = FirstIcoImage(host.Path);
  }
  // A picture from the file keeps its own hot spot; it does not pass through NewIcon.
  if (icon) return AddObjectHandle(hkIcon, std::move(icon));
  TFileIconClass cls = ficOther;
  return TypeIcon(IconPath, false, 32, cls, true);
}

// Passing false is an override too. Only ResetFileIconSettings hands the choice back to the
// environment.
void SetBuiltinFileIcons(bool Forced) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings.builtin = Forced;
}

void SetIconTheme(const std::string& Theme) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings.theme = Theme;
}

// Takes a colon-separated list, of which DataDirs keeps the absolute paths. An empty string
// restores the environment's folders.
void SetIconDataDirs(const std::string& Dirs) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings.dirs = Dirs;
}

// The MIME databases already loaded stay cached.
void ResetFileIconSettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = Settings{};
}

}  // namespace zuv::win
