/*
 * Helpers that place, focus, lock, hide, repaint and scroll controls, and that read, write and
 * hook their properties by name. The property half goes through run-time type information: a
 * lookup gives null for a missing property, and the callers then do nothing or return an empty
 * value. Setting a value without its event relies on a scope object that takes the handler off and
 * puts it back. The repainting functions end in one shared routine that chooses between the
 * control's own window and its parent's. The last group works on bare window handles and walks or
 * messages windows through the platform calls.
 */
#include "zuvedazaro/controls/controlhelpers.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "zuvedazaro/geometry/rects.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/gdi/screen.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace zuv::kelfunction {

using rtl::Is;
using vcl::TControl;
using vcl::TWinControl;

namespace {

// Detaches a method property and puts the handler back when it goes out of scope, so that an
// error raised while the value is set cannot lose the handler.
class DetachedEvent {
 public:
  // A null Prop makes both the constructor and the destructor do nothing, so callers can pass the
  // result of a failed lookup. Obj must outlive this object, because the destructor writes to it.
  DetachedEvent(rtl::TObject* Obj, rtl::PPropInfo Prop) : obj_(Obj), prop_(Prop) {
    if (prop_ == nullptr) return;
    // The handler has to be read before it is cleared; the other way round the empty value would
    // be saved and later restored.
    saved_ = prop_->GetMethod(obj_);
    prop_->SetMethod(obj_, std::any());
  }
  ~DetachedEvent() {
    if (prop_ == nullptr) return;
    try {
      prop_->SetMethod(obj_, saved_);
    } catch (...) {  // the saved value came from the property itself, so this cannot fail
    }
  }
  // Copying is barred because a copy's destructor would put the handler back while the original
  // still expects it to be detached.
  DetachedEvent(const DetachedEvent&) = delete;
  DetachedEvent& operator=(const DetachedEvent&) = delete;

 private:
  rtl::TObject* obj_;
  rtl::PPropInfo prop_;
  std::any saved_;
};

// A null Obj gives null, just as an unknown name does, so callers need a single test for both.
rtl::PPropInfo Prop(rtl::TObject* Obj, std::string_view Name) {
  return Obj != nullptr ? rtl::GetPropInfo(Obj->ClassType(), Name) : nullptr;
}

// Filters by kind, so that a property that shares the name but is no event is never handed to
// GetMethod or SetMethod.
rtl::PPropInfo MethodProp(rtl::TObject* Obj, std::string_view Name) {
  rtl::PPropInfo p = Prop(Obj, Name);
  return p != nullptr && p->Kind == rtl::tkMethod ? p : nullptr;
}

// The one repaint rule: through the parent for a graphic control, shifted, erasing when
// neither is opaque; through the control's own window otherwise, erasing by WindowErase.
void Repaint(TControl* Control, const TRect& Rect, bool WindowErase) {
  if (Control == nullptr) return;
  // A windowed control takes Rect in its own client coordinates, so nothing is shifted here.
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    win::InvalidateRect(w->Handle(), &Rect, WindowErase ? win::TRUE : win::FALSE);
    return;
  }
  // A graphic control has no window of its own, so without a parent there is nothing to
  // invalidate. WindowErase plays no part from here on.
  if (!Is<vcl::TGraphicControl>(Control) || Control->Parent() == nullptr) return;
  // Moves the rectangle into the parent's coordinates: (0, 0, 10, 10) in a control at left 30, top
  // 20 becomes (30, 20, 40, 30).
  const TRect r = OffsetRect2(Rect, Control->Left(), Control->Top());
  const bool erase =
      !Control->HasStyle(vcl::csOpaque) && !Control->Parent()->HasStyle(vcl::csOpaque);
  win::InvalidateRect(Control->Parent()->Handle(), &r, erase ? win::TRUE : win::FALSE);
}

bool WindowEraseOf(TControl* Control) {
  return Control != nullptr && !Control->HasStyle(vcl::csOpaque);
}

