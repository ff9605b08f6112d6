// Whole-stream compression. The compressed form is a 4-byte little-endian size N (the
// uncompressed byte count, read back as a signed 32-bit number) followed by a zlib stream
// (RFC 1950) deflated at level 9 that holds the N bytes. Compress deflates with zlib, whose
// level-9 bytes are what stored files and peers compare. DeCompress inflates a stream that
// holds exactly N bytes in one call of libdeflate into a block of exactly N bytes, and leaves
// every other stream (one holding more or fewer bytes, a truncated or corrupt one) to zlib,
// so results and errors are zlib's, with one exception: a block that declares more length or
// distance codes than deflate has (none of the extra ones used), which zlib refuses and
// libdeflate inflates. Both directions hold the whole uncompressed data in memory
// once; an allocation that fails raises rtl::EOutOfMemory.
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
// data (a bad checksum included); in every such case nothing is written to Dest. A claimed size
// is trusted only up to what the compressed bytes can expand to (1032 times their count), and
// the block for it is touched only as it fills.
void DeCompress(rtl::TStream* Source, rtl::TStream* Dest);

// DeCompress for a destination that a failure discards (a file replacement not yet committed,
// a pipe): the same bytes and errors, but every piece (at most 256 KiB) goes to Dest as soon as
// it is inflated, so memory stays small whatever N is. When it raises, Dest may hold the part
// of the output inflated before the error.
void DeCompressIncremental(rtl::TStream* Source, rtl::TStream* Dest);

}  // namespace zuv::kelfunction
