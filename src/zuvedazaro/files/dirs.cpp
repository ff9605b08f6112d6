#include "zuvedazaro/files/dirs.h"

#include <string_view>
#include <utility>
#include <vector>

#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/system/processes.h"
#include "zuvedazaro/text/tokens.h"

namespace zuv::kelfunction {

namespace {

constexpr int32_t kReparse = static_cast<int32_t>(win::FILE_ATTRIBUTE_REPARSE_POINT);
// The entries the directories mask leaves out.
constexpr int32_t kNotListedAsFolder = rtl::faHidden | rtl::faSysFile | rtl::faVolumeID;

struct Entry {
  AnsiString Name;
  int32_t Attr = 0;
};

bool IsDots(const AnsiString& Name) { return Name == "." || Name == ".."; }
bool IsFolder(const Entry& E) { return (E.Attr & rtl::faDirectory) != 0; }
bool IsLink(const Entry& E) { return (E.Attr & kReparse) != 0; }

// Entry I of a folder read: the directory and reparse-point bits always, every attribute when
// WithAttributes. False when the entry has gone meanwhile.
bool Describe(win::FolderEntries& Read, size_t I, bool WithAttributes, Entry& Out) {
  Out.Name = Read.Name(I);
  if (WithAttributes) {
    const win::DWORD attrs = Read.Attributes(I);
    Out.Attr = static_cast<int32_t>(attrs);
    return attrs != win::INVALID_FILE_ATTRIBUTES;
  }
  Out.Attr = (Read.IsDirectory(I) ? rtl::faDirectory : 0) | (Read.IsLink(I) ? kReparse : 0);
  return true;
}

// Every entry of Folder (a name ending with a backslash, or empty for the current folder) but
// "." and "..", in the order the file system gives them, as the any-entry mask lists them. The
// folder is read completely before the walk acts on its entries.
std::vector<Entry> ListEntries(const AnsiString& Folder, bool WithAttributes) {
  std::vector<Entry> entries;
  win::FolderEntries read;
  if (!read.Read(Folder)) return entries;
  entries.reserve(read.Count());
  Entry e;
  for (size_t i = 0; i < read.Count(); ++i) {
    if (Describe(read, i, WithAttributes, e)) entries.push_back(std::move(e));
  }
  return entries;
}

// Every entry the file search gives for Pattern under the attribute mask Attr.
std::vector<Entry> SearchEntries(const AnsiString& Pattern, int32_t Attr) {
  std::vector<Entry> entries;
  rtl::TSearchRec sr;
  for (int32_t r = rtl::FindFirst(Pattern, Attr, sr); r == 0; r = rtl::FindNext(sr)) {
    entries.push_back(Entry{sr.Name, sr.Attr});
  }
  rtl::FindClose(sr);
  return entries;
}

// A subfolder a walk descends into: a folder the directories mask delivers (not hidden,
// system or volume), and not a link, which could lead out of the tree or back into it.
bool IsWalkedFolder(const Entry& E) {
  return IsFolder(E) && !IsLink(E) && (E.Attr & kNotListedAsFolder) == 0 && !IsDots(E.Name);
}

// One folder of a walk: the entries matching Mask that are not folders (with their attributes
// when FileAttributes), and the subfolders to descend into (directories mask, "*.*"). Folder
// ends with a backslash or is empty.
struct FolderListing {
  std::vector<Entry> Files;
  std::vector<AnsiString> Subfolders;
};

// Entry I of a folder read as a subfolder to descend into (Out filled), or not.
bool WalkedFolder(win::FolderEntries& Read, size_t I, Entry& Out) {
  return Read.IsDirectory(I) && !Read.IsLink(I) && Describe(Read, I, true, Out) &&
         IsWalkedFolder(Out);
}

// The subfolders a walk descends into, in listing order.
std::vector<AnsiString> Subfolders(const AnsiString& Folder) {
  std::vector<AnsiString> out;
  win::FolderEntries read;
  if (!read.Read(Folder)) return out;
  Entry e;
  for (size_t i = 0; i < read.Count(); ++i) {
    if (WalkedFolder(read, i, e)) out.push_back(std::move(e.Name));
  }
  return out;
}

bool HasWildcards(std::string_view S) { return S.find_first_of("*?") != std::string_view::npos; }

FolderListing ListFolder(const AnsiString& Folder, const AnsiString& Mask, bool WantSubfolders,
                         bool FileAttributes) {
  FolderListing out;
  // A wildcard mask is matched here against one read of the folder, exactly as the file search
  // matches it (the name, or else its 8.3 alias); attributes are read for the subfolders only
  // (and for the matching files when asked). So a walk reads each folder once and makes no
  // status call for the files it passes over.
  if (HasWildcards(Mask) && Mask.find_first_of("\\/:") == AnsiString::npos) {
    win::FolderEntries read;
    if (!read.Read(Folder)) return out;
    Entry e;
    for (size_t i = 0; i < read.Count(); ++i) {
      if (read.IsDirectory(i)) {
        if (WantSubfolders && WalkedFolder(read, i, e)) out.Subfolders.push_back(std::move(e.Name));
      } else if (read.Matches(i, Mask) && Describe(read, i, FileAttributes, e)) {
        out.Files.push_back(std::move(e));
      }
    }
    return out;
  }
  for (Entry& e : SearchEntries(Folder + Mask, rtl::faAnyFile)) {
    if (!IsFolder(e)) out.Files.push_back(std::move(e));
  }
  if (WantSubfolders) out.Subfolders = Subfolders(Folder);
  return out;
}

// Depth-first walk from Top (a folder name ending with a backslash, a drive's "C:", or empty
// for the current folder): Visit(Folder, Listing) runs for each folder before its subfolders,
// which follow in listing order. Visit may drop subfolders from the listing to keep the walk
// out of them. An explicit stack keeps deep trees off the call stack.
template <typename VisitFn>
void Walk(const AnsiString& Top, const AnsiString& Mask, bool Recursive, bool FileAttributes,
          VisitFn Visit) {
  std::vector<AnsiString> pending{Top};
  while (!pending.empty()) {
    const AnsiString folder = std::move(pending.back());
    pending.pop_back();
    FolderListing listing = ListFolder(folder, Mask, Recursive, FileAttributes);
    Visit(folder, listing);
    for (auto it = listing.Subfolders.rbegin(); it != listing.Subfolders.rend(); ++it) {
      pending.push_back(folder + *it + "\\");
    }
  }
}

// The folder search of SearchFile: Folder's tree without the branch Exclude, then (Up) the
// parents' trees one level at a time until something is found, Stop is reached or the drive
// root has been searched.
void SearchTree(const AnsiString& FileName, AnsiString Folder, AnsiString Exclude, bool Up,
                const AnsiString& Stop, rtl::TStrings* List) {
  for (;;) {
    Folder = AddDirChar(Folder);
    Walk(Folder, FileName, true, false, [&](const AnsiString& Dir, FolderListing& Listing) {
      for (const Entry& e : Listing.Files) List->Add(Dir + e.Name);
      if (Dir == Folder && !Exclude.empty()) {
        std::erase_if(Listing.Subfolders, [&](const AnsiString& Name) {
          return rtl::SameText(Dir + Name + "\\", Exclude);
        });
      }
    });
    if (!Up || List->Count() > 0 || rtl::SameText(Stop, Folder)) return;
    AnsiString parent = GetParentPath(Folder);
    if (parent.empty()) return;
    Exclude = Folder;
    Folder = std::move(parent);
  }
}

// A Windows name as one canonical text (full, short form, upper case, trailing backslash), so
// that another case, a short alias or a relative form of the same entry compares equal.
AnsiString Canonical(const AnsiString& Name) {
  AnsiString full = rtl::ExpandFileName(Name);
  const AnsiString shortName = GetShortName(full);
  return rtl::UpperCase(AddDirChar(shortName.empty() ? full : shortName));
}

// True when Inner is Outer or lies below it.
bool IsWithin(const AnsiString& Outer, const AnsiString& Inner) {
  return rtl::Pos(Canonical(Outer), Canonical(Inner)) == 1;
}

// Builds the double-NUL name list of the shell's file operations.
std::string NameList(const AnsiString& Name) { return Name + '\0'; }

int32_t ShellOperation(uint32_t Func, const AnsiString& From, const AnsiString& To,
                       uint16_t Flags) {
  const std::string from = NameList(From);
  const std::string to = NameList(To);
  win::SHFILEOPSTRUCTA op;
  op.hwnd = 0;
  op.wFunc = Func;
  op.pFrom = from.c_str();
  op.pTo = To.empty() ? nullptr : to.c_str();
  op.fFlags = Flags;
  return win::SHFileOperationA(&op);
}

void EnsureFolder(const AnsiString& Dir) {
  if (!rtl::DirectoryExists(Dir)) rtl::ForceDirectories(Dir);
}

// Removes one trailing backslash.
AnsiString WithoutTrailingBackslash(AnsiString Dir) {
  if (!Dir.empty() && Dir.back() == '\\') Dir.pop_back();
  return Dir;
}

}  // namespace

bool SearchFile(const AnsiString& FileName, const AnsiString& Dir, rtl::TStrings* List, bool Up,
                int32_t Levels, const AnsiString& Root) {
  List->Clear();
  if (!rtl::DirectoryExists(Dir)) return false;
  AnsiString root = Root;
  if (!rtl::DirectoryExists(root) || rtl::Pos(rtl::UpperCase(root), rtl::UpperCase(Dir)) == 0) {
    root.clear();
  }
  AnsiString stop;
  if (Levels != 0 || !root.empty()) {
    stop = Dir;
    for (int32_t i = 0; i < Levels && !stop.empty(); ++i) stop = GetParentPath(stop);
    if (stop.empty() && !root.empty()) {
      stop = root;
    } else if (!stop.empty() && rtl::Pos(rtl::UpperCase(stop), rtl::UpperCase(root)) > 0) {
      stop = root;
    }
    stop = AddDirChar(stop);
  }
  SearchTree(FileName, Dir, AnsiString(), Up, stop, List);
  return List->Count() > 0;
}

void SearchFile2(const AnsiString& Dir, const AnsiString& Mask, rtl::TStrings* List,
                 bool Recursive) {
  Walk(AddDirChar(Dir), Mask, Recursive, false,
       [&](const AnsiString& Folder, FolderListing& Listing) {
         for (const Entry& e : Listing.Files) List->Add(Folder + e.Name);
       });
}

void SearchFile3(const AnsiString& Dir, const AnsiString& Exts, rtl::TStrings* List,
                 bool Recursive) {
  rtl::TStringList wanted;
  DivStrToList(Exts, ";", &wanted, false);
  Walk(AddDirChar(Dir), "*.*", Recursive, false,
       [&](const AnsiString& Folder, FolderListing& Listing) {
         for (const Entry& e : Listing.Files) {
           AnsiString mask = "*";
           mask += rtl::ExtractFileExt(e.Name);
           if (wanted.IndexOf(mask) >= 0) List->Add(Folder + e.Name);
         }
       });
}

int32_t FindDirFile(const AnsiString& PathMask, rtl::TStrings* List, bool Recursive) {
  int32_t count = 0;
  Walk(rtl::ExtractFilePath(PathMask), rtl::ExtractFileName(PathMask), Recursive, true,
       [&](const AnsiString& Folder, FolderListing& Listing) {
         for (const Entry& e : Listing.Files) {
           if ((e.Attr & rtl::faSysFile) != 0) continue;
           List->Add(Folder + e.Name);
           ++count;
         }
       });
  return count;
}

int32_t FindDirFile(const AnsiString& Dir, const AnsiString& Ext, rtl::TStrings* List,
                    bool Recursive) {
  return FindDirFile(AddDirChar(Dir) + "*" + (Ext.empty() ? AnsiString(".*") : Ext), List,
                     Recursive);
}

void FindDir(const AnsiString& Dir, rtl::TStrings* List, bool FullPath, bool Recursive) {
  // Each pending entry is a folder to append, then (Recursive) to list; pre-order.
  const AnsiString top = AddDirChar(Dir);
  struct Pending {
    AnsiString Path;  // with a trailing backslash
    AnsiString Name;
  };
  std::vector<Pending> pending;
  auto push = [&](const AnsiString& Folder) {
    const std::vector<AnsiString> subs = Subfolders(Folder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      pending.push_back({Folder + *it + "\\", *it});
    }
  };
  push(top);
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    List->Add(FullPath ? WithoutTrailingBackslash(next.Path) : next.Name);
    if (Recursive) push(next.Path);
  }
}

