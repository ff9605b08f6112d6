/*
 * Reads and writes INI settings by turning a file into a list of classified lines plus a section
 * index, then answering from the index or editing the lines. Reads resolve the file name, take the
 * parsed form from a process-wide cache while the file's stamp still matches, and convert texts
 * between the caller's code page and the file's encoding. Single changes go through Modify, which
 * holds the write lock while it loads the file, edits a private copy and replaces the file. The
 * Win32-style calls at the end sit on top and add the rules for fixed-size buffers.
 */
#include "zuvedazaro/platform/win/registry/profile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/registry/profile_host.h"

namespace zuv::win {

namespace {

// ---------------------------------------------------------------------------------------
// The parsed file. Texts inside are in the file's own encoding: ANSI bytes for an ANSI file,
// UTF-8 for a file with a UTF-8 or UTF-16 mark (so nothing is lost on a rewrite).

enum class Encoding : uint8_t { Ansi, Utf8, Utf16 };
enum class Kind : uint8_t { Blank, Comment, Header, Key };

// Text is what gets written back; the other fields are derived from it by Classify. Changing Text
// alone would leave them stale, so edits build a new Line with MakeLine.
struct Line {
  std::string Text;  // the line without its end
  Kind Type = Kind::Blank;
  std::string Name;   // section or key name, blanks dropped
  std::string Value;  // a key's value as read (blanks and quotes dropped)
};

// The numbers here are positions in Parsed::Lines. Inserting or removing a line shifts them, and
// the editing functions below do not run Index again, so each expects a freshly indexed Parsed and
// makes one edit.
struct Section {
  std::string Name;
  std::size_t Header = 0;                             // line of "[name]"
  std::size_t LastKey = 0;                            // line after which a new key goes
  std::vector<std::size_t> KeyOrder;                  // first line of each key name
  std::unordered_map<std::string, std::size_t> Keys;  // folded name -> first line
};

// Lines holds the content, while Sections and First are an index that Index derives from it.
// Serialize uses just Enc and Lines, so a stale or empty index does no harm when writing.
struct Parsed {
  Encoding Enc = Encoding::Ansi;
  std::vector<Line> Lines;
  std::vector<Section> Sections;
  std::unordered_map<std::string, std::size_t> First;  // folded name -> first section
};

std::string Fold(std::string_view S) { return rtl::UpperCase(S); }

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\v' || C == '\f'; }

// The result is a view into S, so it lives no longer than the text behind S.
std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// Drops one matching outer pair: "a" in double quotes gives a, but a quote on one side stays. The
// size check keeps a single quote character from counting as both ends.
std::string_view Unquote(std::string_view V) {
  if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front()) {
    return V.substr(1, V.size() - 2);
  }
  return V;
}

// Fills Type, Name and Value from Text. Blank and comment lines leave Name and Value as they were,
// so L should be a new Line.
void Classify(Line& L) {
  const std::string_view t = TrimBlanks(L.Text);
  if (t.empty()) {
    L.Type = Kind::Blank;
  } else if (t[0] == ';') {
    L.Type = Kind::Comment;
  } else if (t[0] == '[') {
    L.Type = Kind::Header;
    // The first "]" ends the name and what follows it is ignored for the name: "[ a ] x" gives
    // "a".
    const std::size_t close = t.find(']');
    L.Name = TrimBlanks(close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1));
  } else {
    L.Type = Kind::Key;
    // The first "=" splits the line, so "k=a=b" is key "k" with value "a=b". Without one, eq is
    // npos and substr(0, eq) takes the whole line as the name.
    const std::size_t eq = t.find('=');
    L.Name = TrimBlanks(t.substr(0, eq));
    L.Value =
        eq == std::string_view::npos ? std::string_view() : Unquote(TrimBlanks(t.substr(eq + 1)));
  }
}

// Builds the section index from the lines.
void Index(Parsed& P) {
  P.Sections.clear();
  P.First.clear();
  for (std::size_t i = 0; i < P.Lines.size(); ++i) {
    const Line& l = P.Lines[i];
    if (l.Type == Kind::Header) {
      Section s;
      s.Name = l.Name;
      s.Header = s.LastKey = i;
      // emplace leaves an existing entry alone, so a repeated name keeps pointing at its first
      // section. The size is taken before the push and is therefore the index the new section
      // gets.
      P.First.emplace(Fold(l.Name), P.Sections.size());
      P.Sections.push_back(std::move(s));
    } else if (l.Type == Kind::Key && !P.Sections.empty()) {
      Section& s = P.Sections.back();
      // Repeated keys move LastKey too, so a new key lands after the last key line of the section,
      // not after the last distinct one.
      s.LastKey = i;
      // A repeated key fails to emplace and stays out of KeyOrder, which is how the first one wins
      // in lookups and lists.
      if (s.Keys.emplace(Fold(l.Name), i).second) s.KeyOrder.push_back(i);
    }
  }
}

