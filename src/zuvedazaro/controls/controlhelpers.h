// Control and form helpers of unit kelfunction: placing and centring controls, switching whole
// control trees to read-only or invisible, setting a value without its change event, published
// properties as text, partial repaints, scrolling and window-handle queries. They keep no state
// and run on the user-interface thread. A missing property or an unsuitable class makes a
// function do nothing (or give the empty value); errors of the control layer (a value of the
// wrong kind for a property, a focus that cannot be taken) reach the caller.
//
// Repaints: a graphic control with a parent is repainted through the parent's window, each
// rectangle shifted by the control's Left and Top, erasing only when neither the control nor
// the parent is opaque; a windowed control through its own window; anything else is ignored.
#pragma once

#include <any>
#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"
#include "zuvedazaro/platform/vcl/controls.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::kelfunction {

using rtl::AnsiString;
using rtl::TPoint;
using rtl::TRect;

// ---- Placement and coordinates -------------------------------------------------------

// The screen point of the client's bottom-left corner (0, ClientHeight): where a drop-down
// shows.
TPoint GetWinCtrlPoint(vcl::TControl* Control);
// The mouse cursor in the control's client coordinates.
TPoint GetCursorOppPos(vcl::TControl* Control);
// Point from FromControl's client coordinates to ToControl's.
TPoint GetOppPos(const TPoint& Point, vcl::TControl* FromControl, vcl::TControl* ToControl);
// Both corners converted; the result is not normalised.
TRect ClientRectToScreen(vcl::TControl* Control, const TRect& Rect);
TRect ScreenRectToClient(vcl::TControl* Control, const TRect& Rect);
// Centres Control in Container's client area: Width/Height -1 take the control's own;
// Left = (client width - Width) div 2 and Top likewise, rounding toward zero; a negative
// result becomes 0 unless AllowNegative; a scrolling container's scroll positions are
// subtracted. Then the bounds are set.
void SetCenter(vcl::TControl* Control, vcl::TControl* Container, int32_t Width = -1,
               int32_t Height = -1, bool AllowNegative = false);
// As SetCenter with the container's outer Width and Height.
void SetCenter2(vcl::TControl* Control, vcl::TControl* Container, int32_t Width = -1,
                int32_t Height = -1, bool AllowNegative = false);
// Grows the control by Delta to the left; its right edge stays.
void KeepRightIncWidth(vcl::TControl* Control, int32_t Delta);
// The index in the parent's child list; -1 without a parent.
int32_t GetZOrder(vcl::TControl* Control);
// True when Parent is on Control's parent chain (the control itself does not count).
bool IsParentControl(vcl::TControl* Parent, vcl::TControl* Control);
// By class name, without regard to case: TPageControl, TGroupBox, TPanel, TTabSheet, TForm
// (a descendant named otherwise, such as TForm1, does not match).
bool isContainer(vcl::TControl* Control);
// Embeds the form in Parent: no border, aligned to fill the client area, shown when Show.
void SetFormToPanel(vcl::TCustomForm* Form, vcl::TWinControl* Parent, bool Show);
// Gives the form's window the rounded region (0, 0, client width, client height) with corner
// ellipses Diameter wide and high; the window owns it.
void MakeRoundRectForm(vcl::TCustomForm* Form, int32_t Diameter);

// ---- Focus, read-only and visibility over control trees --------------------------------

// Focuses the first direct windowed child of Parent with tab order TabOrder + 1 that can take
// the focus and is not a read-only edit (unless IncludeReadOnly); one that cannot moves the
// search on to the next tab order. Nothing happens when no child has the tab order sought.
void SelectNextCtrl(vcl::TWinControl* Parent, int32_t TabOrder, bool IncludeReadOnly = false);
// Read-only (edits, with the button-face colour) or disabled state over the whole tree; false
// restores the window colour and the enabled state. Page controls, tab sheets, panels and
// forms pass the call to their children only.
void SetControlReadOnly(vcl::TControl* Control, bool ReadOnly);
// Visible (a tab sheet: TabVisible) over the tree below Obj, and Obj itself when ApplySelf.
// Flag is handed down only.
void SetCtrlVisible(rtl::TObject* Obj, bool Visible, bool Flag, bool ApplySelf);
// One empty pop-up menu, owned by the control, assigned to its PopupMenu when Self and to
// every direct child's that publishes one when Children.
void DisablePopUp(vcl::TControl* Control, bool Children, bool Self);

// ---- Values without events, and published properties as text --------------------------

