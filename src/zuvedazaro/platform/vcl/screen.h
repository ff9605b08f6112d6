// The screen object of a program: the cursor the application shows over its windows and the
// forms of the application. There is one per program, made on first use (in a console program
// too). Nothing is drawn here; the cursor is the value the application set, so callers and
// tests can see it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/vcl/global.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::vcl {

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;

class TCustomForm;

class TScreen : public rtl::TObject {
  ZUV_CLASS(TScreen, rtl::TObject)

 public:
  TScreen() = default;

  TCursor Cursor() const noexcept { return cursor_.load(); }
  void SetCursor(TCursor Value) noexcept { cursor_.store(Value); }
  // The size of the primary screen (the size of the framebuffer that screen contexts draw on).
  int32_t Width() const { return win::GetSystemMetrics(win::SM_CXSCREEN); }
  int32_t Height() const { return win::GetSystemMetrics(win::SM_CYSCREEN); }

  // The forms that exist, in creation order (showing or activating one does not move it).
  int32_t FormCount() const {
    std::lock_guard guard(formsLock_);
    return static_cast<int32_t>(forms_.size());
  }
  // The form at Index, or null outside 0..FormCount-1.
  TCustomForm* Forms(int32_t Index) const {
    std::lock_guard guard(formsLock_);
    return Index >= 0 && static_cast<std::size_t>(Index) < forms_.size() ? forms_[Index] : nullptr;
  }
  std::vector<TCustomForm*> FormList() const {
    std::lock_guard guard(formsLock_);
    return forms_;
  }
  // Called by the forms themselves as they are made and destroyed.
  void AddForm(TCustomForm* Form) {
    std::lock_guard guard(formsLock_);
    forms_.push_back(Form);
  }
  void RemoveForm(TCustomForm* Form) {
    std::lock_guard guard(formsLock_);
    for (auto it = forms_.begin(); it != forms_.end(); ++it) {
      if (*it == Form) {
        forms_.erase(it);
        break;
      }
    }
  }

 private:
  std::atomic<TCursor> cursor_{crDefault};
  mutable std::mutex formsLock_;
  std::vector<TCustomForm*> forms_;
};

// The program's screen object: `Screen->SetCursor(crHourGlass)`.
template <>
TScreen* TGlobal<TScreen>::Get();
inline constexpr TGlobal<TScreen> Screen{};

}  // namespace zuv::vcl
