// Unit kelfunction: the general utilities of the library. Include this header for all of them,
// or a topic header for one area.
#pragma once

#include "zuvedazaro/frame/errors.h"
#include "zuvedazaro/frame/package.h"
#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/text/matching.h"
#include "zuvedazaro/text/scramble.h"
#include "zuvedazaro/text/tokens.h"
#include "zuvedazaro/geometry/triangles.h"
#include "zuvedazaro/geometry/rects.h"
#include "zuvedazaro/geometry/fitting.h"
#include "zuvedazaro/data/sorting.h"
#include "zuvedazaro/data/listhelpers.h"
#include "zuvedazaro/data/values.h"
#include "zuvedazaro/data/streams.h"
#include "zuvedazaro/data/compress.h"
#include "zuvedazaro/text/conversions.h"
#include "zuvedazaro/text/chinese.h"
#include "zuvedazaro/text/codepages.h"
#include "zuvedazaro/system/localeinfo.h"
