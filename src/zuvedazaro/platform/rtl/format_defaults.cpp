// The settings the process starts with. Kept apart so that a locale-aware start-up can replace
// DefaultFormatSettings() without touching the formatter.
#include "zuvedazaro/platform/rtl/format.h"

namespace zuv::rtl {

TFormatSettings InvariantFormatSettings() { return TFormatSettings{}; }

TFormatSettings DefaultFormatSettings() { return InvariantFormatSettings(); }

}  // namespace zuv::rtl
