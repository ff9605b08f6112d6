/*
 * Validates the arguments of drawing objects and records the outcome in a per-object status that
 * starts a later error query. Setters and constructors store failures in last_ instead of throwing
 * them, and GetLastStatus hands the value out once. A family builds one face description, and a
 * font made from it takes that face, so the family must be valid first.
 */
#include <cmath>
#include <cstring>

#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/gdiplus/state.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/gdi/text.h"

namespace zuv::gdiplus {

namespace {
template <class T>
Status TakeStatus(T& Last) {
  const Status s = Last;
  Last = Ok;
  return s;
}
}  // namespace

Status TGPImageAttributes::SetColorMatrix(const TColorMatrix* Matrix, int32_t Flags,
                                          int32_t Type) {
  // A refused call leaves matrix_ and has_ alone, so a matrix set earlier stays in force.
  if (!Matrix || Flags != ColorMatrixFlagsDefault ||
      (Type != ColorAdjustTypeDefault && Type != ColorAdjustTypeBitmap))
    return last_ = InvalidParameter;
  matrix_ = *Matrix;
  has_ = true;
  return last_ = Ok;
}

Status TGPImageAttributes::ClearColorMatrix() {
  has_ = false;
  return last_ = Ok;
}

Status TGPImageAttributes::GetLastStatus() { return TakeStatus(last_); }

TGPPen::TGPPen(uint32_t Color, float Width) : color_(Color), width_(Width) {
  // NaN compares false with 0, so isfinite has to catch it; a width of 0 passes.
  if (!std::isfinite(Width) || Width < 0) last_ = InvalidParameter, width_ = 1.0f;
}
Status TGPPen::GetLastStatus() { return TakeStatus(last_); }
Status TGPSolidBrush::GetLastStatus() { return TakeStatus(last_); }
Status TGPStringFormat::GetLastStatus() { return TakeStatus(last_); }

TGPFontFamily::TGPFontFamily(const rtl::WideString& Name, TGPFontCollection*) {
  if (Name.empty()) {
    last_ = InvalidParameter;
    return;
  }
  auto f = std::make_shared<TFaceSpec>();
  // Characters the current ANSI code page lacks become '?' here, while wide_name keeps them.
  f->name = locale::WideToMultiByte(locale::GetACP(), Name);
  f->wide_name = Name;
  face_ = std::move(f);
}

TGPFontFamily::~TGPFontFamily() = default;

rtl::WideString TGPFontFamily::GetFamilyName() const {
  return face_ ? face_->wide_name : rtl::WideString{};
}

std::string TGPFontFamily::FontFile() const {
  if (!face_) return {};
  win::LOGFONTA lf;
  std::strncpy(lf.lfFaceName, face_->name.c_str(), sizeof lf.lfFaceName - 1);
  return win::FontFileFor(lf);
}

Status TGPFontFamily::GetLastStatus() { return TakeStatus(last_); }

TGPFont::TGPFont(const TGPFontFamily* Family, float EmSize, int32_t Style, int32_t Unit)
    : size_(EmSize), style_(Style) {
  if (!Family || !Family->Face() || !std::isfinite(EmSize) || EmSize <= 0 ||
      (Unit != UnitPixel && Unit != UnitWorld && Unit != UnitDisplay && Unit != UnitPoint)) {
    last_ = InvalidParameter;
    size_ = 0;
    return;
  }
  face_ = Family->Face();
  // Points are scaled at 96 per inch, so 12 points give 16 pixels; the other accepted units pass
  // unchanged.
  pixels_ = Unit == UnitPoint ? EmSize * 96.0f / 72.0f : EmSize;
}

TGPFont::~TGPFont() = default;
Status TGPFont::GetLastStatus() { return TakeStatus(last_); }

}  // namespace zuv::gdiplus
