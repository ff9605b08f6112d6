// Unit GeoUtils: planar geometry on double-precision points, lines, circles, arcs, rays,
// corners and polygons, with an absolute tolerance of 1e-12.
#pragma once

#include "zuvedazaro/geometry/circles.h"
#include "zuvedazaro/geometry/equations.h"
#include "zuvedazaro/geometry/lines.h"
#include "zuvedazaro/geometry/polygons.h"
#include "zuvedazaro/geometry/primitives.h"