// Shared by SetCenter and SetCenter2, which differ only in the box they pass. A Width or Height of
// -1 keeps the control's present size. A box 100 wide and a control 30 wide give left 35; a box of
// 10 and a control of 15 give -2, or 0 without AllowNegative.
void Center(TControl* Control, TControl* Container, int32_t Width, int32_t Height,
            bool AllowNegative, int32_t BoxWidth, int32_t BoxHeight) {
  if (Width == -1) Width = Control->Width();
  if (Height == -1) Height = Control->Height();
  // C++ integer division rounds toward zero, as div does.
  int32_t left = (BoxWidth - Width) / 2;
  int32_t top = (BoxHeight - Height) / 2;
  if (!AllowNegative) {
    left = std::max(left, 0);
    top = std::max(top, 0);
  }
  // Child positions in a scrolling container are relative to the scrolled view, so the scroll
  // offset comes off. This follows the clamp on purpose of order: left 35 with the bar at 50 ends
  // at -15 even when AllowNegative is false.
  if (auto* s = dynamic_cast<vcl::TScrollingWinControl*>(Container)) {
    left -= s->HorzScrollBar()->Position();
    top -= s->VertScrollBar()->Position();
  }
  Control->SetBounds(left, top, Width, Height);
}

bool IsReadOnlyEdit(TControl* Control) {
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(Control);
  return edit != nullptr && edit->ReadOnly();
}

// The code and data of a hooked notification, kept inside the handler so that HookMethod can
// hand them back when it replaces it.
struct HookedMethod {
  TNotifyMethodCode Code;
  void* Data;
  // Data goes in front of the sender, so a hooked function must take its data pointer as the first
  // parameter.
  void operator()(rtl::TObject* Sender) const { Code(Data, Sender); }
};

}  // namespace

// ---- Placement and coordinates -------------------------------------------------------

TPoint GetWinCtrlPoint(TControl* Control) {
  return Control->ClientToScreen({0, Control->ClientHeight()});
}

TPoint GetCursorOppPos(TControl* Control) {
  TPoint p;
  win::GetCursorPos(&p);
  return Control->ScreenToClient(p);
}

// Goes through screen coordinates, so the two controls need not share a parent.
TPoint GetOppPos(const TPoint& Point, TControl* FromControl, TControl* ToControl) {
  return ToControl->ScreenToClient(FromControl->ClientToScreen(Point));
}

// Converts the two opposite corners separately, which keeps the size as long as the mapping is a
// plain shift. ScreenRectToClient is the reverse.
TRect ClientRectToScreen(TControl* Control, const TRect& Rect) {
  const TPoint a = Control->ClientToScreen({Rect.Left, Rect.Top});
  const TPoint b = Control->ClientToScreen({Rect.Right, Rect.Bottom});
  return {a.X, a.Y, b.X, b.Y};
}

TRect ScreenRectToClient(TControl* Control, const TRect& Rect) {
  const TPoint a = Control->ScreenToClient({Rect.Left, Rect.Top});
  const TPoint b = Control->ScreenToClient({Rect.Right, Rect.Bottom});
  return {a.X, a.Y, b.X, b.Y};
}

// Centres within the client area, while SetCenter2 uses the container's outer width and height.
void SetCenter(TControl* Control, TControl* Container, int32_t Width, int32_t Height,
               bool AllowNegative) {
  Center(Control, Container, Width, Height, AllowNegative, Container->ClientWidth(),
         Container->ClientHeight());
}

void SetCenter2(TControl* Control, TControl* Container, int32_t Width, int32_t Height,
                bool AllowNegative) {
  Center(Control, Container, Width, Height, AllowNegative, Container->Width(),
         Container->Height());
}

// Moves the left edge by as much as the width grows, in one SetBounds call: left 100 and width 50
// with Delta 10 become 90 and 60, and the right edge stays at 150.
void KeepRightIncWidth(TControl* Control, int32_t Delta) {
  Control->SetBounds(Control->Left() - Delta, Control->Top(), Control->Width() + Delta,
                     Control->Height());
}

int32_t GetZOrder(TControl* Control) {
  if (Control == nullptr || Control->Parent() == nullptr) return -1;
  return Control->Parent()->IndexOfControl(Control);
}

// Climbs from the control's parent to the root, so an ancestor at any depth counts, but a control
// is not its own parent.
bool IsParentControl(TControl* Parent, TControl* Control) {
  if (Parent == nullptr || Control == nullptr) return false;
  for (TControl* p = Control->Parent(); p != nullptr; p = p->Parent()) {
    if (p == Parent) return true;
  }
  return false;
}

