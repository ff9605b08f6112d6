// Icon files from icon handles and from bitmaps. The icon written is the platform TIcon's
// one-image file: 32 bits with alpha 0 exactly where the mask is transparent.
#pragma once

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// Takes Icon over, writes it to FileName as an icon file and destroys it, on every path (the
// caller must not use the handle afterwards). A file that cannot be written raises
// EFCreateError; a handle that is not an open icon raises EInvalidGraphic.
void SaveIcon(win::HICON Icon, const AnsiString& FileName);

// An icon of SM_CXICON x SM_CYICON (32 x 32) from the bitmap file BmpFile: the bitmap is drawn
// at (0, 0) uncut-and-unscaled (a larger one is cut at 32 x 32; pixels it does not cover are
// white, the colour of a new bitmap), and every pixel of the colour of the bottom-left pixel
// becomes transparent. A black pixel stays opaque black unless black is that colour. True when
// IcoFile was written, false when an error happened after the bitmap loaded. A missing file
// raises EFOpenError; a file that is no BMP raises EInvalidGraphic, one over the pixel limit
// EOutOfMemory.
bool BmpToIcon(const AnsiString& BmpFile, const AnsiString& IcoFile);

}  // namespace zuv::kelfunction