int32_t IsEmptyDirectory(const AnsiString& Dir) {
  int32_t result = rtl::DirectoryExists(Dir) ? 0 : -1;
  // Frames of the depth-first walk: a folder's entries and the next one to look at.
  struct Frame {
    AnsiString Folder;
    std::vector<Entry> Entries;
    size_t Next = 0;
  };
  std::vector<Frame> stack;
  const AnsiString top = AddDirChar(Dir);
  stack.push_back({top, ListEntries(top, false)});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Next == frame.Entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry& e = frame.Entries[frame.Next++];
    // A link is something the tree holds, not a folder of the tree: it counts as a file.
    if (!IsFolder(e) || IsLink(e)) return 2;
    if (IsDots(e.Name)) continue;
    const AnsiString sub = frame.Folder + e.Name;
    if (!rtl::DirectoryExists(sub)) return -1;
    result = 1;
    const AnsiString folder = sub + "\\";
    stack.push_back({folder, ListEntries(folder, false)});
  }
  return result;
}

void GetDrives(rtl::TStrings* List) {
  const win::DWORD mask = win::GetLogicalDrives();
  for (int i = 0; i < 32; ++i) {
    if ((mask >> i) & 1u) List->Add(AnsiString(1, static_cast<char>(65 + i)) + ":\\");
  }
}

