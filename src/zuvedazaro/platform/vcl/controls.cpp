/*
 * Implements the control tree: plain controls, windowed controls that own children and a system
 * window made on demand, scrolling containers, forms and frames. A change of bounds runs from
 * SetBounds through PlaceWindow and BoundsChanged to Realign, which places aligned children by
 * calling their SetBounds in turn. Flags such as aligning_ and resizing_ stop these paths from
 * re-entering themselves. System messages arrive at WindowProc, which finds the control through
 * the window's user data and hands them to WndProc. The published properties are registered during
 * static initialization.
 */
#include "zuvedazaro/platform/vcl/controls.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::vcl {

// The program's one screen object (declared in screen.h).
ZUV_VCL_GLOBAL_INSTANCE(TScreen)

namespace {

// Registers the window class of a control class once; the class name of an application's own
// registration of that name is kept (its windows then use its procedure).
void EnsureWindowClass(const char* Name, win::WNDPROC Proc) {
  static std::mutex lock;
  static std::set<std::string> known;
  std::lock_guard guard(lock);
  if (!known.insert(Name).second) return;
  win::WNDCLASSA wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = Name;
  win::RegisterClassA(&wc);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(rtl::TComponent* AOwner) : rtl::TComponent(AOwner), font_(new TFont()) {}

TControl::~TControl() {
  // Takes this control off the menu's users_ list, or ~TPopupMenu would later write to a dead
  // control.
  SetPopupMenu(nullptr);
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == popup_) return;
  if (popup_ != nullptr) {
    auto& users = popup_->users_;
    users.erase(std::find(users.begin(), users.end(), this));
  }
  popup_ = Value;
  if (Value != nullptr) Value->users_.push_back(this);
}

TPopupMenu::~TPopupMenu() {
  // popup_ is cleared directly; SetPopupMenu would erase from users_ while this loop walks it.
  for (TControl* c : users_) c->popup_ = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == parent_) return;
  if (AParent == this) throw EInvalidOperation("A control cannot be its own parent");
  // Walking up from the new parent catches loops: if A holds B, A cannot move into B. A cycle
  // would make upward walks such as GetParentForm endless.
  for (TWinControl* p = AParent; p != nullptr; p = p->Parent()) {
    if (p == this) throw EInvalidOperation("A control cannot be a parent of its parent");
  }
  auto* self = dynamic_cast<TWinControl*>(this);
  if (self != nullptr) {
    if (TCustomForm* form = GetParentForm(this)) {
      if (form->active_ != nullptr &&
          (form->active_ == self || self->IndexOfControl(form->active_) >= 0)) {
        form->active_ = nullptr;
      }
    }
    // A window is created under a given parent window, so it is dropped here and made again by the
    // next Handle() call.
    self->DestroyHandle();
  }
  TWinControl* old = parent_;
  if (old != nullptr) old->RemoveControl(this);
  // Must come before InsertControl, which may call SetTabOrder, and that finds the tab list
  // through Parent().
  parent_ = AParent;
  if (AParent != nullptr) AParent->InsertControl(this);
  if (self != nullptr) self->UpdateCtl3D();
  if (old != nullptr) old->Realign();
  if (AParent != nullptr) AParent->Realign();
}

void TControl::SetParentForStream(rtl::TObject* Value) {
  SetParent(dynamic_cast<TWinControl*>(Value));
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // ClientWidth does not go below 0, so a negative lastClientWidth_ means that no client size was
  // recorded yet; then even unchanged bounds go through.
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_ &&
      lastClientWidth_ >= 0) {
    return;
  }
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  PlaceWindow();
  BoundsChanged();
  // While the parent itself is aligning its children, its aligning_ flag turns this call into a
  // no-op.
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

int32_t TControl::ClientWidth() const {
  const TRect in = NonClientInsets();
  return std::max(width_ - in.Left - in.Right, 0);
}

int32_t TControl::ClientHeight() const {
  const TRect in = NonClientInsets();
  return std::max(height_ - in.Top - in.Bottom, 0);
}

void TControl::SetClientWidth(int32_t Value) {
  const TRect in = NonClientInsets();
  SetWidth(Value + in.Left + in.Right);
}

void TControl::SetClientHeight(int32_t Value) {
  const TRect in = NonClientInsets();
  SetHeight(Value + in.Top + in.Bottom);
}

