// Raw-data resources of executables and of the library itself: a stream added to an update
// of an executable, every resource of a file removed, and the library's own RT_RCDATA
// resources read as text or saved to a file, and a module's RT_RCDATA resource loaded into an
// image control's picture.
#pragma once

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/pictures.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/resources/resources.h"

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

// Loads the RT_RCDATA resource ResName of the module Instance into the graphic Image's picture
// already holds (normally a vcl::TJPEGImage), through that graphic's LoadFromStream. Raises
// rtl::EResNotFound for a missing resource, the graphic's own errors for data it refuses (the
// graphic is then unchanged), and rtl::EInvalidGraphicOperation for a null Image or a picture
// that holds no graphic (checked after the resource was found). The resource stream is
// released on every path.
void LoadJpgRes(vcl::TImage* Image, win::HMODULE Instance, const AnsiString& ResName);

}  // namespace zuv::kelfunction