// Compares the exact class name without regard to case, so a descendant class with another name is
// not a container here.
bool isContainer(TControl* Control) {
  if (Control == nullptr) return false;
  const AnsiString name = rtl::UpperCase(Control->ClassName());
  for (const char* c : {"TPAGECONTROL", "TGroupBox", "TPanel", "TTabSheet", "TForm"}) {
    if (rtl::SameText(name, c)) return true;
  }
  return false;
}

void SetFormToPanel(vcl::TCustomForm* Form, TWinControl* Parent, bool Show) {
  Form->SetParent(Parent);
  Form->SetBorderStyle(vcl::bsNone);
  Form->SetAlign(vcl::alClient);
  if (Show) Form->Show();
}

void MakeRoundRectForm(vcl::TCustomForm* Form, int32_t Diameter) {
  win::HRGN rgn =
      win::CreateRoundRectRgn(0, 0, Form->ClientWidth(), Form->ClientHeight(), Diameter, Diameter);
  // Once SetWindowRgn succeeds the system owns the region and it must not be deleted; only after a
  // failure does the handle still belong to this function.
  if (!win::SetWindowRgn(Form->Handle(), rgn, win::TRUE)) win::DeleteObject(rgn);
}

// ---- Focus, read-only and visibility ----------------------------------------------------

void SelectNextCtrl(TWinControl* Parent, int32_t TabOrder, bool IncludeReadOnly) {
  if (Parent == nullptr) return;
  for (int32_t wanted = TabOrder + 1;; ++wanted) {
    TWinControl* found = nullptr;
    for (int32_t i = 0; i < Parent->ControlCount() && found == nullptr; ++i) {
      auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i));
      if (w != nullptr && w->TabOrder() == wanted) found = w;
    }
    if (found == nullptr) return;
    if (found->CanFocus() && (IncludeReadOnly || !IsReadOnlyEdit(found))) {
      found->SetFocus();
      return;
    }
  }
}

void SetControlReadOnly(TControl* Control, bool ReadOnly) {
  if (Control == nullptr) return;
  // Children are handled before the container test below returns, so the contents of a panel or
  // form change although the container itself does not. A string grid's children are left alone.
  if (auto* w = dynamic_cast<TWinControl*>(Control); w != nullptr && !Is<vcl::TStringGrid>(w)) {
    for (int32_t i = 0; i < w->ControlCount(); ++i) SetControlReadOnly(w->Controls(i), ReadOnly);
  }
  if (Is<vcl::TPageControl>(Control) || Is<vcl::TTabSheet>(Control) ||
      Is<vcl::TPanel>(Control) || Is<vcl::TCustomForm>(Control)) {
    return;
  }
  const rtl::TColor color = ReadOnly ? vcl::clBtnFace : vcl::clWindow;
  const rtl::TClass cls = Control->ClassType();
  rtl::PPropInfo colorProp = rtl::GetPropInfo(cls, "Color");
  // A control with its own read-only property stays enabled, so its text can still be selected;
  // disabling is the fallback for controls without one.
  if (rtl::PPropInfo ro = rtl::GetPropInfo(cls, "readonly")) {
    ro->SetOrd(Control, ReadOnly ? 1 : 0);
    if (colorProp != nullptr) colorProp->SetOrd(Control, color);
    return;
  }
  rtl::PPropInfo enabled = rtl::GetPropInfo(cls, "enabled");
  if (enabled == nullptr || Is<vcl::TCustomLabel>(Control) ||
      Control->ClassName() == "TdxFlowChart") {
    return;
  }
  if (!Is<vcl::TPanel>(Control)) enabled->SetOrd(Control, ReadOnly ? 0 : 1);
  // These kinds are disabled but keep their colour.
  if (!Is<vcl::TCheckBox>(Control) && !Is<vcl::TRadioButton>(Control) &&
      !Is<vcl::TPanel>(Control) && !Is<vcl::TGroupBox>(Control) &&
      !Is<vcl::TRadioGroup>(Control) && colorProp != nullptr) {
    colorProp->SetOrd(Control, color);
  }
}

