// Shell links (.lnk shortcut files): reading every field of a link into a caller-allocated
// record, applying the record back to the link file, and the link's target alone. Both go
// through the shell-link object (IShellLinkA with IPersistFile) on a thread whose component
// library they initialise; nothing is ever shown, searched for or started.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// The link record, 1576 bytes laid out as callers allocate it. Text fields hold ANSI bytes,
// NUL-terminated when shorter than the field; a field that fills its whole size is read up to
// its size. ItemIDList is a 32-bit handle of the shell allocator (0: none): the caller frees a
// list that LinkFileInfo handed out with ILFree or the shell allocator's Free. HotKey has the
// virtual-key code in its low byte and the link's own modifier flags in its high byte
// (HOTKEYF_SHIFT 1, HOTKEYF_CONTROL 2, HOTKEYF_ALT 4, HOTKEYF_EXT 8): Ctrl+Alt+F is 0x0646.
struct LINK_FILE_INFO {
  char FileName[261];
  char WorkDirectory[261];
  char IconLocation[261];
  int32_t IconIndex;
  char Arguments[261];
  char Description[256];
  uint32_t ItemIDList;
  char RelativePath[256];  // used only when applying: the file the relative path starts from
  int32_t ShowState;       // 1 normal, 3 maximised, 7 minimised
  uint16_t HotKey;
};
static_assert(sizeof(LINK_FILE_INFO) == 1576);
static_assert(offsetof(LINK_FILE_INFO, WorkDirectory) == 261);
static_assert(offsetof(LINK_FILE_INFO, IconLocation) == 522);
static_assert(offsetof(LINK_FILE_INFO, IconIndex) == 784);
static_assert(offsetof(LINK_FILE_INFO, Arguments) == 788);
static_assert(offsetof(LINK_FILE_INFO, Description) == 1049);
static_assert(offsetof(LINK_FILE_INFO, ItemIDList) == 1308);
static_assert(offsetof(LINK_FILE_INFO, RelativePath) == 1312);
static_assert(offsetof(LINK_FILE_INFO, ShowState) == 1568);
static_assert(offsetof(LINK_FILE_INFO, HotKey) == 1572);

// Loads LinkFile and resolves it (the target, or the relative path from the link's folder,
// must exist). Reading (Apply false): fills every field of Info but RelativePath, each text
// cut to its getter's size (Description to 255 bytes, the rest to 260) at a character
// boundary, and hands out a new item list in ItemIDList (0 when the link has none). Applying:
// sets the link's fields from Info (ItemIDList only when not 0; an unknown or freed handle
// is ignored and the target comes from FileName) and resolves again with update, which
// writes the changed link back to LinkFile in one atomic step. False, with Info unchanged
// when reading, when the link cannot be loaded or resolved, when LinkFile is 260 UTF-16 units
// or longer, or when the write-back fails.
bool LinkFileInfo(const AnsiString& LinkFile, LINK_FILE_INFO& Info, bool Apply);

// The target path of LinkFile as LinkFileInfo reads it (the item list it hands out is freed
// again); "" when the link cannot be read or resolved.
AnsiString LinkTarget(const AnsiString& LinkFile);

}  // namespace zuv::kelfunction
