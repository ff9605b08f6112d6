// Unit GDIPUtils: image loading, saving, resizing and fitting over the GDI+ stand-in, and the
// pixel filters on 32-bit pixels of GDI+ and platform bitmaps.
#pragma once

#include "zuvedazaro/imaging/gdipfilters.h"
#include "zuvedazaro/imaging/gdipimages.h"
