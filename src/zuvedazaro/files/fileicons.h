// The shell's icons for file names: the icon of a name's file type (by its extension; the file
// need not exist), the icon associated with a file (an executable's or icon file's own, else
// its type's), and the small type icon added to an image list. Icon handles returned belong to
// the caller, who destroys them with DestroyIcon.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// SHGetFileInfoA with no attributes, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES (| SHGFI_SMALLICON):
// a new 16 x 16 (Small) or 32 x 32 icon; 0 when the shell gives none.
win::HICON GetFileIcon(const AnsiString& FileName, bool Small);
// ExtractAssociatedIconA on a copy of FileName in a 2050-byte buffer, index 0: an executable's
// or icon file's first icon, else the icon of the file's type. 0 for a missing file or a name
// of 2050 bytes or more.
win::HICON GetFileIcon2(const AnsiString& FileName);
// Adds the small type icon of FileName to ImageList and returns the index the list gives it;
// the handle is destroyed afterwards (the list keeps its own copy). The list's errors pass
// on: on a list of another size than 16 x 16, EInvalidGraphicOperation ("Invalid image size").
int32_t AddFileIconToIL(const AnsiString& FileName, vcl::TImageList* ImageList);

}  // namespace zuv::kelfunction