TPoint TControl::ClientOrigin() const {
  const TRect in = NonClientInsets();
  TPoint p{left_ + in.Left, top_ + in.Top};
  if (parent_ != nullptr) {
    // Offsets add up to the root, whose own position is on the screen: a child at Left 10 without
    // insets, on a form at Left 100 with a left inset of 4, has its origin at X 114.
    const TPoint o = parent_->ClientOrigin();
    p.X += o.X;
    p.Y += o.Y;
  }
  return p;
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
  const TPoint o = ClientOrigin();
  return {Point.X + o.X, Point.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
  const TPoint o = ClientOrigin();
  return {Point.X - o.X, Point.Y - o.Y};
}

void TControl::SetAlign(TAlign Value) {
  if (Value == align_) return;
  align_ = Value;
  // Also needed for a change to alNone, since the siblings may now take the space this control
  // gave up.
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetColor(TColor Value) {
  if (Value == color_) return;
  color_ = Value;
  Invalidate();
}

void TControl::SetVisible(bool Value) {
  if (Value == visible_) return;
  // Must run before the flag changes, as TControl::Invalidate ignores hidden controls; showing
  // needs the opposite order.
  if (!Value) Invalidate();
  visible_ = Value;
  if (Value) Invalidate();
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
}

void TControl::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  enabled_ = Value;
  Invalidate();
}

void TControl::SetText(const AnsiString& Value) {
  if (Value == text_) return;
  text_ = Value;
  Invalidate();
}

void TControl::Click() {
  if (on_click_) on_click_(this);
}

void TControl::Invalidate() {
  // HandleAllocated is asked first so that a repaint request does not create the parent's window
  // through Handle().
  if (!visible_ || parent_ == nullptr || !parent_->HandleAllocated()) return;
  const TRect r = BoundsRect();
  const bool erase = !(HasStyle(csOpaque) || parent_->HasStyle(csOpaque));
  win::InvalidateRect(parent_->Handle(), &r, erase ? win::TRUE : win::FALSE);
}

win::LRESULT TControl::Perform(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { Message.Result = 0; }

void TControl::Resize() {
  if (on_resize_) on_resize_(this);
}

void TControl::BoundsChanged() { CheckClientSize(); }

void TControl::CheckClientSize() {
  const int32_t w = ClientWidth();
  const int32_t h = ClientHeight();
  if (w == lastClientWidth_ && h == lastClientHeight_) return;
  // The new size is stored before Resize runs. A handler that changes the size again updates these
  // fields through the nested call, but resizing_ keeps the event from firing a second time.
  lastClientWidth_ = w;
  lastClientHeight_ = h;
  if (resizing_) return;
  resizing_ = true;
  try {
    Resize();
  } catch (...) {
    resizing_ = false;
    throw;
  }
  resizing_ = false;
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(rtl::TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  if (TCustomForm* form = GetParentForm(this)) {
    if (form->active_ == this) form->active_ = nullptr;
  }
  while (!controls_.empty()) {
    TControl* last = controls_.back();
    RemoveControl(last);
    last->parent_ = nullptr;
    delete last;
  }
  DestroyHandle();
}

TControl* TWinControl::Controls(int32_t Index) const {
  if (Index < 0 || Index >= ControlCount()) {
    throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  return controls_[static_cast<std::size_t>(Index)];
}

int32_t TWinControl::IndexOfControl(const TControl* Control) const noexcept {
  auto it = std::find(controls_.begin(), controls_.end(), Control);
  return it == controls_.end() ? -1 : static_cast<int32_t>(it - controls_.begin());
}

void TWinControl::InsertControl(TControl* Control) {
  controls_.push_back(Control);
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    tabList_.push_back(w);
    // Applies the order last asked for, which may date from before the control had a parent;
    // otherwise it stays at the end.
    if (w->wantedTabOrder_ >= 0) w->SetTabOrder(w->wantedTabOrder_);
  }
}

// Only unlinks: the control is not deleted, and its parent_ is left for the caller to change. A
// control that is not in the lists is ignored.
void TWinControl::RemoveControl(TControl* Control) {
  auto it = std::find(controls_.begin(), controls_.end(), Control);
  if (it != controls_.end()) controls_.erase(it);
  auto t = std::find(tabList_.begin(), tabList_.end(), Control);
  if (t != tabList_.end()) tabList_.erase(t);
}

win::HWND TWinControl::Handle() {
  if (handle_ == 0) CreateHandle();
  return handle_;
}

void TWinControl::CreateHandle() {
  const std::string clsName = ClassName();
  const char* cls = clsName.c_str();
  EnsureWindowClass(cls, &TWinControl::WindowProc);
  // Handle() on the parent creates its window first, so a chain of ancestors without windows is
  // built from the top down.
  win::HWND parentWnd = Parent() != nullptr ? Parent()->Handle() : 0;
  const win::DWORD exStyle = parentWnd == 0 ? win::WS_EX_PROCESSLOCAL : 0;
  // The system window covers the client area only, so its position is shifted by the insets and
  // its size is the client size. PlaceWindow has to follow the same rule.
  const TPoint origin = parentWnd != 0 ? TPoint{Left() + NonClientInsets().Left,
                                                Top() + NonClientInsets().Top}
                                       : ClientOrigin();
  win::HWND h = win::CreateWindowExA(exStyle, cls, Caption().c_str(), 0, origin.X, origin.Y,
                                     ClientWidth(), ClientHeight(), parentWnd, 0, 0, nullptr);
  if (h == 0) throw EInvalidOperation(AnsiString("Cannot create a window for ") + cls);
  // Until this is set, WindowProc finds no control, so messages sent during creation go to
  // DefWindowProcA.
  win::SetWindowLongPtrA(h, win::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
  handle_ = h;
}

void TWinControl::DestroyHandle() {
  if (handle_ == 0) return;
  // The windows of the descendants go with this one.
  std::vector<TWinControl*> pending{this};
  while (!pending.empty()) {
    TWinControl* w = pending.back();
    pending.pop_back();
    for (TControl* c : w->controls_) {
      // A child without a window has no descendants with one, since creating theirs would have
      // created its own, so the walk can skip it.
      if (auto* child = dynamic_cast<TWinControl*>(c); child != nullptr && child->handle_ != 0) {
        win::SetWindowLongPtrA(child->handle_, win::GWLP_USERDATA, 0);
        child->handle_ = 0;
        pending.push_back(child);
      }
    }
  }
  // The link is cut first, so messages sent while the window is being destroyed no longer reach
  // WndProc.
  win::SetWindowLongPtrA(handle_, win::GWLP_USERDATA, 0);
  win::DestroyWindow(handle_);
  handle_ = 0;
}

win::LRESULT TWinControl::WindowProc(win::HWND hWnd, win::UINT Msg, win::WPARAM W,
                                     win::LPARAM L) {
  auto* self = reinterpret_cast<TWinControl*>(win::GetWindowLongPtrA(hWnd, win::GWLP_USERDATA));
  // DefWindowProcA would answer WM_CLOSE by destroying the window, so the message is swallowed
  // when no control is attached.
  if (self == nullptr) return Msg == win::WM_CLOSE ? 0 : win::DefWindowProcA(hWnd, Msg, W, L);
  TMessage m{Msg, W, L, 0};
  self->WndProc(m);
  return m.Result;
}

void TWinControl::WndProc(TMessage& Message) {
  // The window's text is the system's to keep: on Windows SetWindowTextA sends WM_SETTEXT,
  // which only DefWindowProcA stores.
  if (Message.Msg == win::WM_SETTEXT) {
    Message.Result = win::DefWindowProcA(handle_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  Message.Result = 0;
}

int32_t TWinControl::TabOrder() const {
  if (Parent() == nullptr) return wantedTabOrder_;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  // Kept even without a parent, so that InsertControl can apply it later; with a parent, a
  // negative value leaves the list as it is.
  wantedTabOrder_ = Value;
  if (Parent() == nullptr || Value < 0) return;
  auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Limited after the erase: with A, B, C, asking for 5 on A leaves B, C, and min(5, 2) puts A at
  // the end.
  const std::size_t pos = std::min(static_cast<std::size_t>(Value), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), this);
}

bool TWinControl::CanFocus() const {
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  // Goes from the control up to the root, so a hidden or disabled form blocks focus for everything
  // on it.
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  GetParentForm(this)->SetActiveControl(this);
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm(this);
  return form != nullptr && form->ActiveControl() == this;
}

void TWinControl::SetCtl3D(bool Value) {
  // Setting the look explicitly ends following the parent, even when the value is already the
  // same.
  parentCtl3d_ = false;
  if (Value == ctl3d_) return;
  ctl3d_ = Value;
  for (TControl* c : controls_) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateCtl3D();
  }
}

void TWinControl::SetParentCtl3D(bool Value) {
  parentCtl3d_ = Value;
  UpdateCtl3D();
}

void TWinControl::UpdateCtl3D() {
  // When the value already matches, the children that follow this control match too, so the walk
  // can stop here.
  if (!parentCtl3d_ || Parent() == nullptr || Parent()->Ctl3D() == ctl3d_) return;
  ctl3d_ = Parent()->Ctl3D();
  for (TControl* c : controls_) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateCtl3D();
  }
}

void TWinControl::SetText(const AnsiString& Value) {
  if (Value == Caption()) return;
  TControl::SetText(Value);
  // The system sends WM_SETTEXT back to WndProc, which passes it on to be stored, so this does not
  // loop into SetText.
  if (handle_ != 0) win::SetWindowTextA(handle_, Value.c_str());
}

void TWinControl::Invalidate() {
  if (handle_ == 0) return;
  win::InvalidateRect(handle_, nullptr, HasStyle(csOpaque) ? win::FALSE : win::TRUE);
}

void TWinControl::PlaceWindow() {
  if (handle_ == 0) return;
  const TRect in = NonClientInsets();
  const TPoint o = Parent() != nullptr ? TPoint{Left() + in.Left, Top() + in.Top} : ClientOrigin();
  win::MoveWindow(handle_, o.X, o.Y, ClientWidth(), ClientHeight(), win::FALSE);
}

void TWinControl::BoundsChanged() {
  // Children are placed first, so that the resize handler sees the finished layout.
  Realign();
  CheckClientSize();
}

void TWinControl::Realign() {
  if (aligning_) return;
  aligning_ = true;
  TRect r = ClientRect();
  try {
    // The order decides who gets the corners. In a 300 x 200 area, a top child of height 30 and a
    // bottom one of 20 take the full width, a left one of width 50 gets the 150 rows between them,
    // and an alClient child gets 250 x 150 at (50, 30). Children with alNone or alCustom are not
    // touched.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
      // The loop walks a copy, as SetBounds can run resize handlers that add or remove children.
      for (TControl* c : std::vector<TControl*>(controls_)) {
        if (c->Align() != a || !c->Visible()) continue;
        const int32_t w = std::max(r.Right - r.Left, 0);
        const int32_t h = std::max(r.Bottom - r.Top, 0);
        switch (a) {
          case alTop:
            c->SetBounds(r.Left, r.Top, w, c->Height());
            r.Top += c->Height();
            break;
          case alBottom:
            c->SetBounds(r.Left, r.Bottom - c->Height(), w, c->Height());
            r.Bottom -= c->Height();
            break;
          case alLeft:
            c->SetBounds(r.Left, r.Top, c->Width(), h);
            r.Left += c->Width();
            break;
          case alRight:
            c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), h);
            r.Right -= c->Width();
            break;
          default:
            // The rectangle is not reduced here, so several alClient children get the same area.
            c->SetBounds(r.Left, r.Top, w, h);
            break;
        }
      }
    }
  } catch (...) {
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

// ---------------------------------------------------------------------------------------
// Scroll bars

void TControlScrollBar::SetPosition(int32_t Value) {
  // With a range of 500 and a client extent of 200 the limit is 300, so asking for 400 from
  // position 0 ends at 300 and moves the children by -300. While the range is 0, every request
  // ends at 0.
  const int32_t clamped = std::clamp(Value, 0, MaxPosition());
  const int32_t delta = clamped - position_;
  if (delta == 0) return;
  position_ = clamped;
  if (control_ != nullptr) {
    kind_ == sbHorizontal ? control_->ScrollChildren(-delta, 0)
                          : control_->ScrollChildren(0, -delta);
  }
}

void TControlScrollBar::SetRange(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == range_) return;
  range_ = Value;
  if (control_ != nullptr) control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool Value) {
  if (Value == visible_) return;
  visible_ = Value;
  if (control_ != nullptr) control_->UpdateScrollBars();
}

int32_t TControlScrollBar::MaxPosition() const {
  if (control_ == nullptr) return range_;
  const int32_t extent = kind_ == sbHorizontal ? control_->ClientWidth() : control_->ClientHeight();
  return std::max(range_ - extent, 0);
}

TScrollingWinControl::TScrollingWinControl(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  horz_.control_ = this;
  horz_.kind_ = sbHorizontal;
  vert_.control_ = this;
  vert_.kind_ = sbVertical;
}

TRect TScrollingWinControl::NonClientInsets() const {
  TRect in = FrameInsets();
  if (vert_.showing_) in.Right += win::GetSystemMetrics(win::SM_CXVSCROLL);
  if (horz_.showing_) in.Bottom += win::GetSystemMetrics(win::SM_CYHSCROLL);
  return in;
}

void TScrollingWinControl::UpdateScrollBars() {
  if (updating_) return;
  updating_ = true;
  // Measured from the frame alone, since NonClientInsets also counts the bars now showing and the
  // result would depend on the old state.
  const TRect frame = FrameInsets();
  const int32_t w0 = std::max(Width() - frame.Left - frame.Right, 0);
  const int32_t h0 = std::max(Height() - frame.Top - frame.Bottom, 0);
  const int32_t vw = win::GetSystemMetrics(win::SM_CXVSCROLL);
  const int32_t hh = win::GetSystemMetrics(win::SM_CYHSCROLL);
  // Pass one against the whole area; pass two against what the first pass's bars leave. A bar
  // can only appear in pass two because the other one showed, and that one still shows.
  bool v = vert_.visible_ && vert_.range_ > h0;
  bool h = horz_.visible_ && horz_.range_ > w0;
  // With bars 16 thick and a 200 x 100 area, a vertical range of 120 and a horizontal one of 190
  // show both: 190 fits into 200, but not into the 184 that the vertical bar leaves.
  const bool v2 = vert_.visible_ && vert_.range_ > h0 - (h ? hh : 0);
  const bool h2 = horz_.visible_ && horz_.range_ > w0 - (v ? vw : 0);
  v = v2;
  h = h2;
  const bool changed = v != vert_.showing_ || h != horz_.showing_;
  vert_.showing_ = v;
  horz_.showing_ = h;
  updating_ = false;
  // A new client area changes MaxPosition, so setting the same position clamps it again: a range
  // of 500 at position 300, with the view grown from 200 to 400, falls to 100 and moves the
  // children back by 200.
  horz_.SetPosition(horz_.position_);
  vert_.SetPosition(vert_.position_);
  if (changed) {
    PlaceWindow();
    // The base version is called by name; this class's own would call UpdateScrollBars again.
    TWinControl::BoundsChanged();
  }
}

void TScrollingWinControl::BoundsChanged() {
  // The bars come first because they change the insets, and with them the client area in which
  // Realign lays out the children.
  UpdateScrollBars();
  TWinControl::BoundsChanged();
}

void TScrollingWinControl::ScrollChildren(int32_t DX, int32_t DY) {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Aligned children stay put, as Realign places them against the client area whatever the
    // scroll position.
    if (c->Align() == alNone) c->SetBounds(c->Left() + DX, c->Top() + DY, c->Width(), c->Height());
  }
}

