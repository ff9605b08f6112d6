// Moving data between streams, byte-array variants, files and components. A byte-array
// variant is a one-dimensional array of varByte elements with low bound 0; the component
// functions use the binary component format of the platform (platform/rtl/filer.h).
#pragma once

#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace zuv::kelfunction {

// A byte array with bounds 0..Size holding the stream's bytes (read from position 0 with the
// exact read, so a short stream raises rtl::EReadError) and a final 0.
rtl::Variant StreamToVar(rtl::TStream* Stream);
// Writes the elements 0..H-1 of the byte array V (H its high bound) at position 0 of Stream with
// the plain write, then moves Stream back to 0; bytes beyond stay. V not an array raises
// rtl::EVariantError.
void VarToStream(const rtl::Variant& V, rtl::TStream* Stream);
// Creates (or replaces) FileName and writes Component to it; rtl::EFCreateError when it cannot
// be created, rtl::EWriteError naming the file and the cause (a full disk) when it cannot be
// written. The new file takes the old one's place only when complete (rtl::TFileReplaceStream),
// so a failure, a kill or a full disk leaves an existing file whole, and a link of that name is
// replaced rather than followed.
void WriteComponentToFile(rtl::TComponent* Component, const rtl::AnsiString& FileName);
// Reads the component file FileName into Component when the file exists (nothing happens when
// it does not). rtl::EFOpenError when it cannot be opened, rtl::EReadError for malformed data
// (the properties read before the fault keep their new values).
void ReadComponentFromFile(rtl::TComponent* Component, const rtl::AnsiString& FileName);
// Component in the component format, as StreamToVar returns it.
rtl::Variant ComponentToVar(rtl::TComponent* Component);
// Writes V to a memory stream as VarToStream does and reads that stream into Component.
void VarToComponent(const rtl::Variant& V, rtl::TComponent* Component);

}  // namespace zuv::kelfunction