// Walks the whole tree below Obj. ApplySelf false spares only Obj itself, since the recursion
// passes true for every child.
void SetCtrlVisible(rtl::TObject* Obj, bool Visible, bool Flag, bool ApplySelf) {
  if (Obj == nullptr) return;
  if (auto* w = dynamic_cast<TWinControl*>(Obj)) {
    for (int32_t i = 0; i < w->ControlCount(); ++i) {
      SetCtrlVisible(w->Controls(i), Visible, Flag, true);
    }
  }
  if (!ApplySelf) return;
  // A tab sheet is shown or hidden through its tab, so this test must come before the general
  // property.
  if (auto* sheet = dynamic_cast<vcl::TTabSheet*>(Obj)) {
    sheet->SetTabVisible(Visible);
  } else if (rtl::PPropInfo p = Prop(Obj, "visible")) {
    // The setter may be empty, and calling an empty function object would raise an error.
    if (p->SetOrd) p->SetOrd(Obj, Visible ? 1 : 0);
  }
}

void DisablePopUp(TControl* Control, bool Children, bool Self) {
  if (Control == nullptr) return;
  // One menu without items serves the control and its direct children; grandchildren are not
  // reached. Control is its owner.
  auto* menu = new vcl::TPopupMenu(Control);
  if (Self && PropertyExists(Control, "PopupMenu")) rtl::SetObjectProp(Control, "PopupMenu", menu);
  if (!Children) return;
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    for (int32_t i = 0; i < w->ControlCount(); ++i) {
      if (PropertyExists(w->Controls(i), "PopupMenu")) {
        rtl::SetObjectProp(w->Controls(i), "PopupMenu", menu);
      }
    }
  }
}

// ---- Values and properties ----------------------------------------------------------------

void NoEventCheck(vcl::TCheckBox* CheckBox, bool Checked) {
  if (CheckBox == nullptr) return;
  // Lives until the function returns, so the handler is back only after SetChecked has run, or has
  // raised.
  DetachedEvent detached(CheckBox, MethodProp(CheckBox, "OnClick"));
  CheckBox->SetChecked(Checked);
}

// Sets the value with the change event detached. Check boxes and radio buttons fall back to the
// click event when they have no change event. Controls of other kinds than those tested below keep
// their value.
void NoChangeSet(TControl* Control, const rtl::Variant& Value) {
  if (Control == nullptr) return;
  const bool checkable = Is<vcl::TCheckBox>(Control) || Is<vcl::TRadioButton>(Control);
  rtl::PPropInfo event = MethodProp(Control, "onchange");
  if (event == nullptr && checkable) event = MethodProp(Control, "onclick");
  DetachedEvent detached(Control, event);
  // The memo is tested ahead of the general edit class, so that its text goes in through Lines.
  if (auto* memo = dynamic_cast<vcl::TMemo*>(Control)) {
    memo->Lines()->SetText(Value.AsString());
  } else if (Is<vcl::TCustomEdit>(Control)) {
    Control->SetText(Value.AsString());
  } else if (Control->ClassName() == "TSpinEdit") {
    rtl::SetPropValue(Control, "value", Value);
  } else if (checkable) {
    rtl::SetPropValue(Control, "checked", Value);
  }
}

bool PropertyExists(rtl::TObject* Obj, const AnsiString& Name) { return Prop(Obj, Name) != nullptr; }

// Returns an empty string for a null object, a missing property or a kind not listed, so the
// caller cannot tell these from an empty text.
AnsiString GetStringProp(rtl::TObject* Obj, const AnsiString& Name) {
  rtl::PPropInfo p = Prop(Obj, Name);
  if (p == nullptr) return AnsiString();
  switch (p->Kind) {
    case rtl::tkInteger:
      return std::to_string(p->GetOrd(Obj));
    case rtl::tkFloat:
      return rtl::FloatToStr(p->GetFloat(Obj));
    case rtl::tkString:
    case rtl::tkLString:
    case rtl::tkWString:
      return rtl::GetPropValue(Obj, p).AsString();
    default:
      return AnsiString();
  }
}

