// Whole-stream compression. The compressed form is a 4-byte little-endian size N (the
// uncompressed byte count, read back as a signed 32-bit number) followed by a zlib stream
// (RFC 1950) deflated at level 9 that holds the N bytes. Both directions hold the whole
// uncompressed data in memory once; an allocation that fails raises rtl::EOutOfMemory.
#pragma once

#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::kelfunction {

// Reads all of Source from position 0 and writes the size and the zlib stream at Dest's
// current position, leaving Dest after them. Sources larger than 2^31 - 1 bytes, which the
// size field cannot hold, raise rtl::EZCompressionError before anything is written; a short
// read of Source raises rtl::EReadError, also before anything is written.
void Compress(rtl::TStream* Source, rtl::TStream* Dest);

// Reads the size N and the zlib stream from position 0 of Source and writes the N bytes at
// Dest's current position. Raises rtl::EReadError for a source shorter than 4 bytes, a negative
// size or a zlib stream that ends before N bytes, rtl::EZDecompressionError for corrupt zlib
// data (a bad checksum included); in every such case nothing is written to Dest. Memory grows
// with the data actually inflated, never up front from the claimed size.
void DeCompress(rtl::TStream* Source, rtl::TStream* Dest);

}  // namespace zuv::kelfunction
