/*
 * Creates the GDI+ objects for one canvas on first request and keeps fonts and font families in
 * pools searched by condition. A font request builds a condition and looks for a match; on a miss
 * it takes the family from the drawer's family pool, then stores the new font beside that same
 * condition. Later requests with an equal condition get the same pointer, which the pool still
 * owns. The graphics is the exception, as it exists only after InitGraphic.
 */
#include "zuvedazaro/imaging/gdipdrawer.h"

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::GDIPDrawer {

namespace {
// Has separates a cache never filled from one filled for an empty name. From and Has are set after
// the conversion, so a conversion that throws leaves the previous pair intact.
const rtl::AnsiString& Cached(const WideString& Name, WideString& From, rtl::AnsiString& Ansi,
                              bool& Has) {
  if (!Has || From != Name) {
    Ansi = locale::WideToMultiByte(locale::GetACP(), Name);
    From = Name;
    Has = true;
  }
  return Ansi;
}
}  // namespace

const rtl::AnsiString& TStrCondition::AnsiName() const {
  return Cached(Name, converted_, ansi_, has_ansi_);
}
const rtl::AnsiString& TFontCondition::AnsiName() const {
  return Cached(Name, converted_, ansi_, has_ansi_);
}

bool TCondition::SameCondition(const TCondition*) const {
  throw rtl::EAbstractError("Abstract Error");
}

bool TStrCondition::SameCondition(const TCondition* Other) const {
  const auto* o = dynamic_cast<const TStrCondition*>(Other);
  return o && rtl::SameText(AnsiName(), o->AnsiName());
}

// Size and style are tested first, so names are converted only for entries that already agree on
// both.
bool TFontCondition::SameCondition(const TCondition* Other) const {
  const auto* o = dynamic_cast<const TFontCondition*>(Other);
  return o && o->Size == Size && o->Style == Style && rtl::SameText(AnsiName(), o->AnsiName());
}

// free_ remembers the type object_ had when it was stored, since deleting a void pointer directly
// would be undefined.
TPoolData::~TPoolData() {
  free_(object_);
  condition_.reset();
}

void* TObjectPool::FindObject(const TCondition* Condition) const {
  for (const auto& e : entries_)
    if (e->Condition()->SameCondition(Condition)) return e->Object();
  return nullptr;
}

gdiplus::TGPFontFamily* TFontFamilyPool::Family(const WideString& Name) {
  auto cond = std::make_unique<TStrCondition>(Name);
  // The cast holds only while nothing but TGPFontFamily objects is stored in this pool.
  if (void* found = FindObject(cond.get())) return static_cast<gdiplus::TGPFontFamily*>(found);
  return AddToPool(std::make_unique<gdiplus::TGPFontFamily>(Name, nullptr), std::move(cond));
}

gdiplus::TGPFont* TFontPool::Font(const WideString& Name, int32_t Size, int32_t Style) {
  auto cond = std::make_unique<TFontCondition>();
  cond->Name = Name;
  cond->Size = Size;
  cond->Style = Style;
  if (void* found = FindObject(cond.get())) return static_cast<gdiplus::TGPFont*>(found);
  gdiplus::TGPFontFamily* family = drawer_->GetFamPool()->Family(Name);
  return AddToPool(std::make_unique<gdiplus::TGPFont>(family, static_cast<float>(Size), Style,
                                                      gdiplus::UnitPixel),
                   std::move(cond));
}

TGDIPDrawer::~TGDIPDrawer() {
  // Explicit resets fix the order; implicit destruction would run in reverse of declaration.
  brush_.reset();
  pen_.reset();
  graphics_.reset();
  fam_pool_.reset();
  font_pool_.reset();
  format_.reset();
}

void TGDIPDrawer::InitGraphic() {
  graphics_.reset();
  dc_ = canvas_->Handle();
  graphics_ = std::make_unique<gdiplus::TGPGraphics>(dc_);
}

win::HDC TGDIPDrawer::GetDC() {
  if (dc_ == 0) dc_ = canvas_->Handle();
  return dc_;
}

gdiplus::TGPPen* TGDIPDrawer::GetGPPen() {
  if (!pen_) pen_ = std::make_unique<gdiplus::TGPPen>(0xFF000000u, 1.0f);
  return pen_.get();
}

gdiplus::TGPSolidBrush* TGDIPDrawer::GetGPBrush() {
  if (!brush_) brush_ = std::make_unique<gdiplus::TGPSolidBrush>(0xFF000000u);
  return brush_.get();
}

gdiplus::TGPStringFormat* TGDIPDrawer::GetGPFormat() {
  if (!format_) format_ = std::make_unique<gdiplus::TGPStringFormat>(0, 0);
  return format_.get();
}

TFontFamilyPool* TGDIPDrawer::GetFamPool() {
  if (!fam_pool_) fam_pool_ = std::make_unique<TFontFamilyPool>();
  return fam_pool_.get();
}

TFontPool* TGDIPDrawer::GetFontPool() {
  if (!font_pool_) font_pool_ = std::make_unique<TFontPool>(this);
  return font_pool_.get();
}

}  // namespace zuv::GDIPDrawer