bool CopyFile2Dir(const AnsiString& FileName, const AnsiString& Dir, bool FailIfExists) {
  if (!rtl::FileExists(FileName) || Dir.empty()) return false;
  const AnsiString dir = AddDirChar(Dir);
  const AnsiString target = dir + rtl::ExtractFileName(FileName);
  if (FailIfExists && rtl::FileExists(target)) return false;
  EnsureFolder(dir);
  return win::CopyFileA(FileName.c_str(), target.c_str(), FailIfExists);
}

bool CopyDir2Path(const AnsiString& SrcDir, const AnsiString& DestDir, bool FailIfExists,
                  bool DeleteExisting) {
  if (!rtl::DirectoryExists(SrcDir) || DestDir.empty()) return false;
  const AnsiString src = WithoutTrailingBackslash(SrcDir);
  const AnsiString dest = AddDirChar(DestDir);
  const int32_t p = LastPos("\\", src);
  const AnsiString name = p > 0 ? src.substr(static_cast<size_t>(p)) : src;
  const AnsiString target = dest + name;
  if (rtl::DirectoryExists(target)) {
    if (FailIfExists) return false;
    if (DeleteExisting) {
      // Deleting a target that holds the source would lose the source.
      if (IsWithin(target, src)) return false;
      deldir(target, false);
    }
  }
  EnsureFolder(dest);
  return ShellOperation(win::FO_COPY, src, dest, win::FOF_NOCONFIRMATION) == 0;
}

