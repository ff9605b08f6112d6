// The text form of a component stream: "object NAME: CLASS", one "NAME = VALUE" line per
// property, the owned components nested by two spaces, "end". Values: integers in decimal;
// floats with up to 18 significant digits and "." (single, currency and date values end in
// "s", "c" and "d"); strings quoted with '' for a quote, control and non-ASCII wide characters
// as #N, long strings cut into 64-character pieces joined by " +"; identifiers, True, False
// and nil as they are; sets as [a, b]; lists in ( ); collections as < item ... end >; binary
// data as hexadecimal lines in { }.
#pragma once

#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::rtl {

// Converts the binary component at Input's position to its text form, written at Output's
// position. Malformed data raises EReadError and nothing is written.
void ObjectBinaryToText(TStream* Input, TStream* Output);

}  // namespace zuv::rtl
