// Unit kelScrollControl: the scrolling container that keeps its layout when its scroll bar
// shows or hides.
#pragma once

#include "zuvedazaro/controls/scrollcontrol.h"
