#include "zuvedazaro/controls/scrollcontrol.h"

#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::kelScrollControl {

int32_t SysScrollBarWidth() { return win::GetSystemMetrics(win::SM_CXVSCROLL); }
int32_t SysScrollBarHeight() { return win::GetSystemMetrics(win::SM_CYHSCROLL); }

TkelScrollControl::TkelScrollControl(rtl::TComponent* AOwner)
    : vcl::TScrollingWinControl(AOwner), emptyBar_(std::make_unique<vcl::TScrollBar>(nullptr)) {
  useEmptyBar_ = true;
  emptyBar_->SetEnabled(false);
  emptyBar_->SetCtl3D(false);
  emptyBar_->SetParentCtl3D(false);
  emptyBar_->SetHeight(SysScrollBarHeight());
  emptyBar_->SetParent(this);
  emptyBar_->SetAlign(vcl::alBottom);
  SetColor(0x00FFFFFF);
}

void TkelScrollControl::SetKind(vcl::TScrollBarKind Value) {
  if (Value == emptyBar_->Kind()) return;
  if (Value == vcl::sbVertical) {
    emptyBar_->SetAlign(vcl::alRight);
    emptyBar_->SetKind(Value);
    // Right alignment governs the height, so only the width, the bar's thickness, is set here,
    // after the kind has changed.
    emptyBar_->SetWidth(SysScrollBarWidth());
  } else {
    emptyBar_->SetAlign(vcl::alBottom);
    emptyBar_->SetKind(Value);
    emptyBar_->SetHeight(SysScrollBarHeight());
  }
  if (!ComponentState().Contains(rtl::csLoading)) AdjustEmptyBar();
}

void TkelScrollControl::SetUseEmptyBar(bool Value) {
  if (Value == useEmptyBar_) return;
  useEmptyBar_ = Value;
  if (ComponentState().Contains(rtl::csLoading)) return;
  AdjustEmptyBar();
}

void TkelScrollControl::AdjustEmptyBar() {
  vcl::TControlScrollBar* real =
      Kind() == vcl::sbVertical ? VertScrollBar() : HorzScrollBar();
  // The || binds before the ?:, so either condition detaches the bar.
  emptyBar_->SetParent(!useEmptyBar_ || real->IsScrollBarVisible() ? nullptr : this);
}

int32_t TkelScrollControl::GetUserWidth() const {
  int32_t w = ClientWidth();
  // With a client width of 200 and a vertical empty bar 17 wide the result is 183; a horizontal
  // bar leaves 200.
  if (EmptyBarShowing() && Kind() == vcl::sbVertical) w -= emptyBar_->Width();
  return w;
}

int32_t TkelScrollControl::GetUserHeight() const {
  int32_t h = ClientHeight();
  if (EmptyBarShowing() && Kind() == vcl::sbHorizontal) h -= emptyBar_->Height();
  return h;
}

void TkelScrollControl::Resize() {
  vcl::TScrollingWinControl::Resize();
  // Runs after the base class, since a new size can show or hide the real bar.
  AdjustEmptyBar();
}

void TkelScrollControl::Loaded() {
  vcl::TScrollingWinControl::Loaded();
  AdjustEmptyBar();
}

namespace {
// The comma expression yields true, so initialising this constant performs the registration.
const bool published =
    (rtl::Publish<TkelScrollControl>()
         .Enumeration("Kind", &TkelScrollControl::Kind, &TkelScrollControl::SetKind,
                      {"sbHorizontal", "sbVertical"}, vcl::sbHorizontal)
         .Boolean("UseEmptyBar", &TkelScrollControl::UseEmptyBar,
                  &TkelScrollControl::SetUseEmptyBar, true),
     true);
}  // namespace

}  // namespace zuv::kelScrollControl