bool CopyDirAs(const AnsiString& SrcDir, const AnsiString& DestDir, bool FailIfExists,
               bool DeleteExisting) {
  if (!rtl::DirectoryExists(SrcDir) || DestDir.empty()) return false;
  if (rtl::DirectoryExists(DestDir)) {
    if (FailIfExists) return false;
    if (DeleteExisting) {
      if (IsWithin(DestDir, SrcDir)) return false;
      if (!deldir(DestDir, false)) return false;
    }
  }
  EnsureFolder(DestDir);
  const AnsiString src = AddDirChar(SrcDir);
  const AnsiString dest = AddDirChar(DestDir);
  for (const Entry& e : ListEntries(src, false)) {
    const bool ok = IsFolder(e) ? CopyDir2Path(src + e.Name, dest, false, false)
                                : win::CopyFileA((src + e.Name).c_str(), (dest + e.Name).c_str(),
                                                 win::FALSE) != win::FALSE;
    if (!ok) return false;
  }
  return true;
}

bool CopyDirFile(const AnsiString& SrcDir, const AnsiString& DestDir, bool Move) {
  if (DestDir.empty()) return false;
  const AnsiString src = AddDirChar(SrcDir);
  const AnsiString dest = AddDirChar(DestDir);
  EnsureFolder(dest);
  bool result = false;
  for (const Entry& e : ListEntries(src, true)) {
    const AnsiString from = src + e.Name;
    const AnsiString to = dest + e.Name;
    if (IsFolder(e)) {
      result = ShellOperation(Move ? win::FO_MOVE : win::FO_COPY, from, to,
                              win::FOF_NOCONFIRMATION) == 0;
    } else if ((e.Attr & rtl::faSysFile) == 0) {
      result = Move ? win::MoveFileA(from.c_str(), to.c_str()) != win::FALSE
                    : win::CopyFileA(from.c_str(), to.c_str(), win::FALSE) != win::FALSE;
    } else {
      continue;
    }
    if (!result) return false;
  }
  return result;
}

