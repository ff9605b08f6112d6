// Raw-data resources of executables and of the library itself: a stream added to an update
// of an executable, every resource of a file removed, and the library's own RT_RCDATA
// resources read as text or saved to a file.
#pragma once

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// Adds or replaces RT_RCDATA ResName (language 0) in the update Update with the whole of
// Stream, read from its start in chunks of 256 bytes, never more than the Size it reported,
// until a read comes back short; an empty stream gives an empty resource. The caller ends
// the update. True when the update took it. Raises rtl::Exception for a stream of 4 GiB or
// more (a resource size is 32-bit).
bool UpdateStreamToResource(win::HANDLE Update, rtl::TStream* Stream, const AnsiString& ResName);

// Removes every resource of FileName (version information, icons, manifest, all of them):
// the commit's result, false when the update cannot begin (missing, read-only, not a PE).
bool RemoveVersionInfo(const AnsiString& FileName);

// The bytes of the library's RT_RCDATA resource ResName as a string; "" when there is none.
AnsiString LoadResStr(const AnsiString& ResName);
// Writes the library's RT_RCDATA resource ResName as the whole of FileName. Raises
// rtl::EResNotFound for a missing resource; writes nothing when an existing FileName cannot
// be deleted (read-only) or the write fails.
void SaveResFile(const AnsiString& ResName, const AnsiString& FileName);

}  // namespace zuv::kelfunction