void SetPropValueString(rtl::TObject* Obj, const AnsiString& Name, const AnsiString& Value) {
  rtl::PPropInfo p = Prop(Obj, Name);
  if (p == nullptr) return;
  switch (p->Kind) {
    case rtl::tkInteger:
      // Text that is no number is stored as 0 instead of raising an error; the float case does the
      // same.
      rtl::SetPropValue(Obj, p, rtl::Variant(rtl::StrToIntDef(Value, 0)));
      break;
    case rtl::tkFloat:
      rtl::SetPropValue(Obj, p, rtl::Variant(static_cast<double>(rtl::StrToFloatDef(Value, 0))));
      break;
    case rtl::tkString:
    case rtl::tkLString:
    case rtl::tkWString:
      rtl::SetPropValue(Obj, p, rtl::Variant(Value));
      break;
    default:
      break;
  }
}

// Replaces a notification handler and hands the former one back in OldMethod. A null Code installs
// an empty handler. If the property is missing or of another type, OldMethod stays untouched.
void HookMethod(TControl* Control, const AnsiString& PropName, void* Code, TMethod& OldMethod,
                void* Data) {
  rtl::PPropInfo p = MethodProp(Control, PropName);
  if (p == nullptr) return;
  std::any current = p->GetMethod(Control);
  const auto* handler = std::any_cast<rtl::TNotifyEvent>(&current);
  if (handler == nullptr) return;  // an event of another handler type
  TMethod old;
  // Code and Data can be recovered only from a handler that an earlier HookMethod call installed;
  // for others just Handler carries the old value.
  if (const auto* hooked = handler->target<HookedMethod>()) {
    old.Code = reinterpret_cast<void*>(hooked->Code);
    old.Data = hooked->Data;
  }
  old.Handler = current;
  rtl::TNotifyEvent installed;
  if (Code != nullptr) installed = HookedMethod{reinterpret_cast<TNotifyMethodCode>(Code), Data};
  p->SetMethod(Control, std::any(installed));
  OldMethod = std::move(old);
}

void RestoreMethod(TControl* Control, const AnsiString& PropName, const TMethod& Method) {
  // Handler alone is put back, so it works for ordinary handlers as well as for hooked ones.
  if (rtl::PPropInfo p = MethodProp(Control, PropName)) p->SetMethod(Control, Method.Handler);
}

// Cuts a class-dependent number of leading characters off the component's name: a TEdit named
// edtName gives Name. The characters cut are not checked. A name no longer than the prefix, or a
// class not in the table, gives an empty string.
AnsiString GetPropNameFromComp(rtl::TComponent* Component) {
  if (Component == nullptr) return AnsiString();
  static const std::array<std::pair<std::string_view, std::size_t>, 17> prefixes = {{
      {"TEdit", 3},           {"TCheckBox", 3},       {"TLabel", 3},
      {"TMemo", 2},           {"TComboBox", 2},       {"TkelEdit", 4},
      {"TMaskEdit", 4},       {"TSpinEdit", 4},       {"TRzEdit", 4},
      {"TRzMaskEdit", 4},     {"TRzButtonEdit", 4},   {"TRzDateTimeEdit", 4},
      {"TRzCheckBox", 4},     {"TRzComboBox", 4},     {"TRzMemo", 4},
      {"TRzNumericEdit", 4},  {"TDateTimePicker", 4},
  }};
  const AnsiString cls = Component->ClassName();
  const AnsiString& name = Component->Name();
  for (const auto& [c, n] : prefixes) {
    if (cls == c) return n < name.size() ? name.substr(n) : AnsiString();
  }
  return AnsiString();
}

void NotifyIDEModified(TControl* Control) {
  vcl::TCustomForm* form = vcl::GetParentForm(Control);
  // Only a form that is open in a designer has one to notify.
  if (form != nullptr && form->Designer() != nullptr) form->Designer()->Modified();
}

