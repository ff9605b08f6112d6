// Unit IconUtils: the main icon of an executable replaced from an icon file or another
// executable.
#pragma once

#include "zuvedazaro/media/exeicons.h"