// Sets Checked with OnClick detached; the handler is back afterwards even when setting
// raises (the error still reaches the caller).
void NoEventCheck(vcl::TCheckBox* CheckBox, bool Checked);
// Sets the control's value with its OnChange (or, for a check box or radio button without
// one, OnClick) detached: a memo's lines' text, an edit's text, a "TSpinEdit"'s "value", a
// check box's or radio button's "checked". The handler is back afterwards even when setting
// raises.
void NoChangeSet(vcl::TControl* Control, const rtl::Variant& Value);
bool PropertyExists(rtl::TObject* Obj, const AnsiString& Name);
// Integers in decimal, floats through FloatToStr, strings as they are; anything else or a
// missing property gives "".
AnsiString GetStringProp(rtl::TObject* Obj, const AnsiString& Name);
// The reverse: integers and floats parsed (0 when they do not parse), strings as they are;
// other kinds and missing properties are left alone.
void SetPropValueString(rtl::TObject* Obj, const AnsiString& Name, const AnsiString& Value);

// A method as code and data pointers. Handler is the event's handler as the property holds it,
// so a saved method can be put back with RestoreMethod whatever installed it.
struct TMethod {
  void* Code = nullptr;
  void* Data = nullptr;
  std::any Handler;
};
// The code of a hooked notification: called with the method's data and the sender.
using TNotifyMethodCode = void (*)(void* Data, rtl::TObject* Sender);
// When Control publishes a method property PropName of the notification kind: saves its method
// in OldMethod and installs Code (a TNotifyMethodCode) with Data. Otherwise nothing changes and
// OldMethod is left as it was.
void HookMethod(vcl::TControl* Control, const AnsiString& PropName, void* Code,
                TMethod& OldMethod, void* Data);
// Puts a method saved by HookMethod back.
void RestoreMethod(vcl::TControl* Control, const AnsiString& PropName, const TMethod& Method);
// The component's name less its class's prefix length: 3 for TEdit, TCheckBox, TLabel; 2 for
// TMemo, TComboBox; 4 for TkelEdit, TMaskEdit, TSpinEdit, the TRz edits and TDateTimePicker
// (class names compared exactly); "" for any other class.
AnsiString GetPropNameFromComp(rtl::TComponent* Component);
// Tells the designer of the control's parent form, when it has one, that the form changed.
void NotifyIDEModified(vcl::TControl* Control);
// For a form or frame, by the system default language: 1041 Tahoma/128, 1042 Tahoma/129, 2052
// the font name kept and charset 1, any other Tahoma/1; applied to the control's font and the
// Font of every owned control that publishes one.
void SetCurrentCharset(vcl::TControl* Control);

// ---- Repainting ------------------------------------------------------------------------

// A windowed control erases unless it is opaque.
void InvalidateControl(vcl::TControl* Control, const TRect& Rect);
// The first High + 1 rectangles (never more than the array holds).
void InvalidateControl(vcl::TControl* Control, const std::vector<TRect>& Rects, int32_t High);
// The four bands of Outer outside Inner (both normalised): top, bottom, left, right; a band
// without area is skipped. A windowed control always erases for them.
void InvalidateControl2(vcl::TControl* Control, TRect Outer, TRect Inner);
// Disjoint rectangles whole; otherwise the bands of each outside their intersection.
void InvalidateControl3(vcl::TControl* Control, const TRect& R1, const TRect& R2);
// The top, left, right and bottom frame bands of Width inside the normalised Rect, as given
// (bands are not checked, so a Width beyond half the size gives inverted ones).
void InvalidateFrame(vcl::TControl* Control, TRect Rect, int32_t Width);

// ---- Scrolling -------------------------------------------------------------------------

void ScrollLeft(vcl::TScrollingWinControl* Control, int32_t Delta);
void ScrollRight(vcl::TScrollingWinControl* Control, int32_t Delta);
void ScrollUp(vcl::TScrollingWinControl* Control, int32_t Delta);
void ScrollDown(vcl::TScrollingWinControl* Control, int32_t Delta);
// Range less the client extent of that kind, never below 0.
int32_t MaxPosition(vcl::TScrollingWinControl* Control, vcl::TScrollBarKind Kind);
// The position is not 0 and equals MaxPosition.
bool ScrollAtMax(vcl::TScrollingWinControl* Control, vcl::TScrollBarKind Kind);

// ---- Window handles --------------------------------------------------------------------

// The window text, through a buffer of 1024 characters.
AnsiString GetText(win::HWND Handle);
// The class name, through a buffer of 256 characters; "" when the query fails.
AnsiString GetClassNameEx(win::HWND Handle);
// Wnd is among Parent's descendants (depth first over the child and next-sibling links).
bool IsParentWnd(win::HWND Parent, win::HWND Wnd);
// Attaches this thread's input to the foreground window's thread, brings Handle to the
// foreground and detaches again.
void SetForegroundWindowEx(win::HWND Handle);
// To every form, last to first: posts (Post) or sends and waits. The forms are taken at the
// start; one that a handler destroyed meanwhile is skipped.
void BroadcastScreenMessage(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam, bool Post);

}  // namespace zuv::kelfunction
