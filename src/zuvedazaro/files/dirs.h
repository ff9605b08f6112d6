// Folder walks: files by wildcard pattern or by extension, subfolders, a search downward and
// then upward through the parent folders, the emptiness of a tree, the drives, and copying,
// moving and deleting files and whole trees. Results are appended to the caller's list with
// its Add (only SearchFile clears it first); entries come in the order the file system gives
// them. None raises for a missing path.
//
// Walks never descend through a symbolic link to a folder (an entry carrying the reparse-point
// attribute): the listing walks neither list such a link as a file nor walk into it,
// IsEmptyDirectory counts it as a file, and the deleting walks remove the link itself, never
// what it points at. So a walk stays inside the tree it was given, cannot loop, and costs
// time linear in the entries.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// Clears List, then searches files matching FileName (a name or pattern) in Dir's tree and,
// when nothing is found and Up is set, in the parent folders' trees, climbing at most Levels
// levels (0: unbounded) and never above Root (an existing ancestor of Dir, else ignored).
// True when List holds an entry; false at once for a missing Dir.
bool SearchFile(const AnsiString& FileName, const AnsiString& Dir, rtl::TStrings* List, bool Up,
                int32_t Levels, const AnsiString& Root);
// Appends every non-folder entry of Dir matching Mask, then (Recursive) does the same in
// every subfolder.
void SearchFile2(const AnsiString& Dir, const AnsiString& Mask, rtl::TStrings* List,
                 bool Recursive);
// As SearchFile2, selecting files whose "*" + extension is in the ";"-separated Exts
// ("*.jpg;*.png"), compared without regard to case in the user's locale.
void SearchFile3(const AnsiString& Dir, const AnsiString& Exts, rtl::TStrings* List,
                 bool Recursive);
// Appends the files (not folders, not system files) matching PathMask ("C:\d\*.txt") and,
// when Recursive, those matching the same mask in every subfolder; returns how many.
int32_t FindDirFile(const AnsiString& PathMask, rtl::TStrings* List, bool Recursive);
// The same with the folder and the extension apart (Ext with its dot; empty means ".*").
int32_t FindDirFile(const AnsiString& Dir, const AnsiString& Ext, rtl::TStrings* List,
                    bool Recursive);
// Appends Dir's subfolders (full paths or bare names) in pre-order when Recursive.
void FindDir(const AnsiString& Dir, rtl::TStrings* List, bool FullPath, bool Recursive);
// -1 for a missing folder (also one that vanishes during the walk), 0 when it holds nothing, 1
// when it holds only folders without files anywhere below, 2 as soon as a file (hidden and
// system ones too, or a link) is found in its tree.
int32_t IsEmptyDirectory(const AnsiString& Dir);
// Appends "C:\" and the like for every logical drive, in letter order.
void GetDrives(rtl::TStrings* List);

// Copies FileName into Dir (made with every missing level) under its own name. False for a
// missing file, an empty Dir, or an existing target when FailIfExists.
bool CopyFile2Dir(const AnsiString& FileName, const AnsiString& Dir, bool FailIfExists);
// Copies the folder SrcDir as a folder of the same name into DestDir (made when missing)
// through the shell. An existing target makes it fail (FailIfExists) or is first deleted
// (DeleteExisting; never when the target holds SrcDir, which then gives false). False for a
// missing SrcDir or an empty DestDir.
bool CopyDir2Path(const AnsiString& SrcDir, const AnsiString& DestDir, bool FailIfExists,
                  bool DeleteExisting);
// Makes DestDir a copy of SrcDir's contents; stops with false at the first failure. An
// existing DestDir makes it fail (FailIfExists) or is first deleted (DeleteExisting; false when
// that fails or when DestDir holds SrcDir). False for a missing SrcDir or an empty DestDir.
bool CopyDirAs(const AnsiString& SrcDir, const AnsiString& DestDir, bool FailIfExists,
               bool DeleteExisting);
// Copies or moves every file (not system files) and subfolder of SrcDir into DestDir; the
// result of the last operation (false when none was carried out, and at the first failure).
bool CopyDirFile(const AnsiString& SrcDir, const AnsiString& DestDir, bool Move);

// Deletes the tree Dir through the shell, to the trash when ToRecycleBin (the shell may then
// ask; a refusal gives false). False for a missing folder and for a drive root ("C:\").
bool deldir(const AnsiString& Dir, bool ToRecycleBin);
// Deletes the tree without the shell; KeepDir keeps Dir itself, KeepSubDirs keeps every
// folder and removes only files (read-only ones too). The result is that of the last step:
// false at the first failure, which ends the walk, and false when a kept folder held nothing
// (so with KeepSubDirs an empty subfolder ends its parent's walk with false).
bool deldir2(const AnsiString& Dir, bool KeepDir, bool KeepSubDirs);
// Starts rmdir/s/q "Dir" through the command interpreter without waiting; nothing when Dir
// holds a double quote.
void DosDelDir(const AnsiString& Dir);
// Deletes every file named in List (failures ignored), frees List and sets it to null.
// Ownership of List passes to the function.
void DelAndFreeTempFiles(rtl::TStrings*& List);

}  // namespace zuv::kelfunction
