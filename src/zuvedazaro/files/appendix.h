// One file carried at the end of another. AddEndFile appends a file's bytes to a host file,
// then a trailer of 260 bytes: the appended size N as an unsigned 32-bit little-endian number,
// and a 256-byte field with the appended file's name (without folder), NUL-terminated and
// zero-filled. ExtractEndFile takes the last appended file out again. There is no signature:
// a reader trusts the host's last 260 bytes, so the host's own format must ignore what
// follows its end (executables and many archive and media formats do).
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

inline constexpr int32_t kEndFileNameSize = 256;
inline constexpr int32_t kEndFileTrailerSize = 4 + kEndFileNameSize;
// The largest appended file: a reader finds the block with a seek of a signed 32-bit offset
// from the end, N + 260 bytes back, so N + 260 must fit in one.
inline constexpr int64_t kMaxEndFileSize = 0x7FFFFFFF - kEndFileTrailerSize;

// The last block of a host as its trailer describes it.
struct TEndFileTrailer {
  int64_t DataOffset = 0;  // where the appended bytes start: end - (N + 260)
  uint32_t DataSize = 0;   // N
  AnsiString Name;         // the name field up to its first NUL (at most 256 bytes)
};

// Reads the trailer at the end of Host, whatever its last 260 bytes hold, and leaves the
// position after it. Raises rtl::EReadError when Host is shorter than 260 bytes, N is larger
// than kMaxEndFileSize (no writer makes such a block) or N points before its start.
TEndFileTrailer ReadEndFileTrailer(rtl::TStream* Host);

// Whether a stored name may name a file beside the host: a single plain name with no folder,
// drive or separator ("\" and "/", even as the second byte of a double-byte character), not
// made of dots and blanks alone (so neither "." nor ".."), and valid as a file name.
bool IsPlainFileName(const AnsiString& Name);

// Appends AddFile to the existing HostFile with its size and name part (cut to 256 bytes).
// Returns true. Raises rtl::EFOpenError when either file cannot be opened (nothing is written
// then) and rtl::Exception when AddFile is larger than kMaxEndFileSize; when a write fails part
// way the host is cut back to its old size before the error passes on.
bool AddEndFile(const AnsiString& HostFile, const AnsiString& AddFile);

// False when no file HostFile exists. Otherwise reads the last appended file and writes it
// to OutFile, or, when OutFile is empty, beside the host under the stored name. Returns true.
// The output is a new file that takes the name's place only when complete (rtl::
// TFileReplaceStream): an existing file of that name stays whole until then, and a link of that
// name is replaced, never followed. The bytes move in pieces of 1 MiB. Nothing is written when
// it raises: rtl::EReadError for a trailer whose size points outside the host or beyond
// kMaxEndFileSize, or a host that reads short; rtl::Exception for a stored name that is not a
// plain file name or that names the host itself (the same file, in any spelling or as a hard
// link; only when OutFile is empty); rtl::EFOpenError / rtl::EFCreateError from the files;
// rtl::EWriteError naming the output and the cause (a full disk). WrittenFile, when given,
// receives the name of the file written.
bool ExtractEndFile(const AnsiString& HostFile, const AnsiString& OutFile,
                    AnsiString* WrittenFile = nullptr);

}  // namespace zuv::kelfunction