void SetCurrentCharset(TControl* Control) {
  if (!Is<vcl::TCustomForm>(Control) && !Is<vcl::TFrame>(Control)) return;
  AnsiString fontName = "Tahoma";
  uint8_t charset = 1;
  switch (win::GetSystemDefaultLangID()) {
    case 1041:
      charset = 128;
      break;
    case 1042:
      charset = 129;
      break;
    case 2052:
      fontName.clear();  // keep each font's name
      break;
    default:
      break;
  }
  // With an empty fontName only the character set changes, which in the 2052 case is still the
  // initial 1.
  auto apply = [&](vcl::TFont* font) {
    if (font == nullptr) return;
    if (!fontName.empty()) font->SetName(fontName);
    font->SetCharset(charset);
  };
  apply(Control->Font());
  // Goes through the components the form or frame owns, not its child controls, and skips those
  // that are not controls.
  for (int32_t i = 0; i < Control->ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Control->Components(i));
    if (c == nullptr) continue;
    rtl::PPropInfo p = Prop(c, "Font");
    if (p != nullptr && p->Kind == rtl::tkClass) apply(dynamic_cast<vcl::TFont*>(p->GetObj(c)));
  }
}

// ---- Repainting ------------------------------------------------------------------------

void InvalidateControl(TControl* Control, const TRect& Rect) {
  Repaint(Control, Rect, WindowEraseOf(Control));
}

