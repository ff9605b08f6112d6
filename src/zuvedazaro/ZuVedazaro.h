// The package ZuVedazaro: every unit of the library in one include. Units whose umbrella is
// not part of this build are left out.
#pragma once

#include "zuvedazaro/kelfunction.h"

#if __has_include("zuvedazaro/kelClasses.h")
#include "zuvedazaro/kelClasses.h"
#endif
#if __has_include("zuvedazaro/kelLog.h")
#include "zuvedazaro/kelLog.h"
#endif
#if __has_include("zuvedazaro/kelScrollControl.h")
#include "zuvedazaro/kelScrollControl.h"
#endif
#if __has_include("zuvedazaro/GeoUtils.h")
#include "zuvedazaro/GeoUtils.h"
#endif
#if __has_include("zuvedazaro/GDIPUtils.h")
#include "zuvedazaro/GDIPUtils.h"
#endif
#if __has_include("zuvedazaro/GDIPDrawer.h")
#include "zuvedazaro/GDIPDrawer.h"
#endif
#if __has_include("zuvedazaro/WavUtils.h")
#include "zuvedazaro/WavUtils.h"
#endif
#if __has_include("zuvedazaro/IconUtils.h")
#include "zuvedazaro/IconUtils.h"
#endif