// Joins byte pairs low byte first: 41 00 becomes 0x0041. An odd last byte is dropped by the
// division. The unsigned casts stop bytes from 0x80 up being sign-extended into the other half.
std::string Utf16ToUtf8(std::string_view Bytes) {
  std::u16string wide(Bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                    static_cast<unsigned char>(Bytes[2 * i + 1]) << 8);
  }
  return locale::WideToMultiByte(65001, wide);
}

std::unique_ptr<Parsed> Parse(std::string_view Data) {
  auto p = std::make_unique<Parsed>();
  // Data is pointed at this string for UTF-16 input, so it must outlive the loop below.
  std::string converted;
  if (Data.size() >= 2 && static_cast<unsigned char>(Data[0]) == 0xFF &&
      static_cast<unsigned char>(Data[1]) == 0xFE) {
    p->Enc = Encoding::Utf16;
    converted = Utf16ToUtf8(Data.substr(2));
    Data = converted;
  } else if (Data.size() >= 3 && Data.substr(0, 3) == "\xEF\xBB\xBF") {
    p->Enc = Encoding::Utf8;
    Data.remove_prefix(3);
  }
  std::size_t start = 0;
  while (start < Data.size()) {
    std::size_t end = Data.find_first_of("\r\n", start);
    Line l;
    l.Text.assign(
        Data.substr(start, end == std::string_view::npos ? Data.size() - start : end - start));
    Classify(l);
    p->Lines.push_back(std::move(l));
    if (end == std::string_view::npos) break;
    // CR LF counts as one line end; stepping by 1 there would add a blank line after every line.
    // For "a\r\nb" the CR is at 1 and the next line starts at 3. A line end at the very end of the
    // data adds no empty last line.
    start = end + (Data[end] == '\r' && end + 1 < Data.size() && Data[end + 1] == '\n' ? 2 : 1);
  }
  Index(*p);
  return p;
}