// ---------------------------------------------------------------------------------------
// Forms

TCustomForm::TCustomForm(rtl::TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  Screen->AddForm(this);
}

// The form leaves the screen's list before the base destructors delete its children and its
// window.
TCustomForm::~TCustomForm() { Screen->RemoveForm(this); }

TRect TCustomForm::FrameInsets() const {
  if (borderStyle_ == bsNone) return {};
  const int32_t f = FormFrameWidth;
  return {f, f + win::GetSystemMetrics(win::SM_CYCAPTION), f, f};
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == borderStyle_) return;
  borderStyle_ = Value;
  // UpdateScrollBars places the window only when a bar appears or goes, so the new frame needs the
  // two explicit calls that follow.
  UpdateScrollBars();
  PlaceWindow();
  TWinControl::BoundsChanged();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  // Null is allowed and clears the active control; the form itself passes too while it has no
  // parent.
  if (Control != nullptr && GetParentForm(Control) != this) {
    throw EInvalidOperation("Invalid control: it is not on this form");
  }
  active_ = Control;
}

void TCustomForm::CreateHandle() { TWinControl::CreateHandle(); }

void TCustomForm::WndProc(TMessage& Message) {
  if (Message.Msg == win::WM_CLOSE) {
    // Close() takes the place of the default handling, which would destroy the window while
    // handle_ still named it.
    Close();
    Message.Result = 0;
    return;
  }
  TScrollingWinControl::WndProc(Message);
}

