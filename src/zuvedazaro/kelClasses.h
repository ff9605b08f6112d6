// Unit kelClasses: the library's classes beyond the free functions. Include this header for
// all of them, or a topic header for one.
#pragma once

#include "zuvedazaro/data/valuelist.h"
#include "zuvedazaro/threads/objectlist.h"
#include "zuvedazaro/threads/objlistthread.h"
#include "zuvedazaro/threads/safethread.h"
