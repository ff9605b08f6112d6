/*
 * Carries out the Win32 file calls and the shell's tree operations with POSIX calls. Windows names
 * are first resolved to host paths; the internal helpers then work on those paths and return Win32
 * codes, which the BOOL entry points turn into a last error through Fail and Succeed.
 * SHFileOperationA splits its name lists and passes them to Remove or Transfer, which expand
 * wildcards and call the recursive delete, copy, move or trash helpers until one fails.
 */
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/fileops_confirm.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/files/paths.h"

namespace zuv::win {

namespace {


BOOL Fail(DWORD Error) {
  SetLastError(Error);
  return FALSE;
}

// Clears the last error as well, so a code left by an earlier call is not taken for the result of
// this one.
BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives
// ".", so the result is never empty.
std::string ParentOf(const std::string& Host) {
  const size_t slash = Host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Host.substr(0, slash);
}

std::string NameOf(const std::string& Host) {
  const size_t slash = Host.rfind('/');
  return slash == std::string::npos ? Host : Host.substr(slash + 1);
}

// A folder that already ends in a slash gets no second one, so Join("/", "a") is "/a"; an empty
// folder gives the bare name.
std::string Join(const std::string& Folder, const std::string& Name) {
  return Folder.empty() || Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// Copies the regular file Src to Dst through the atomic writer (content, mode, times and stored
// attributes of Src); NoReplace keeps an existing Dst. Returns a Win32 code. A fifo, socket or
// device node is refused with ERROR_ACCESS_DENIED without blocking (AtomicFileWriter::CopyFrom).
DWORD CopyHostFile(const std::string& Src, const std::string& Dst, bool NoReplace) {
  // Dst changes only at the commit below; an error before it leaves through the early returns with
  // nothing committed.
  auto writer = AtomicFileWriter::OpenHost(Dst);
  if (!writer) return GetLastError();
  if (!writer->CopyFrom(Src)) return GetLastError();
  if (!(NoReplace ? writer->CommitNew() : writer->Commit())) return GetLastError();
  return ERROR_SUCCESS;
}

// Asks the shell's question; the default answers yes.
bool Ask(const std::string& Question) { return AskShellConfirmation(Question); }

// The names in the host folder Dir besides "." and "..", read before any of them is changed.
DWORD EntryNames(const std::string& Dir, std::vector<std::string>& Names) {
  DIR* dir = ::opendir(Dir.c_str());
  if (dir == nullptr) return ErrorFromErrno(errno);
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      Names.emplace_back(e->d_name);
    }
  }
  ::closedir(dir);
  return 0;
}

// Tree work on host paths. Each returns a Win32 code (0 on success) and stops at the first
// failure.
DWORD DeleteHostTree(const std::string& Path) {
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder takes the unlink branch below and the
  // folder it points at is never entered.
  if (::lstat(Path.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ::unlink(Path.c_str()) == 0 ? 0 : ErrorFromErrno(errno);
  std::vector<std::string> names;
  if (const DWORD code = EntryNames(Path, names); code != 0) return code;
  // Children go before their folder because rmdir removes only an empty one. A failure part way
  // leaves the folder with whatever has not been deleted yet.
  for (const std::string& name : names) {
    if (const DWORD code = DeleteHostTree(Join(Path, name)); code != 0) return code;
  }
  return ::rmdir(Path.c_str()) == 0 ? 0 : ErrorFromErrno(errno);
}

// What happens when a target file exists: it is replaced, the step fails, or the shell's question
// decides for each file. Folders that meet a folder are merged in all three modes without a
// question.
enum class Overwrite { Yes, No, Ask };

// Links are made anew, folders are created or merged, and other entries go to CopyHostFile. Mode
// is passed down unchanged, so under Ask each existing target file gets its own question, and one
// "no" ends the whole copy with ERROR_CANCELLED while the entries copied before it stay.
DWORD CopyHostTree(const std::string& Src, const std::string& Dst, Overwrite Mode) {
  struct stat st;
  if (::lstat(Src.c_str(), &st) != 0) return ErrorFromErrno(errno);
  struct stat dt;
  const bool exists = ::lstat(Dst.c_str(), &dt) == 0;
  if (S_ISLNK(st.st_mode)) {
    // A link is copied as a link: the copy never reaches what it points at.
    std::string target(4096, '\0');
    // readlink writes no terminator and returns the length, so the buffer is cut to it: a target
    // of "../x" gives n = 4.
    const ssize_t n = ::readlink(Src.c_str(), target.data(), target.size());
    if (n < 0) return ErrorFromErrno(errno);
    target.resize(static_cast<size_t>(n));
    if (exists) {
      if (Mode == Overwrite::No) return ERROR_FILE_EXISTS;
      if (Mode == Overwrite::Ask && !Ask(ReplaceQuestion(Dst))) return ERROR_CANCELLED;
      if (const DWORD code = DeleteHostTree(Dst); code != 0) return code;
    }
    return ::symlink(target.c_str(), Dst.c_str()) == 0 ? 0 : ErrorFromErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) {
    if (exists && !S_ISDIR(dt.st_mode)) return ERROR_ALREADY_EXISTS;
    if (!exists && ::mkdir(Dst.c_str(), 0777) != 0) return ErrorFromErrno(errno);
    std::vector<std::string> names;
    if (const DWORD code = EntryNames(Src, names); code != 0) return code;
    for (const std::string& name : names) {
      if (const DWORD code = CopyHostTree(Join(Src, name), Join(Dst, name), Mode); code != 0) {
        return code;
      }
    }
    // Reached only when all entries were copied; a copy that stops early leaves the new folder
    // without the attributes of Src.
    StoreAttributes(Dst, StoredAttributes(Src));
    return 0;
  }
  if (exists) {
    if (S_ISDIR(dt.st_mode)) return ERROR_ACCESS_DENIED;
    if (Mode == Overwrite::No) return ERROR_FILE_EXISTS;
    if (Mode == Overwrite::Ask && !Ask(ReplaceQuestion(Dst))) return ERROR_CANCELLED;
  }
  // Here Dst was either absent or allowed to be replaced, so the commit need not refuse an
  // existing file.
  return CopyHostFile(Src, Dst, false);
}

// Renames Src to Dst, which must not exist; across devices copies and then deletes.
DWORD MoveHost(const std::string& Src, const std::string& Dst) {
  // RENAME_NOREPLACE makes the test and the rename one step. A plain rename would silently replace
  // a file that appeared at Dst after the caller looked.
  if (::renameat2(AT_FDCWD, Src.c_str(), AT_FDCWD, Dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
  if (errno != EXDEV) return ErrorFromErrno(errno);
  // EXDEV means two file systems, where no rename is possible. Src is deleted only after the whole
  // copy succeeded; a failed copy is removed again, so Src stays the complete one. If deleting Src
  // fails, the finished copy remains at Dst and the code is returned.
  if (const DWORD code = CopyHostTree(Src, Dst, Overwrite::No); code != 0) {
    DeleteHostTree(Dst);
    return code;
  }
  return DeleteHostTree(Src);
}

// Moves Src over Dst, merging folders and replacing files (after asking in Ask mode).
DWORD MoveHostMerge(const std::string& Src, const std::string& Dst, Overwrite Mode) {
  struct stat dt;
  // With nothing at Dst there is nothing to merge, and a whole tree can move in one rename.
  if (::lstat(Dst.c_str(), &dt) != 0) return MoveHost(Src, Dst);
  struct stat st;
  if (::lstat(Src.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode) && S_ISDIR(dt.st_mode)) {
    std::vector<std::string> names;
    if (const DWORD code = EntryNames(Src, names); code != 0) return code;
    for (const std::string& name : names) {
      if (const DWORD code = MoveHostMerge(Join(Src, name), Join(Dst, name), Mode); code != 0) {
        return code;
      }
    }
    // Every listed child has moved out by now, so the folder is normally empty; an entry added to
    // it meanwhile makes rmdir fail rather than being lost.
    return ::rmdir(Src.c_str()) == 0 ? 0 : ErrorFromErrno(errno);
  }
  // A file never takes the place of a folder, nor a folder that of a file, whatever the mode.
  if (S_ISDIR(dt.st_mode) != S_ISDIR(st.st_mode)) return ERROR_ALREADY_EXISTS;
  if (Mode == Overwrite::No) return ERROR_ALREADY_EXISTS;
  if (Mode == Overwrite::Ask && !Ask(ReplaceQuestion(Dst))) return ERROR_CANCELLED;
  if (::rename(Src.c_str(), Dst.c_str()) == 0) return 0;
  if (errno != EXDEV) return ErrorFromErrno(errno);
  // Overwrite::Yes, because the question was already answered above; passing Mode on would ask a
  // second time about the same target.
  if (const DWORD code = CopyHostTree(Src, Dst, Overwrite::Yes); code != 0) return code;
  return DeleteHostTree(Src);
}

// Percent-encodes the bytes outside letters, digits and "/-_.~", keeping slashes so the path stays
// readable. It works byte by byte: a space (0x20) becomes "%20", and a two-byte UTF-8 letter such
// as C3 A9 becomes "%C3%A9".
std::string UrlEncodePath(const std::string& Path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : Path) {
    // Where char is signed, a byte above 0x7F would be negative, and the shift below would index
    // kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("/-_.~", c) != nullptr) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Moves Path into the trash with its information file, in the freedesktop trash layout
// (files/NAME and info/NAME.trashinfo).
DWORD MoveToTrash(const std::string& Path) {
  const std::string trash = TrashFolder();
  if (trash.empty()) return ERROR_PATH_NOT_FOUND;
  const std::string files = trash + "/files";
  const std::string info = trash + "/info";
  // mkdir makes one level at a time, so the list runs from the outside in, and a folder that
  // already exists counts as done. Mode 0700 keeps the new ones private to the user.
  for (const std::string& dir : {ParentOf(trash), trash, files, info}) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
  }
  const std::string name = NameOf(Path);
  char* real = ::realpath(Path.c_str(), nullptr);
  // realpath follows a final link; the trash records the link's own place.
  std::string absolute = Path;
  // realpath returns null when it fails, as it does for a link to nothing; Path is then recorded
  // as it was given.
  if (real != nullptr) {
    struct stat st;
    if (::lstat(Path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) absolute = real;
    std::free(real);
  }
  char date[32];
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // Tries names until one is free in both folders: "a.txt" first, then "a.txt.2", "a.txt.3" and so
  // on up to "a.txt.99999", after which the call gives up with ERROR_FILE_EXISTS.
  for (int n = 1; n < 100000; ++n) {
    const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
    const std::string infoFile = info + "/" + entry + ".trashinfo";
    // Creating the information file first reserves the name.
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL lets only one creator succeed, so EEXIST means that an earlier entry, or another
    // program using the trash at this moment, holds the name.
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ErrorFromErrno(errno);
    }
    const std::string text =
        "[Trash Info]\nPath=" + UrlEncodePath(absolute) + "\nDeletionDate=" + date + "\n";
    // A short write counts as a failure, since a cut information file could not tell where the
    // entry came from.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    struct stat taken;
    const std::string target = files + "/" + entry;
    // The files folder can hold an entry that has no information file. The reservation is then
    // given back and the next number tried, so the older entry is not touched.
    if (!written || ::lstat(target.c_str(), &taken) == 0) {
      ::unlink(infoFile.c_str());
      if (!written) return ERROR_DISK_FULL;
      continue;
    }
    // MoveHost falls back to copying, so entries from another file system reach the trash too. If
    // the move fails, the information file is removed so that it does not describe an entry that
    // never arrived.
    const DWORD code = MoveHost(Path, target);
    if (code != 0) ::unlink(infoFile.c_str());
    return code;
  }
  return ERROR_FILE_EXISTS;
}

// Resolves a Windows name to an existing host entry; a Win32 code on failure. A symbolic link
// whose target is missing is an entry all the same (it can be deleted, moved or copied as the
// link it is).
DWORD ResolveExisting(const std::string& Name, HostPath& Out) {
  if (!ResolvePath(Name, Out)) return GetLastError();
  if (Out.Parsed.Root == PathRoot::Device) return ERROR_ACCESS_DENIED;
  if (!Out.Exists && !Out.DanglingLink) return ERROR_FILE_NOT_FOUND;
  return 0;
}

// Each step skips a name and its NUL: "a\0bc\0\0" gives "a" and "bc", moving by 2 and then 3
// bytes, and stops at the empty name. The second NUL is required, as nothing else ends the walk; a
// null List gives no names.
std::vector<std::string> SplitList(const char* List) {
  std::vector<std::string> names;
  if (List == nullptr) return names;
  for (const char* p = List; *p != '\0'; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

// The host entries a source names: itself, or the matches of its wildcard pattern.
DWORD ExpandSource(const std::string& Source, std::vector<std::string>& Hosts) {
  // Either separator counts, and wildcards are looked for only after the last one: "d\*.txt"
  // splits into the folder "d\" and the pattern "*.txt".
  const size_t split = Source.find_last_of("\\/");
  const std::string last = split == std::string::npos ? Source : Source.substr(split + 1);
  if (last.find_first_of("*?") == std::string::npos) {
    HostPath found;
    if (const DWORD code = ResolveExisting(Source, found); code != 0) return code;
    Hosts.push_back(found.Path);
    return 0;
  }
  // The separator stays on the folder because the search returns bare names, which are appended to
  // it directly.
  const std::string folder =
      split == std::string::npos ? std::string() : Source.substr(0, split + 1);
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(Source.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> names;
  do {
    if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
      names.emplace_back(folder + data.cFileName);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
  for (const std::string& name : names) {
    HostPath found;
    // A match that no longer resolves is skipped, so a pattern may add fewer entries than it
    // matched, or none, and still return 0.
    if (ResolveExisting(name, found) == 0) Hosts.push_back(found.Path);
  }
  return 0;
}

// True when Inner is Outer or lies inside it (canonical host paths).
bool Within(const std::string& Outer, const std::string& Inner) {
  char* o = ::realpath(Outer.c_str(), nullptr);
  // Inner may not exist yet, and realpath fails on a missing name, so its parent is made canonical
  // and the last component is added back.
  std::string parent = ParentOf(Inner);
  char* p = ::realpath(parent.c_str(), nullptr);
  bool inside = false;
  if (o != nullptr && p != nullptr) {
    const std::string outer = o;
    const std::string inner = Join(p, NameOf(Inner));
    // The slash is part of the comparison: for "/a/b" the prefix is "/a/b/", which accepts
    // "/a/b/c" but not "/a/bc". When either path cannot be made canonical, the answer stays false.
    inside = inner == outer || inner.compare(0, outer.size() + 1, outer + "/") == 0;
  }
  std::free(o);
  std::free(p);
  return inside;
}

// Takes the sources in turn: expand, resolve the target, choose the destination, then copy or
// move. A source is expanded only when its turn comes, so a missing third source is noticed after
// the first two are done.
int32_t Transfer(SHFILEOPSTRUCTA& Op, const std::vector<std::string>& Sources,
                 const std::vector<std::string>& Targets) {
  const bool move = Op.wFunc == FO_MOVE;
  const Overwrite mode = (Op.fFlags & FOF_NOCONFIRMATION) != 0 ? Overwrite::Yes : Overwrite::Ask;
  const bool multi = (Op.fFlags & FOF_MULTIDESTFILES) != 0;
  // With FOF_MULTIDESTFILES source i goes to target i, so the counts must agree; otherwise only
  // the first target is used.
  if (Targets.empty() || (multi && Targets.size() != Sources.size())) return DE_INVALIDFILES;
  for (size_t i = 0; i < Sources.size(); ++i) {
    std::vector<std::string> hosts;
    if (const DWORD code = ExpandSource(Sources[i], hosts); code != 0) return code;
    const std::string& targetName = multi ? Targets[i] : Targets.front();
    HostPath target;
    if (!ResolvePath(targetName, target)) return static_cast<int32_t>(GetLastError());
    if (target.Parsed.Root == PathRoot::Device) return ERROR_ACCESS_DENIED;
    // Into an existing folder, or as the target itself for a single source named without
    // wildcards; several sources, or a pattern however many entries it matched, into a missing
    // folder make it.
    const size_t split = Sources[i].find_last_of("\\/");
    // Searches from the last separator on, so this test agrees with the choice ExpandSource makes
    // for the same name.
    const bool pattern =
        Sources[i].find_first_of("*?", split == std::string::npos ? 0 : split) != std::string::npos;
    // Decides what a missing target "b" means: for the source "a.txt" it is the new file's name,
    // but for "*.txt" it becomes a folder, even if only one file matched.
    const bool single = !pattern && hosts.size() == 1 && (multi || Sources.size() == 1);
    if (!target.Exists && !single) {
      if (::mkdir(target.Path.c_str(), 0777) != 0) return ErrorFromErrno(errno);
      // The target was resolved before the folder was made, so its flags are set by hand for the
      // choice of dst below.
      target.Exists = target.Directory = true;
    }
    for (const std::string& src : hosts) {
      // An existing folder receives the entry under its own name: "/x/a.txt" into "/y" becomes
      // "/y/a.txt". A single source paired with its own target uses that target's path exactly,
      // even when a folder is there.
      const std::string dst = target.Exists && target.Directory && !(single && multi)
                                  ? Join(target.Path, NameOf(src))
                                  : target.Path;
      struct stat ss;
      if (::lstat(src.c_str(), &ss) != 0) return ErrorFromErrno(errno);
      // Must come before any change. Copying "/a" to "/a/b" would create b first, then list it
      // among the entries of "/a" and descend into its own output without end.
      if (Within(src, dst)) return S_ISDIR(ss.st_mode) ? DE_DESTSUBTREE : DE_SAMEFILE;
      DWORD code = 0;
      if (move) {
        code = MoveHostMerge(src, dst, mode);
      } else {
        code = CopyHostTree(src, dst, mode);
      }
      if (code == ERROR_CANCELLED) Op.fAnyOperationsAborted = TRUE;
      if (code != 0) return static_cast<int32_t>(code);
    }
  }
  return 0;
}

// Expands all sources before the first deletion, so a missing one ends the call with nothing
// removed, unlike Transfer. Questions are asked one entry at a time, so declining the second
// leaves the first deleted.
int32_t Remove(SHFILEOPSTRUCTA& Op, const std::vector<std::string>& Sources) {
  const bool undo = (Op.fFlags & FOF_ALLOWUNDO) != 0;
  const bool ask = (Op.fFlags & FOF_NOCONFIRMATION) == 0;
  std::vector<std::string> hosts;
  for (const std::string& source : Sources) {
    if (const DWORD code = ExpandSource(source, hosts); code != 0) return code;
  }
  for (const std::string& host : hosts) {
    if (ask) {
      // The question shows the Windows form of the path rather than the host path.
      const std::string shown = HostToWinPath(host);
      if (!Ask(DeleteQuestion(shown, undo))) {
        Op.fAnyOperationsAborted = TRUE;
        return ERROR_CANCELLED;
      }
    }
    const DWORD code = undo ? MoveToTrash(host) : DeleteHostTree(host);
    if (code != 0) return static_cast<int32_t>(code);
  }
  return 0;
}

}  // namespace

BOOL CopyFileA(const char* lpExistingFileName, const char* lpNewFileName, BOOL bFailIfExists) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  HostPath src;
  if (const DWORD code = ResolveExisting(lpExistingFileName, src); code != 0) return Fail(code);
  if (src.Directory) return Fail(ERROR_ACCESS_DENIED);
  HostPath dst;
  // ResolvePath has already set the last error, so FALSE is returned without going through Fail.
  if (!ResolvePath(lpNewFileName, dst)) return FALSE;
  if (dst.Parsed.Root == PathRoot::Device) return Fail(ERROR_ACCESS_DENIED);
  if (dst.Exists) {
    if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
    if (dst.Directory || dst.ReadOnly) return Fail(ERROR_ACCESS_DENIED);
    struct stat a;
    struct stat b;
    // stat follows links, so a link and its target, or two hard links, count as one file. Both
    // numbers are compared because an inode number is unique only within its device.
    if (::stat(src.Path.c_str(), &a) == 0 && ::stat(dst.Path.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      return Fail(ERROR_SHARING_VIOLATION);
    }
  }
  // bFailIfExists is passed on although it was tested above, so a target that appears in between
  // is kept too.
  if (const DWORD code = CopyHostFile(src.Path, dst.Path, bFailIfExists != FALSE); code != 0) {
    return Fail(code);
  }
  return Succeed();
}

BOOL MoveFileA(const char* lpExistingFileName, const char* lpNewFileName) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  HostPath src;
  if (const DWORD code = ResolveExisting(lpExistingFileName, src); code != 0) return Fail(code);
  HostPath dst;
  if (!ResolvePath(lpNewFileName, dst)) return FALSE;
  if (dst.Parsed.Root == PathRoot::Device) return Fail(ERROR_ACCESS_DENIED);
  if (dst.Exists) {
    // The same entry under another case is a rename of its case.
    const std::string wanted = dst.Parsed.Components.empty() ? "" : dst.Parsed.Components.back();
    // If the disk holds "Foo" and the new name is "foo", both resolve to the same path but the
    // spelling differs, so the rename goes ahead. The same spelling, or another entry, is
    // ERROR_ALREADY_EXISTS.
    if (dst.Path != src.Path || wanted == NameOf(src.Path)) return Fail(ERROR_ALREADY_EXISTS);
    const std::string target = Join(ParentOf(src.Path), wanted);
    if (::rename(src.Path.c_str(), target.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return Succeed();
  }
  if (src.Directory && Within(src.Path, dst.Path)) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD code = MoveHost(src.Path, dst.Path); code != 0) {
    // The source was found a moment ago, so a missing name at this point is reported as the
    // target's folder not existing.
    return Fail(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
  }
  return Succeed();
}

BOOL ReplaceFileA(const char* lpReplacedFileName, const char* lpReplacementFileName,
                  const char* lpBackupFileName, DWORD dwReplaceFlags, void* /*lpExclude*/,
                  void* /*lpReserved*/) {
  if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr ||
      lpBackupFileName != nullptr || dwReplaceFlags != 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  HostPath replaced;
  if (const DWORD code = ResolveExisting(lpReplacedFileName, replaced); code != 0) {
    return Fail(code);
  }
  HostPath replacement;
  if (const DWORD code = ResolveExisting(lpReplacementFileName, replacement); code != 0) {
    return Fail(code);
  }
  if (replaced.Directory || replacement.Directory || replaced.ReadOnly) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  struct stat old_st;
  // Mode, owner and attributes are put on the replacement before the rename, so the name never
  // shows new contents with the wrong permissions. If a later step fails, the replacement keeps
  // what was already changed on it.
  if (::stat(replaced.Path.c_str(), &old_st) != 0) return Fail(ErrorFromErrno(errno));
  const char* to = replacement.Path.c_str();
  // The mask drops the file type bits and keeps the permission bits: 0100644 becomes 0644.
  if (::chmod(to, old_st.st_mode & 07777) != 0) return Fail(ErrorFromErrno(errno));
  // Only a privileged process may give a file away; others keep their own ownership.
  if (::chown(to, old_st.st_uid, old_st.st_gid) != 0 && errno != EPERM) {
    return Fail(ErrorFromErrno(errno));
  }
  StoreAttributes(replacement.Path, StoredAttributes(replaced.Path));
  // rename swaps the name in one step. EXDEV is reported instead of falling back to a copy and
  // delete as MoveHost does, because that would not be a single step.
  if (::rename(to, replaced.Path.c_str()) != 0) {
    return Fail(errno == EXDEV ? ERROR_UNABLE_TO_MOVE_REPLACEMENT : ErrorFromErrno(errno));
  }
  return Succeed();
}

BOOL DeleteFileA(const char* lpFileName) {
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  HostPath found;
  if (const DWORD code = ResolveExisting(lpFileName, found); code != 0) return Fail(code);
  struct stat st;
  if (::lstat(found.Path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // unlink needs write permission on the folder, not on the file, so a read-only file has to be
  // refused here. Links are exempt, since their own mode bits carry no such meaning.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(found.Path.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return Succeed();
}

BOOL CreateDirectoryA(const char* lpPathName, void* /*lpSecurityAttributes*/) {
  if (lpPathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  HostPath found;
  if (!ResolvePath(lpPathName, found)) return FALSE;
  if (found.Parsed.Root == PathRoot::Device) return Fail(ERROR_ACCESS_DENIED);
  // A name without components is a root, which exists by nature and cannot be created.
  if (found.Exists || found.Parsed.Components.empty()) return Fail(ERROR_ALREADY_EXISTS);
  if (::mkdir(found.Path.c_str(), 0777) != 0) {
    // EEXIST can still occur for a name that was taken after it was resolved; ENOENT means that
    // the parent folder is missing.
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS
                                : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno)));
  }
  return Succeed();
}

BOOL RemoveDirectoryA(const char* lpPathName) {
  if (lpPathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  HostPath found;
  if (const DWORD code = ResolveExisting(lpPathName, found); code != 0) return Fail(code);
  struct stat st;
  if (::lstat(found.Path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno));
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder goes as a link; its target stays.
    if (!found.Directory) return Fail(ERROR_DIRECTORY);
    return ::unlink(found.Path.c_str()) == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
  }
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (found.Parsed.Components.empty()) return Fail(ERROR_ACCESS_DENIED);
  // As with files, rmdir looks at the parent's permissions, so the folder's own write bit is
  // tested by hand.
  if ((st.st_mode & S_IWUSR) == 0) return Fail(ERROR_ACCESS_DENIED);
  if (::rmdir(found.Path.c_str()) != 0) {
    // POSIX lets rmdir report a folder that is not empty with either of these two codes.
    return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                      : ErrorFromErrno(errno));
  }
  return Succeed();
}

// The outcome is the return value, not the last error. The abort flag is cleared first, so a
// structure used again does not carry over an earlier refusal.
int32_t SHFileOperationA(SHFILEOPSTRUCTA* lpFileOp) {
  if (lpFileOp == nullptr) return ERROR_INVALID_PARAMETER;
  SHFILEOPSTRUCTA& op = *lpFileOp;
  op.fAnyOperationsAborted = FALSE;
  const std::vector<std::string> sources = SplitList(op.pFrom);
  if (sources.empty()) return DE_INVALIDFILES;
  switch (op.wFunc) {
    case FO_DELETE:
      return Remove(op, sources);
    case FO_COPY:
    case FO_MOVE:
      return Transfer(op, sources, SplitList(op.pTo));
    case FO_RENAME: {
      const std::vector<std::string> targets = SplitList(op.pTo);
      // A rename takes exactly one source and one target and goes through MoveFileA, so no
      // question is asked, wildcards are not expanded, and another entry at the target makes it
      // fail.
      if (sources.size() != 1 || targets.size() != 1) return DE_INVALIDFILES;
      return MoveFileA(sources[0].c_str(), targets[0].c_str())
                 ? 0
                 : static_cast<int32_t>(GetLastError());
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// Tries XDG_DATA_HOME, then HOME, then the password database. Relative values in the variables are
// passed over, as they would make the trash depend on the current directory. XDG_DATA_HOME set to
// "/data" gives "/data/Trash". The result is empty when no source gives a folder, and MoveToTrash
// then fails with ERROR_PATH_NOT_FOUND.
std::string TrashFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return std::string(pw->pw_dir) + "/.local/share/Trash";
  }
  return std::string();
}

}  // namespace zuv::win