TFrame::TFrame(rtl::TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 320, 240);
}

// Climbs to the topmost control, so a form without a parent yields itself, and a form placed
// inside another yields the outer one. A tree whose root is not a form, such as a lone frame,
// yields null.
TCustomForm* GetParentForm(const TControl* Control) {
  if (Control == nullptr) return nullptr;
  while (Control->Parent() != nullptr) Control = Control->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(Control));
}

// ---------------------------------------------------------------------------------------
// Published properties

namespace {

// Defined ahead of published, because initializers in one file run in order and the one below
// reads this list.
const std::vector<AnsiString> kAlignNames = {"alNone",  "alTop",    "alBottom", "alLeft",
                                             "alRight", "alClient", "alCustom"};

// The value itself carries no information; its initializer is there to run the registrations at
// start-up.
const bool published = [] {
  rtl::Publish<TFont>()
      .String("Name", &TFont::Name, &TFont::SetName)
      .Integer("Height", &TFont::Height, &TFont::SetHeight)
      .Integer("Color", &TFont::Color, &TFont::SetColor)
      .Integer("Charset", &TFont::Charset, &TFont::SetCharset, rtl::otUByte);
  // Parent goes through SetParentForStream, which casts the plain object to a TWinControl. Font is
  // given a null setter, so its object is changed in place rather than replaced.
  rtl::Publish<TControl>()
      .Object("Parent", TWinControl::StaticClass(), &TControl::ParentForStream,
              &TControl::SetParentForStream)
      .Integer("Left", &TControl::Left, &TControl::SetLeft)
      .Integer("Top", &TControl::Top, &TControl::SetTop)
      .Integer("Width", &TControl::Width, &TControl::SetWidth)
      .Integer("Height", &TControl::Height, &TControl::SetHeight)
      .Enumeration("Align", &TControl::Align, &TControl::SetAlign, kAlignNames, alNone)
      .Integer("Color", &TControl::Color, &TControl::SetColor)
      .Object("Font", TFont::StaticClass(), &TControl::Font, nullptr)
      .Boolean("Visible", &TControl::Visible, &TControl::SetVisible, true)
      .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
      .Object("PopupMenu", TPopupMenu::StaticClass(), &TControl::PopupMenu,
              [](TControl& c, rtl::TObject* m) { c.SetPopupMenu(dynamic_cast<TPopupMenu*>(m)); })
      .Event<TNotifyEvent>("OnClick", &TControl::OnClick, &TControl::SetOnClick)
      .Event<TNotifyEvent>("OnResize", &TControl::OnResize, &TControl::SetOnResize);
  rtl::Publish<TWinControl>()
      .Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, rtl::otSLong, -1)
      .Boolean("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false)
      .Boolean("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D, true)
      .Boolean("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D, true);
  rtl::Publish<TControlScrollBar>()
      .Integer("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange, rtl::otSLong, 0)
      .Integer("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition,
               rtl::otSLong, 0)
      .Boolean("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible, true);
  rtl::Publish<TScrollingWinControl>()
      .Object("HorzScrollBar", TControlScrollBar::StaticClass(),
              &TScrollingWinControl::HorzScrollBar, nullptr)
      .Object("VertScrollBar", TControlScrollBar::StaticClass(),
              &TScrollingWinControl::VertScrollBar, nullptr);
  rtl::Publish<TCustomForm>()
      .String("Caption", &TControl::Caption, &TControl::SetCaption)
      .Enumeration("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
                   {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                    "bsSizeToolWin"},
                   bsSizeable);
  rtl::Publish<TPopupMenu>()
      .Object("Items", rtl::TStringList::StaticClass(),
              [](TPopupMenu& m) -> rtl::TObject* { return m.Items(); }, nullptr)
      .Boolean("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true);
  rtl::RegisterClass(TForm::StaticClass());
  rtl::RegisterClass(TFrame::StaticClass());
  return true;
}();

}  // namespace

}  // namespace zuv::vcl
