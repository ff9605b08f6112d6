// TkelScrollControl of unit kelScrollControl: a scrolling container whose layout does not jump
// when its real scroll bar shows or hides. While the real bar of the chosen direction (Kind)
// is hidden, a disabled, empty scroll bar of the same size stands in its place, so the area
// left for the caller's content (GetUserWidth, GetUserHeight, GetClientRectEx) stays the same.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/controls.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"

namespace zuv::kelScrollControl {

using rtl::TRect;

// The system's scroll-bar sizes (SM_CXVSCROLL, SM_CYHSCROLL).
int32_t SysScrollBarWidth();
int32_t SysScrollBarHeight();

class TkelScrollControl : public vcl::TScrollingWinControl {
  ZUV_CLASS(TkelScrollControl, vcl::TScrollingWinControl)

 public:
  // UseEmptyBar on; the empty bar (disabled, flat, SysScrollBarHeight high) attached and
  // aligned to the bottom; the colour white. The control holds the bar itself rather than as
  // an owned component, so the bar is not written to (or read back from) component streams.
  explicit TkelScrollControl(rtl::TComponent* AOwner);
  // The empty bar goes first, leaving the child list; then the base destructor runs.
  ~TkelScrollControl() override = default;

  // The empty bar's kind. Vertical aligns it right, SysScrollBarWidth wide; horizontal aligns
  // it bottom, SysScrollBarHeight high. Outside loading the bar is attached or detached again
  // at once, so the layout is right without waiting for a resize.
  vcl::TScrollBarKind Kind() const noexcept { return emptyBar_->Kind(); }
  void SetKind(vcl::TScrollBarKind Value);
  vcl::TScrollBarKind GetKind() const noexcept { return Kind(); }
  bool UseEmptyBar() const noexcept { return useEmptyBar_; }
  // Stores the value; outside loading AdjustEmptyBar runs.
  void SetUseEmptyBar(bool Value);
  // Detaches the empty bar when UseEmptyBar is off or the real bar of the kind shows;
  // otherwise attaches it.
  void AdjustEmptyBar();
  bool EmptyBarShowing() const noexcept { return emptyBar_->Parent() != nullptr; }
  vcl::TScrollBar* EmptyBar() const noexcept { return emptyBar_.get(); }
  // The client size less the empty bar while it shows in that direction.
  int32_t GetUserWidth() const;
  int32_t GetUserHeight() const;
  TRect GetClientRectEx() const { return {0, 0, GetUserWidth(), GetUserHeight()}; }
  // Settles the empty bar once loading ends.
  void Loaded() override;

 protected:
  void Resize() override;

 private:
  std::unique_ptr<vcl::TScrollBar> emptyBar_;
  bool useEmptyBar_ = true;
};

}  // namespace zuv::kelScrollControl
