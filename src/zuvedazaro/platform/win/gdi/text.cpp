#include "zuvedazaro/platform/win/gdi/text.h"

#include <memory>

#include "zuvedazaro/platform/win/gdi/handles.h"

// What both hosts' text code shares: a font is the library's object holding its LOGFONTA.
namespace zuv::win {

HFONT CreateFontIndirectA(const LOGFONTA& Font) {
  auto f = std::make_shared<FontObject>();
  f->Font = Font;
  return AddObjectHandle(hkFont, f);
}

}  // namespace zuv::win
