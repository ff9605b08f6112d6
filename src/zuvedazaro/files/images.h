// The kind of an image told from its first bytes, and the pixel size of a baseline JPEG read
// from its frame header by walking the marker segments, without decoding anything.
//
// Signatures, tested in this order at the stream's position: "BM" bitmap, FF D8 JPEG,
// 00 00 01 00 icon, 00 00 02 00 cursor, the eight-byte PNG signature, "GIF" (any case) at
// offset 0 or at offset 4. Bytes beyond the end of the stream read as 0.
#pragma once

#include <cstdint>

#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// The type whose signature the bytes at the stream's position carry; ftUnknow for none. The
// position is the same afterwards.
TFileType ImageType(rtl::TStream* Stream);
// The type of a file's first bytes. Raises rtl::EFOpenError when it cannot be opened.
TFileType ImageType(const AnsiString& FileName);

// Width and height from the baseline frame header (marker FF C0) of a JPEG stream that
// begins with FF D8 and ends with FF D9. The segments are walked from offset 2, each skipped
// by its big-endian length, until FF C0 or the end. True with Width and Height set when the
// header was read; false, leaving them unchanged, when the start or end marker is missing or
// no complete FF C0 header is found (a progressive JPEG has none).
bool GetJPEGSize(rtl::TStream* Stream, uint16_t& Width, uint16_t& Height);
// The same for a file. Raises rtl::EFOpenError when it cannot be opened.
bool GetJPEGSize(const AnsiString& FileName, uint16_t& Width, uint16_t& Height);

}  // namespace zuv::kelfunction
