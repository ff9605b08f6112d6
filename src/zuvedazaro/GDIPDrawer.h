// Unit GDIPDrawer: the drawer of GDI+ objects for a canvas, with pooled font families and
// fonts.
#pragma once

#include "zuvedazaro/imaging/gdipdrawer.h"
