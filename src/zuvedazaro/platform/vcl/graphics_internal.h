// What TBitmap's drawing asks of the host. Not installed.
#pragma once

#include <memory>

#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/dc.h"

namespace zuv::vcl::graphics_internal {

// A 1-bit bitmap is drawn with its 0 bits in Text and its 1 bits in Back. The Linux stand-in's
// StretchBlt does that itself from the target's text and background colours (null: draw Mono
// as it is); Windows does that only for device-dependent bitmaps, and the platform's bitmaps
// are DIB sections, whose colour table it takes instead: a copy of Mono with the colour table
// {Text, Back} to draw in its place.
std::shared_ptr<win::Dib> MonoForDrawing(const win::Dib& Mono, win::COLORREF Text,
                                         win::COLORREF Back);

}  // namespace zuv::vcl::graphics_internal
