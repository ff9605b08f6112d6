// 8.3 short names. On Windows they are the file system's own (GetShortPathNameW); Windows
// gives some entries none, and then the name is its own short form.
//
// On Linux, which keeps no short names, they are generated, and deterministic: this header's
// second part, the index behind every case-insensitive and short-name lookup of that build.
// A name that is a valid 8.3 name without regard to case is its own short name. Every other
// entry of a folder gets an alias of the Windows form (PROGRA~1, REPORT~1.TXT): the name
// upper-cased, blanks and all dots but the last dropped, characters a short name cannot hold
// replaced by "_", then up to six characters of the base, "~N" and up to three characters of
// the extension, N counting from 1 until the alias is unique in the folder (the base is cut
// further once N has more digits). Entries are given their aliases in byte order of their
// names, so the same folder contents always give the same aliases.
//
// The index of a folder is built once and cached; it is checked against the folder's
// identity and modification time on every use. An index built from names read within one
// clock tick of the folder's last change may lack a change that did not move the time stamp:
// it is not Settled, and a caller that needs every current entry has it built again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// The short form of an existing name: each component replaced by its short name, the root as
// given in its full form ("C:\", "\\server\share\"). Returns the length without NUL, the
// size needed with NUL when cchBuffer is too small (lpszShortPath untouched), or 0 with the
// last error set when the name does not exist.
DWORD GetShortPathNameA(const char* lpszLongPath, char* lpszShortPath, DWORD cchBuffer);
// The long form of an existing name: each component replaced by the name the file system holds
// for it (a short name by its entry's name), the root as given in its full form. The same
// buffer convention and failures as GetShortPathNameA.
DWORD GetLongPathNameA(const char* lpszShortPath, char* lpszLongPath, DWORD cchBuffer);

#ifndef _WIN32
// The generated aliases of the Linux build.

// True when Name is a valid 8.3 name once upper-cased ("readme.txt", "A~1"; not ".profile",
// "a.b.c" or "long name.txt").
bool IsShortName(std::string_view Name) noexcept;

// The entries of one host folder with their aliases; immutable once built.
class FolderIndex {
 public:
  // Builds the index of the names of one folder (without "." and "..").
  explicit FolderIndex(std::vector<std::string> Names);

  const std::vector<std::string>& Names() const noexcept { return names_; }
  // The entry Name stands for: the entry itself, one equal without regard to ASCII case (the
  // smallest in byte order), or the entry whose alias it is; nothing when none is.
  std::optional<std::string> Find(std::string_view Name) const;
  // The short name of entry Name (the name itself when it is already an 8.3 name; Name
  // upper-cased when it is not an entry of this folder).
  std::string ShortName(std::string_view Name) const;
  // The same, looking first at position Hint of Names(), where a caller walking the names in
  // the order the index was built from finds Name without a lookup.
  std::string ShortName(std::string_view Name, size_t Hint) const;

 private:
  // An alias kept inline: 8.3 as a rule, at most "~" and ten digits and ".EXT".
  struct Alias {
    char Text[16];
    uint8_t Size = 0;  // 0: the entry has no alias (it is an 8.3 name)
    std::string_view View() const noexcept { return {Text, Size}; }
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // Open-addressing tables of entry numbers, with linear probing: by_name_ holds every entry
  // under the hash of its upper-cased name, so all entries equal without regard to case lie in
  // one run; by_alias_ holds the entries that have an alias under the hash of the alias.
  // Building and looking up allocate nothing per name.
  uint32_t FindExact(std::string_view Name) const noexcept;
  uint32_t FindFolded(std::string_view Name) const noexcept;
  uint32_t FindAlias(std::string_view Upper) const noexcept;
  void Insert(std::vector<uint32_t>& Table, size_t Hash, uint32_t Entry) noexcept;

  std::vector<std::string> names_;
  std::vector<Alias> alias_;  // by entry
  std::vector<uint32_t> by_name_;
  std::vector<uint32_t> by_alias_;
  size_t mask_ = 0;  // table size - 1 (both tables have the same size)
};

struct FolderIndexRef {
  std::shared_ptr<const FolderIndex> Index;
  bool Settled = true;  // the folder's time stamp proves the index current
};

// The index of host folder Folder from the cache, built when missing or stale; Index is null
// when the folder cannot be read. Rebuild forces a fresh one. A freshly built index is
// Settled; a cached one that is not may lack the latest change: a caller that needs every
// current entry rebuilds it.
FolderIndexRef GetFolderIndex(const std::string& Folder, bool Rebuild = false);
// The current index: the cached one when Settled, else one built now.
FolderIndexRef GetCurrentFolderIndex(const std::string& Folder);
#endif  // !_WIN32

}  // namespace zuv::win