void InvalidateControl(TControl* Control, const std::vector<TRect>& Rects, int32_t High) {
  // High is an inclusive index, cut to the last element: 5 with three rectangles gives 2, and an
  // empty vector gives -1, so the loop does not run.
  const int32_t last = std::min(High, static_cast<int32_t>(Rects.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) InvalidateControl(Control, Rects[static_cast<size_t>(i)]);
}

// Repaints Outer without Inner. The top and bottom bands span the full width and the side bands
// fill the height between, so corners are not covered twice. Outer (0, 0, 10, 10) and Inner (2, 2,
// 8, 8) give a top band of (0, 0, 10, 2) and a left band of (0, 2, 2, 8).
void InvalidateControl2(TControl* Control, TRect Outer, TRect Inner) {
  ValidateRect(Outer);
  ValidateRect(Inner);
  const std::array<TRect, 4> bands = {{
      {Outer.Left, Outer.Top, Outer.Right, Inner.Top},
      {Outer.Left, Inner.Bottom, Outer.Right, Outer.Bottom},
      {Outer.Left, Inner.Top, Inner.Left, Inner.Bottom},
      {Inner.Right, Inner.Top, Outer.Right, Inner.Bottom},
  }};
  for (const TRect& band : bands) {
    // Where Inner touches an edge of Outer the band has no extent and is dropped. A windowed
    // control is always erased here, whatever its opaque style.
    if (IsValidRect(band)) Repaint(Control, band, true);
  }
}

void InvalidateControl3(TControl* Control, const TRect& R1, const TRect& R2) {
  const TRect cross = Intersection(R1, R2);
  // An all-zero intersection stands for rectangles that do not meet, and both are then repainted
  // whole.
  if (cross.Left == 0 && cross.Top == 0 && cross.Right == 0 && cross.Bottom == 0) {
    InvalidateControl(Control, R1);
    InvalidateControl(Control, R2);
    return;
  }
  // The common part is left out of both calls: (0, 0, 10, 10) and (5, 0, 15, 10) repaint only x
  // from 0 to 5 and from 10 to 15.
  InvalidateControl2(Control, R1, cross);
  InvalidateControl2(Control, R2, cross);
}

void InvalidateFrame(TControl* Control, TRect Rect, int32_t Width) {
  ValidateRect(Rect);
  const TRect& r = Rect;
  // The top and bottom strips are shortened by Width at each end because the side strips already
  // cover the corners. For (0, 0, 100, 50) and Width 2 the top strip is (2, 0, 98, 2).
  InvalidateControl(Control, {r.Left + Width, r.Top, r.Right - Width, r.Top + Width});
  InvalidateControl(Control, {r.Left, r.Top, r.Left + Width, r.Bottom});
  InvalidateControl(Control, {r.Right - Width, r.Top, r.Right, r.Bottom});
  InvalidateControl(Control, {r.Left + Width, r.Bottom - Width, r.Right - Width, r.Bottom});
}

// ---- Scrolling -------------------------------------------------------------------------

namespace {
void Step(vcl::TControlScrollBar* Bar, int32_t Delta) { Bar->SetPosition(Bar->Position() + Delta); }
}  // namespace

void ScrollLeft(vcl::TScrollingWinControl* Control, int32_t Delta) {
  Step(Control->HorzScrollBar(), -Delta);
}
void ScrollRight(vcl::TScrollingWinControl* Control, int32_t Delta) {
  Step(Control->HorzScrollBar(), Delta);
}
void ScrollUp(vcl::TScrollingWinControl* Control, int32_t Delta) {
  Step(Control->VertScrollBar(), -Delta);
}
void ScrollDown(vcl::TScrollingWinControl* Control, int32_t Delta) {
  Step(Control->VertScrollBar(), Delta);
}

// The furthest scroll position is the range less the visible extent: 500 with 200 visible gives
// 300, and content that fits gives 0.
int32_t MaxPosition(vcl::TScrollingWinControl* Control, vcl::TScrollBarKind Kind) {
  const int32_t m = Kind == vcl::sbVertical
                        ? Control->VertScrollBar()->Range() - Control->ClientHeight()
                        : Control->HorzScrollBar()->Range() - Control->ClientWidth();
  return std::max(m, 0);
}

bool ScrollAtMax(vcl::TScrollingWinControl* Control, vcl::TScrollBarKind Kind) {
  const int32_t pos = Kind == vcl::sbVertical ? Control->VertScrollBar()->Position()
                                              : Control->HorzScrollBar()->Position();
  // Position 0 never counts as the end, so a control with nothing to scroll returns false.
  return pos != 0 && pos == MaxPosition(Control, Kind);
}

// ---- Window handles --------------------------------------------------------------------

AnsiString GetText(win::HWND Handle) {
  char buf[1024];
  // The buffer includes the terminating null, so longer titles are cut to 1023 characters.
  const int n = win::GetWindowTextA(Handle, buf, sizeof buf);
  return AnsiString(buf, static_cast<size_t>(std::max(n, 0)));
}

AnsiString GetClassNameEx(win::HWND Handle) {
  char buf[256];
  const int n = win::GetClassNameA(Handle, buf, sizeof buf);
  return n > 0 ? AnsiString(buf, static_cast<size_t>(n)) : AnsiString();
}

bool IsParentWnd(win::HWND Parent, win::HWND Wnd) {
  // An explicit stack: deep window trees cannot overflow the call stack.
  std::vector<win::HWND> pending;
  // Starting from the first child keeps Parent itself and its siblings out of the search.
  if (win::HWND first = win::GetWindow(Parent, win::GW_CHILD)) pending.push_back(first);
  while (!pending.empty()) {
    win::HWND h = pending.back();
    pending.pop_back();
    if (h == Wnd) return true;
    // Each window taken off the stack adds its next sibling and its first child, which together
    // reach every descendant once.
    if (win::HWND next = win::GetWindow(h, win::GW_HWNDNEXT)) pending.push_back(next);
    if (win::HWND child = win::GetWindow(h, win::GW_CHILD)) pending.push_back(child);
  }
  return false;
}

void SetForegroundWindowEx(win::HWND Handle) {
  const win::DWORD target = win::GetWindowThreadProcessId(win::GetForegroundWindow(), nullptr);
  const win::DWORD self = win::GetCurrentThreadId();
  // Sharing input state with the foreground thread lets the call below pass the system's limits on
  // who may take the foreground. The result is kept so that only an attachment made here is
  // undone.
  const bool attached = win::AttachThreadInput(self, target, win::TRUE) != win::FALSE;
  win::SetForegroundWindow(Handle);
  if (attached) win::AttachThreadInput(self, target, win::FALSE);
}

void BroadcastScreenMessage(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam, bool Post) {
  // Handles are collected before anything is sent, because a handler may open or close forms and
  // so change the form list during the walk. Delivery then runs from the last form to the first.
  std::vector<win::HWND> handles;
  for (vcl::TCustomForm* form : vcl::Screen->FormList()) handles.push_back(form->Handle());
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
    if (!win::IsWindow(*it)) continue;  // destroyed by an earlier handler
    if (Post) {
      win::PostMessageA(*it, Msg, WParam, LParam);
    } else {
      win::SendMessageA(*it, Msg, WParam, LParam);
    }
  }
}

}  // namespace zuv::kelfunction