bool deldir(const AnsiString& Dir, bool ToRecycleBin) {
  if (!rtl::DirectoryExists(Dir)) return false;
  const AnsiString dir = WithoutTrailingBackslash(Dir);
  // "C:" alone would name the drive's current folder, not the root that was given.
  if (dir.empty() || rtl::ExtractFileDrive(dir) == dir) return false;
  const uint16_t flags = ToRecycleBin ? win::FOF_ALLOWUNDO : win::FOF_NOCONFIRMATION;
  return ShellOperation(win::FO_DELETE, dir, AnsiString(), flags) == 0;
}

bool deldir2(const AnsiString& Dir, bool KeepDir, bool KeepSubDirs) {
  if (!rtl::DirectoryExists(Dir)) return false;
  const AnsiString dir = AddDirChar(Dir);
  bool result = false;
  for (const Entry& e : ListEntries(dir, false)) {
    const AnsiString path = dir + e.Name;
    if (IsLink(e)) {
      // The link goes, never what it points at (and its attributes are its target's).
      result = win::DeleteFileA(path.c_str()) != win::FALSE;
    } else if (!IsFolder(e)) {
      win::SetFileAttributesA(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);
      result = win::DeleteFileA(path.c_str()) != win::FALSE;
    } else {
      result = deldir2(path, KeepSubDirs, KeepSubDirs);
    }
    if (!result) return false;
  }
  if (!KeepDir) result = win::RemoveDirectoryA(dir.c_str()) != win::FALSE;
  return result;
}

void DosDelDir(const AnsiString& Dir) {
  if (Dir.find('"') != AnsiString::npos) return;
  RunDos("rmdir/s/q \"" + Dir + "\"", 0);
}

void DelAndFreeTempFiles(rtl::TStrings*& List) {
  if (List == nullptr) return;
  for (int32_t i = 0; i < List->Count(); ++i) win::DeleteFileA(List->Strings(i).c_str());
  rtl::FreeAndNil(List);
}

}  // namespace zuv::kelfunction