// Rebuilds the bytes from Text alone, so untouched lines keep their spacing and quotes. The last
// line gets a line end even if it was read without one.
std::string Serialize(const Parsed& P) {
  std::string text;
  for (const Line& l : P.Lines) {
    text += l.Text;
    text += "\r\n";
  }
  if (P.Enc == Encoding::Ansi) return text;
  if (P.Enc == Encoding::Utf8) return "\xEF\xBB\xBF" + text;
  const std::u16string wide = locale::MultiByteToWide(65001, text);
  std::string out = "\xFF\xFE";
  out.reserve(2 + wide.size() * 2);
  for (const char16_t c : wide) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Texts between the caller (ANSI) and the file's encoding.
bool NeedsConversion(Encoding Enc) { return Enc != Encoding::Ansi && locale::GetACP() != 65001; }
// Goes through UTF-16, where code page 0 means the process's ANSI code page. Names have to pass
// through here before a lookup, because the index holds them in the file's encoding.
std::string ToFile(Encoding Enc, std::string_view S) {
  if (!NeedsConversion(Enc)) return std::string(S);
  return locale::WideToMultiByte(65001, locale::MultiByteToWide(0, S));
}
std::string FromFile(Encoding Enc, std::string_view S) {
  if (!NeedsConversion(Enc)) return std::string(S);
  return locale::WideToMultiByte(0, locale::MultiByteToWide(65001, S));
}

// ---------------------------------------------------------------------------------------
// Files: where a name lives, and the parsed files kept while they do not change.

bool Resolve(std::string_view FileName, profile_host::Place& Out) {
  const std::string name = ProfileFileName(FileName);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return profile_host::Find(name, Out);
}

using profile_host::Stamp;

// Keyed by host path. Lock guards the map; the parsed files are const and shared, so a reader can
// go on using one after its entry is replaced or dropped.
struct Cache {
  std::mutex Lock;
  std::unordered_map<std::string, std::pair<Stamp, std::shared_ptr<const Parsed>>> Files;
};

Cache& TheCache() {
  static Cache* cache = new Cache();  // outlives static destructors of users
  return *cache;
}

// At this many entries the whole map is emptied before the next store, which bounds it without
// tracking which file was used last.
constexpr std::size_t kCachedFiles = 32;

// The parsed host file Path; null when it is missing or cannot be read.
std::shared_ptr<const Parsed> Load(const std::string& Path) {
  Stamp st;
  if (!profile_host::StampOf(Path, st)) return nullptr;
  Cache& cache = TheCache();
  {
    std::lock_guard<std::mutex> guard(cache.Lock);
    const auto it = cache.Files.find(Path);
    if (it != cache.Files.end() && it->second.first == st) return it->second.second;
  }
  // Reading and parsing run outside the lock so that a slow file does not hold up other readers.
  // Two threads may then parse the same file, and the later store stays.
  std::string data;
  Stamp id;
  bool complete = false;
  if (!profile_host::ReadAll(Path, data, id, complete)) return nullptr;
  std::shared_ptr<const Parsed> parsed = Parse(data);
  // Kept only when it was read whole as it was when its status was taken.
  if (complete) {
    std::lock_guard<std::mutex> guard(cache.Lock);
    if (cache.Files.size() >= kCachedFiles) cache.Files.clear();
    // Stored under the stamp ReadAll took from the open file, not the earlier st: the path may
    // have been given a new file between the two calls, and st would then label the wrong content.
    cache.Files[Path] = {id, parsed};
  }
  return parsed;
}

std::shared_ptr<const Parsed> LoadName(std::string_view FileName) {
  profile_host::Place place;
  if (!Resolve(FileName, place) || !place.Exists || place.Directory) return nullptr;
  return Load(place.Path);
}

// Names are compared without their surrounding blanks, which reading drops from the file.
const Section* FindSection(const Parsed& P, std::string_view Name) {
  const auto it = P.First.find(Fold(TrimBlanks(Name)));
  return it == P.First.end() ? nullptr : &P.Sections[it->second];
}

// ---------------------------------------------------------------------------------------
// Writing.

BOOL Refuse(DWORD Error) {
  SetLastError(Error);
  return FALSE;
}

// Runs Change on the current content of FileName under its lock and writes the result when
// Change returns true.
template <class F>
BOOL Modify(std::string_view FileName, F&& Change) {
  profile_host::Place place;
  if (!Resolve(FileName, place)) return FALSE;
  if (place.Directory) return Refuse(ERROR_ACCESS_DENIED);
  // Taken before Load so that the content being changed includes what the previous writer stored.
  // It is released on return, after Replace has finished.
  profile_host::WriteLock lock(place.Path);
  if (!lock.Held()) return Refuse(lock.Error());
  const auto current = Load(place.Path);
  // A copy, because the loaded object may be in the cache and in use by other threads.
  Parsed p = current ? *current : Parsed{};
  // No change counts as success without touching the file, so deleting a missing key returns TRUE.
  if (!Change(p)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return profile_host::Replace(place.Path, Serialize(p));
}

Line MakeLine(std::string Text) {
  Line l;
  l.Text = std::move(Text);
  Classify(l);
  return l;
}

// Returns true when the lines changed. Section, Key and Value are in the file's encoding and
// already checked by the caller.
bool SetKey(Parsed& P, const std::string& Section, const std::string& Key,
            const std::string& Value) {
  // "struct" is needed because the parameter Section hides the type of the same name.
  const struct Section* s = FindSection(P, Section);
  if (s == nullptr) {
    P.Lines.push_back(MakeLine("[" + std::string(TrimBlanks(Section)) + "]"));
    P.Lines.push_back(MakeLine(Key + "=" + Value));
    return true;
  }
  const auto it = s->Keys.find(Fold(TrimBlanks(Key)));
  if (it != s->Keys.end()) {
    Line& l = P.Lines[it->second];
    // The file's own spelling of the key is kept: setting "color" to "blue" over "Color = red"
    // gives "Color=blue".
    const std::string text = l.Name + "=" + Value;
    // Compares the full text, so "Color = red" set to "red" is still rewritten as "Color=red",
    // while an identical line saves the write.
    if (l.Text == text) return false;
    l = MakeLine(text);
    return true;
  }
  // LastKey equals Header while the section has no key, which puts the new line right under the
  // header. With the header at 0, keys at 1 and 2 and a comment at 3, the key goes in at 3 and the
  // comment moves to 4.
  P.Lines.insert(P.Lines.begin() + static_cast<std::ptrdiff_t>(s->LastKey + 1),
                 MakeLine(Key + "=" + Value));
  return true;
}

// Removes every line with that key in the first section of the name, not just the indexed one;
// otherwise a later duplicate would take over as the key's value.
bool DeleteKey(Parsed& P, const std::string& Section, const std::string& Key) {
  const struct Section* s = FindSection(P, Section);
  if (s == nullptr) return false;
  const std::string fold = Fold(TrimBlanks(Key));
  std::vector<Line> kept;
  bool changed = false;
  std::size_t end = s->Header + 1;
  while (end < P.Lines.size() && P.Lines[end].Type != Kind::Header) ++end;
  for (std::size_t i = 0; i < P.Lines.size(); ++i) {
    const bool inside = i > s->Header && i < end;
    if (inside && P.Lines[i].Type == Kind::Key && Fold(P.Lines[i].Name) == fold) {
      changed = true;
      continue;
    }
    kept.push_back(std::move(P.Lines[i]));
  }
  P.Lines = std::move(kept);
  return changed;
}

// Walks all lines instead of using the index, because every section of that name has to go.
// Comments and blank lines below a matching header go with it; lines before the first header stay,
// since inside starts false.
bool DeleteSection(Parsed& P, const std::string& Section) {
  const std::string fold = Fold(TrimBlanks(Section));
  std::vector<Line> kept;
  bool inside = false, changed = false;
  for (Line& l : P.Lines) {
    if (l.Type == Kind::Header) inside = Fold(l.Name) == fold;
    if (inside) {
      changed = true;
      continue;
    }
    kept.push_back(std::move(l));
  }
  P.Lines = std::move(kept);
  return changed;
}

// ---------------------------------------------------------------------------------------
// Win32 buffers.

DWORD CopyValue(std::string_view Value, char* Buffer, DWORD Size) {
  if (Buffer == nullptr || Size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(Value.size(), Size - 1);
  std::memcpy(Buffer, Value.data(), n);
  Buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Puts a NUL after each item and one more after the list, and returns the count without that last
// one: "ab" and "c" in a large buffer take 6 bytes and return 5.
DWORD CopyList(const std::vector<std::string>& Items, char* Buffer, DWORD Size) {
  if (Buffer == nullptr || Size == 0) return 0;
  // One byte cannot hold the two closing NULs, so it gets a single one. From here on Size is at
  // least 2.
  if (Size == 1) {
    Buffer[0] = '\0';
    return 0;
  }
  std::size_t at = 0;
  for (const std::string& item : Items) {
    if (at + item.size() + 1 > Size - 1) {
      // Cut: as much as fits, then the two closing NULs.
      const std::size_t n = Size - 2 - at;
      std::memcpy(Buffer + at, item.data(), n);
      Buffer[Size - 2] = '\0';
      Buffer[Size - 1] = '\0';
      return Size - 2;
    }
    std::memcpy(Buffer + at, item.data(), item.size());
    at += item.size();
    Buffer[at++] = '\0';
  }
  Buffer[at] = '\0';
  if (at == 0) Buffer[1] = '\0';  // an empty list is two NULs too
  return static_cast<DWORD>(at);
}

bool HasLineBreak(std::string_view S) {
  // The length 3 is given because a view built from the plain literal would stop at the NUL and
  // not search for it.
  return S.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::string ProfileFileName(std::string_view FileName) {
  if (FileName.empty()) return {};
  if (FileName.find_first_of("\\/") == std::string_view::npos) {
    char windows[1024];
    const uint32_t n = GetWindowsDirectoryA(windows, sizeof windows);
    // The call returns 0 on failure and the needed size when the buffer is too small; in both
    // cases windows holds no usable path.
    if (n == 0 || n >= sizeof windows) return {};
    return std::string(windows, n) + "\\" + std::string(FileName);
  }
  std::string full;
  return FullPathName(FileName, full) ? full : std::string();
}

bool ProfileFileExists(std::string_view FileName) {
  profile_host::Place place;
  return Resolve(FileName, place) && place.Exists && !place.Directory;
}

std::string profile_host::LockName(const std::string& Name) {
  // The dot and ".lock" add 6 bytes, so a name of 249 bytes still fits the limit of 255 and one of
  // 250 does not.
  if (Name.size() + 6 > 255) {
    // Too long for a name of its own: a stable hash of the name stands for it.
    return ".zuvedazaro-" + std::to_string(std::hash<std::string>{}(Name)) + ".lock";
  }
  return "." + Name + ".lock";
}

bool IsValidProfileSection(std::string_view Section) noexcept {
  // A "]" would end the name early on reading: "a]b" written as "[a]b]" comes back as "a".
  return !HasLineBreak(Section) && Section.find(']') == std::string_view::npos;
}

bool IsValidProfileKey(std::string_view Key) noexcept {
  // With "=" in it the key would split elsewhere on reading: key "a=b" with value "c" comes back
  // as key "a" with value "b=c".
  if (HasLineBreak(Key) || Key.find('=') != std::string_view::npos) return false;
  const std::string_view t = TrimBlanks(Key);
  // Blanks are trimmed first because Classify judges a line by its first non-blank character. An
  // empty or blank key is accepted.
  return t.empty() || (t[0] != '[' && t[0] != ';');
}

bool IsValidProfileValue(std::string_view Value) noexcept { return !HasLineBreak(Value); }

// Value is left untouched when the result is false.
bool ReadProfileString(std::string_view FileName, std::string_view Section, std::string_view Key,
                       std::string& Value) {
  const auto p = LoadName(FileName);
  if (!p) return false;
  const struct Section* s = FindSection(*p, ToFile(p->Enc, Section));
  if (s == nullptr) return false;
  const auto it = s->Keys.find(Fold(TrimBlanks(ToFile(p->Enc, Key))));
  if (it == s->Keys.end()) return false;
  Value = FromFile(p->Enc, p->Lines[it->second].Value);
  return true;
}

std::vector<std::string> ReadProfileKeys(std::string_view FileName, std::string_view Section) {
  std::vector<std::string> keys;
  const auto p = LoadName(FileName);
  if (!p) return keys;
  const struct Section* s = FindSection(*p, ToFile(p->Enc, Section));
  if (s == nullptr) return keys;
  keys.reserve(s->KeyOrder.size());
  for (const std::size_t i : s->KeyOrder) keys.push_back(FromFile(p->Enc, p->Lines[i].Name));
  return keys;
}

std::vector<std::string> ReadProfileSections(std::string_view FileName) {
  std::vector<std::string> names;
  const auto p = LoadName(FileName);
  if (!p) return names;
  for (std::size_t i = 0; i < p->Sections.size(); ++i) {
    const auto it = p->First.find(Fold(p->Sections[i].Name));
    // First points at the earliest section of each name, so later duplicates are skipped: [A],
    // [b], [a] gives "A" and "b". The lookup cannot miss, since Index enters every section.
    if (it->second == i) names.push_back(FromFile(p->Enc, p->Sections[i].Name));
  }
  return names;
}

std::vector<std::string> ReadProfileSection(std::string_view FileName, std::string_view Section) {
  std::vector<std::string> lines;
  const auto p = LoadName(FileName);
  if (!p) return lines;
  const struct Section* s = FindSection(*p, ToFile(p->Enc, Section));
  if (s == nullptr) return lines;
  for (const std::size_t i : s->KeyOrder) {
    // Starts from Text because Line::Value has already lost its quotes. A line without "=" comes
    // back as the bare name.
    const std::string_view t = TrimBlanks(p->Lines[i].Text);
    const std::size_t eq = t.find('=');
    std::string line = p->Lines[i].Name;
    if (eq != std::string_view::npos) {
      line += '=';
      line += TrimBlanks(t.substr(eq + 1));
    }
    lines.push_back(FromFile(p->Enc, line));
  }
  return lines;
}

BOOL WriteProfileString(std::string_view FileName, std::string_view Section, const char* Key,
                        const char* Value) {
  if (!IsValidProfileSection(Section) || (Key != nullptr && !IsValidProfileKey(Key)) ||
      (Value != nullptr && !IsValidProfileValue(Value))) {
    return Refuse(ERROR_INVALID_PARAMETER);
  }
  const std::string section(Section);
  const std::string key = Key != nullptr ? std::string(TrimBlanks(Key)) : std::string();
  const std::string value = Value != nullptr ? std::string(Value) : std::string();
  // The texts are converted inside the callback because the file's encoding is known only once
  // Modify has loaded it. Key is tested before Value, so a null Key deletes the section whatever
  // Value is.
  return Modify(FileName, [&](Parsed& P) {
    const std::string s = ToFile(P.Enc, section);
    if (Key == nullptr) return DeleteSection(P, s);
    if (Value == nullptr) return DeleteKey(P, s, ToFile(P.Enc, key));
    return SetKey(P, s, ToFile(P.Enc, key), ToFile(P.Enc, value));
  });
}

BOOL WriteWholeProfile(std::string_view FileName, const std::vector<ProfileSectionData>& Sections) {
  // Index is not needed for lines that are just serialized, and Enc stays Ansi, so no mark is
  // written. All entries are checked while this is built, before the lock is taken or the file
  // touched.
  Parsed p;
  for (const ProfileSectionData& s : Sections) {
    if (!IsValidProfileSection(s.Name)) return Refuse(ERROR_INVALID_PARAMETER);
    p.Lines.push_back(MakeLine("[" + std::string(TrimBlanks(s.Name)) + "]"));
    for (const auto& [key, value] : s.Keys) {
      if (!IsValidProfileKey(key) || !IsValidProfileValue(value)) {
        return Refuse(ERROR_INVALID_PARAMETER);
      }
      p.Lines.push_back(MakeLine(std::string(TrimBlanks(key)) + "=" + value));
    }
  }
  profile_host::Place place;
  if (!Resolve(FileName, place)) return FALSE;
  if (place.Directory) return Refuse(ERROR_ACCESS_DENIED);
  // The old content is not read, but the lock is still needed: a Modify running at the same time
  // could otherwise write back what it had loaded before this replacement.
  profile_host::WriteLock lock(place.Path);
  if (!lock.Held()) return Refuse(lock.Error());
  return profile_host::Replace(place.Path, Serialize(p));
}

DWORD GetPrivateProfileStringA(const char* lpAppName, const char* lpKeyName, const char* lpDefault,
                               char* lpReturnedString, DWORD nSize, const char* lpFileName) {
  const std::string_view file = lpFileName != nullptr ? lpFileName : "win.ini";
  if (lpAppName == nullptr) {
    return CopyList(ReadProfileSections(file), lpReturnedString, nSize);
  }
  if (lpKeyName == nullptr) {
    return CopyList(ReadProfileKeys(file, lpAppName), lpReturnedString, nSize);
  }
  std::string value;
  if (!ReadProfileString(file, lpAppName, lpKeyName, value)) {
    std::string_view def = lpDefault != nullptr ? lpDefault : "";
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    // The default is copied into value before the buffer is written, so lpDefault may point into
    // lpReturnedString.
    value.assign(def);
  }
  return CopyValue(value, lpReturnedString, nSize);
}

uint32_t GetPrivateProfileIntA(const char* lpAppName, const char* lpKeyName, int32_t nDefault,
                               const char* lpFileName) {
  std::string value;
  if (lpAppName == nullptr || lpKeyName == nullptr ||
      !ReadProfileString(lpFileName != nullptr ? lpFileName : "win.ini", lpAppName, lpKeyName,
                         value)) {
    return static_cast<uint32_t>(nDefault);
  }
  // "-12abc" stops at "a" with n = 12 and returns 0u - 12, which is -12 when read as a signed
  // 32-bit number. A blank after the sign also stops the loop, so "- 5" gives 0.
  std::string_view t = TrimBlanks(value);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  uint32_t n = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint32_t>(c - '0');  // wraps as the 32-bit result does
  }
  return negative ? 0u - n : n;
}

DWORD GetPrivateProfileSectionA(const char* lpAppName, char* lpReturnedString, DWORD nSize,
                                const char* lpFileName) {
  // A null section name yields an empty list and 0.
  if (lpAppName == nullptr) return CopyList({}, lpReturnedString, nSize);
  return CopyList(ReadProfileSection(lpFileName != nullptr ? lpFileName : "win.ini", lpAppName),
                  lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNamesA(char* lpszReturnBuffer, DWORD nSize, const char* lpFileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileStringA(const char* lpAppName, const char* lpKeyName, const char* lpString,
                                const char* lpFileName) {
  if (lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // Key or value without a section has no place to go; it must also stop here because a
  // string_view cannot be built from a null pointer.
  if (lpAppName == nullptr) return Refuse(ERROR_INVALID_PARAMETER);
  return WriteProfileString(lpFileName != nullptr ? lpFileName : "win.ini", lpAppName, lpKeyName,
                            lpString);
}

}  // namespace zuv::win
