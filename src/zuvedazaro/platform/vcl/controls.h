// The headless control model: TControl (position, size, parent, visibility, enabled state,
// colour, font, alignment), TWinControl (a window in the window table, child controls in z
// order, tab order and focus), TScrollingWinControl with its two control scroll bars, the
// forms (TCustomForm, TForm, TFrame) and the form designer hook. Nothing is drawn: geometry,
// published properties, window handles, messages and repaint requests behave as the units
// expect and can be read back (repaint requests through win::GetInvalidations).
//
// Geometry. Left and Top are in the parent's client coordinates (a form's: the screen's). The
// client area of a control is its bounds less its non-client insets: a form with a border
// has a frame of FormFrameWidth pixels on each side and a caption of SM_CYCAPTION pixels
// above its client area (bsNone: none); a scrolling control loses SM_CXVSCROLL on the right
// while its vertical bar shows and SM_CYHSCROLL at the bottom while its horizontal bar shows.
//
// Handles are made on first use (Handle()), as on the platform: the window class is the
// control's class name, the window text its caption or text, the window's client area the
// control's. A form's window is top-level and stays in this process (WS_EX_PROCESSLOCAL).
//
// Streaming: the component stream nests components by ownership, so a control publishes its
// Parent as a component reference; the reader sets it once the tree is read.
//
// All of this belongs to the thread that made the controls (the user-interface thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/platform/win/window/keyboard.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::vcl {

using rtl::AnsiString;
using rtl::TColor;
using rtl::TNotifyEvent;
using rtl::TPoint;
using rtl::TRect;
using win::TMessage;

// A focus request the control cannot take, and other misuse of a control.
using rtl::Exception;
ZUV_DECLARE_EXCEPTION(EInvalidOperation, Exception);

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Members of a control's style set (bit N of TControlStyle is member N).
enum TControlStyleFlag : uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks
};
using TControlStyle = uint32_t;
constexpr TControlStyle StyleOf(TControlStyleFlag Flag) noexcept { return 1u << Flag; }

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TFormBorderStyle : uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};

// The frame of a form with a border, on each side of its client area (the caption adds
// SM_CYCAPTION above it).
inline constexpr int32_t FormFrameWidth = 4;

class TWinControl;
class TCustomForm;
class TControl;

// A context menu: its item captions, shown on a right-click when AutoPopup is set. An empty
// menu shows nothing.
class TPopupMenu : public rtl::TComponent {
  ZUV_CLASS(TPopupMenu, rtl::TComponent)

 public:
  explicit TPopupMenu(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
  // Clears the PopupMenu of every control that still refers to the menu.
  ~TPopupMenu() override;
  rtl::TStringList* Items() noexcept { return &items_; }
  bool AutoPopup() const noexcept { return autoPopup_; }
  void SetAutoPopup(bool Value) noexcept { autoPopup_ = Value; }

 private:
  friend class TControl;
  rtl::TStringList items_;
  bool autoPopup_ = true;
  std::vector<TControl*> users_;
};

class TControl : public rtl::TComponent {
  ZUV_CLASS(TControl, rtl::TComponent)

 public:
  explicit TControl(rtl::TComponent* AOwner);
  // Leaves the parent's child list.
  ~TControl() override;

  TWinControl* Parent() const noexcept { return parent_; }
  // Moves the control to the end of the new parent's child list (null: detached); the old and
  // the new parent re-run their align layout.
  virtual void SetParent(TWinControl* AParent);

  int32_t Left() const noexcept { return left_; }
  int32_t Top() const noexcept { return top_; }
  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  void SetLeft(int32_t Value) { SetBounds(Value, top_, width_, height_); }
  void SetTop(int32_t Value) { SetBounds(left_, Value, width_, height_); }
  void SetWidth(int32_t Value) { SetBounds(left_, top_, Value, height_); }
  void SetHeight(int32_t Value) { SetBounds(left_, top_, width_, Value); }
  // Negative sizes become 0. An aligned control is placed again by its parent's layout.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const noexcept { return {left_, top_, left_ + width_, top_ + height_}; }

  // The insets of the client area inside the bounds (left, top, right, bottom).
  virtual TRect NonClientInsets() const { return {}; }
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  // Sets the bounds so that the client area gets that size.
  void SetClientWidth(int32_t Value);
  void SetClientHeight(int32_t Value);
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  // The screen position of the client area's top-left corner.
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& Point) const;
  TPoint ScreenToClient(const TPoint& Point) const;

  TControlStyle ControlStyle() const noexcept { return style_; }
  void SetControlStyle(TControlStyle Value) noexcept { style_ = Value; }
  bool HasStyle(TControlStyleFlag Flag) const noexcept { return (style_ & StyleOf(Flag)) != 0; }

  TAlign Align() const noexcept { return align_; }
  void SetAlign(TAlign Value);
  TColor Color() const noexcept { return color_; }
  void SetColor(TColor Value);
  TFont* Font() const noexcept { return font_.get(); }
  bool Visible() const noexcept { return visible_; }
  virtual void SetVisible(bool Value);
  bool Enabled() const noexcept { return enabled_; }
  virtual void SetEnabled(bool Value);
  // The caption or text (one value; the classes publish it under the name they use).
  const AnsiString& Caption() const noexcept { return text_; }
  void SetCaption(const AnsiString& Value) { SetText(Value); }
  virtual AnsiString Text() const { return text_; }
  virtual void SetText(const AnsiString& Value);
  // Not owned; a menu that is destroyed clears the references to it.
  TPopupMenu* PopupMenu() const noexcept { return popup_; }
  void SetPopupMenu(TPopupMenu* Value);

  const TNotifyEvent& OnClick() const noexcept { return on_click_; }
  void SetOnClick(TNotifyEvent Event) { on_click_ = std::move(Event); }
  const TNotifyEvent& OnResize() const noexcept { return on_resize_; }
  void SetOnResize(TNotifyEvent Event) { on_resize_ = std::move(Event); }
  // Runs OnClick.
  virtual void Click();

  // Requests a repaint of the whole control: a windowed control on its own window (erasing
  // unless opaque), a visible graphic control on its parent's window at its bounds (erasing
  // unless it or the parent is opaque). Nothing is recorded before the window exists.
  virtual void Invalidate();
  // Calls the control's message handling directly.
  win::LRESULT Perform(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
  // The Parent reference, for the component stream.
  TWinControl* ParentForStream() const noexcept { return parent_; }
  void SetParentForStream(rtl::TObject* Value);

 protected:
  // Runs OnResize; called whenever the client size changes (never re-entered).
  virtual void Resize();
  // After the bounds or the insets change: realigns (windowed controls) and runs Resize when
  // the client size is new.
  virtual void BoundsChanged();
  void CheckClientSize();
  virtual void WndProc(TMessage& Message);
  // Called while the bounds are set, before BoundsChanged.
  virtual void PlaceWindow() {}

 private:
  friend class TWinControl;
  friend class TPopupMenu;
  TWinControl* parent_ = nullptr;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int32_t lastClientWidth_ = -1, lastClientHeight_ = -1;
  bool resizing_ = false;
  TAlign align_ = alNone;
  TColor color_ = clBtnFace;
  std::unique_ptr<TFont> font_;
  bool visible_ = true;
  bool enabled_ = true;
  AnsiString text_;
  TPopupMenu* popup_ = nullptr;
  TControlStyle style_ = StyleOf(csCaptureMouse) | StyleOf(csClickEvents) | StyleOf(csSetCaption);
  TNotifyEvent on_click_;
  TNotifyEvent on_resize_;
};

// A control without a window of its own: repainted through its parent's window.
class TGraphicControl : public TControl {
  ZUV_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(rtl::TComponent* AOwner) : TControl(AOwner) {}
};

class TWinControl : public TControl {
  ZUV_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(rtl::TComponent* AOwner);
  // Frees the child controls (last first), then the window.
  ~TWinControl() override;

  int32_t ControlCount() const noexcept { return static_cast<int32_t>(controls_.size()); }
  // The child at Index (0 is the bottom of the z order); EListError outside the list.
  TControl* Controls(int32_t Index) const;
  // The index of the child, or -1.
  int32_t IndexOfControl(const TControl* Control) const noexcept;

  // The window, made on first use (with the parent's window first).
  win::HWND Handle();
  bool HandleAllocated() const noexcept { return handle_ != 0; }
  void DestroyHandle();

  // The position in the parent's tab list (-1 without a parent). Setting it moves the control
  // in that list (clamped to its end); a value set before the parent is known applies then.
  int32_t TabOrder() const;
  void SetTabOrder(int32_t Value);
  bool TabStop() const noexcept { return tabStop_; }
  void SetTabStop(bool Value) noexcept { tabStop_ = Value; }
  // Visible and enabled up to a parent form, which must exist.
  virtual bool CanFocus() const;
  // Makes the control the active control of its parent form; EInvalidOperation when it
  // cannot take the focus.
  virtual void SetFocus();
  bool Focused() const;

  // The three-dimensional look; while ParentCtl3D it follows the parent. Setting Ctl3D clears
  // ParentCtl3D.
  bool Ctl3D() const noexcept { return ctl3d_; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const noexcept { return parentCtl3d_; }
  void SetParentCtl3D(bool Value);

  void SetText(const AnsiString& Value) override;
  void Invalidate() override;
  // Runs the align layout: top, bottom, left, right, then client-aligned children, each group
  // in child order, within the client area.
  void Realign();

 protected:
  void BoundsChanged() override;
  void PlaceWindow() override;
  void WndProc(TMessage& Message) override;
  // The screen-relative or parent-relative client origin used for the window.
  virtual void CreateHandle();
  void UpdateCtl3D();

 private:
  friend class TControl;
  static win::LRESULT WindowProc(win::HWND hWnd, win::UINT Msg, win::WPARAM W, win::LPARAM L);
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  int32_t wantedTabOrder_ = -1;
  win::HWND handle_ = 0;
  bool tabStop_ = false;
  bool ctl3d_ = true;
  bool parentCtl3d_ = true;
  bool aligning_ = false;
};

class TScrollingWinControl;

// One of the two scroll bars of a scrolling control. Position stays within
// 0..max(0, Range - client extent); changing it moves the control's unaligned children by the
// difference. The bar shows (IsScrollBarVisible) when Visible and Range is greater than the
// client extent of its direction.
class TControlScrollBar : public rtl::TPersistent {
  ZUV_CLASS(TControlScrollBar, rtl::TPersistent)

 public:
  TControlScrollBar() = default;
  TScrollBarKind Kind() const noexcept { return kind_; }
  int32_t Position() const noexcept { return position_; }
  void SetPosition(int32_t Value);
  int32_t Range() const noexcept { return range_; }
  // Negative ranges become 0.
  void SetRange(int32_t Value);
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool Value);
  bool IsScrollBarVisible() const noexcept { return showing_; }
  // The largest position: Range less the client extent, never below 0.
  int32_t MaxPosition() const;

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* control_ = nullptr;
  TScrollBarKind kind_ = sbHorizontal;
  int32_t position_ = 0;
  int32_t range_ = 0;
  bool visible_ = true;
  bool showing_ = false;
};

// A windowed control with a horizontal and a vertical control scroll bar. A showing bar takes
// its system metric from the client area; both bars settle in at most two passes (a bar that
// shows can only make the other show), and Resize runs when the client size changes.
class TScrollingWinControl : public TWinControl {
  ZUV_CLASS(TScrollingWinControl, TWinControl)

 public:
  explicit TScrollingWinControl(rtl::TComponent* AOwner);
  TControlScrollBar* HorzScrollBar() noexcept { return &horz_; }
  TControlScrollBar* VertScrollBar() noexcept { return &vert_; }
  TRect NonClientInsets() const override;
  // Recomputes which bars show, clamps the positions, and runs Resize when the client size
  // changed.
  void UpdateScrollBars();

 protected:
  void BoundsChanged() override;
  // The insets without the scroll bars (a form's border).
  virtual TRect FrameInsets() const { return {}; }

 private:
  friend class TControlScrollBar;
  void ScrollChildren(int32_t DX, int32_t DY);
  TControlScrollBar horz_;
  TControlScrollBar vert_;
  bool updating_ = false;
};

// The designer of a form being designed: told when the form changes. Not owned by the form.
class IDesigner {
 public:
  virtual ~IDesigner() = default;
  virtual void Modified() = 0;
};

// A designer that counts the Modified calls it gets.
class TRecordingDesigner : public IDesigner {
 public:
  void Modified() override { ++modified_; }
  int32_t ModifiedCount() const noexcept { return modified_; }

 private:
  int32_t modified_ = 0;
};

// A form: hidden until shown, listed in Screen->Forms() from construction to destruction.
class TCustomForm : public TScrollingWinControl {
  ZUV_CLASS(TCustomForm, TScrollingWinControl)

 public:
  explicit TCustomForm(rtl::TComponent* AOwner);
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Hides the form (what WM_CLOSE does).
  void Close() { Hide(); }
  // The control that has the focus within the form (null: none). Setting one that is not
  // inside the form raises EInvalidOperation.
  TWinControl* ActiveControl() const noexcept { return active_; }
  void SetActiveControl(TWinControl* Control);
  IDesigner* Designer() const noexcept { return designer_; }
  void SetDesigner(IDesigner* Value) noexcept { designer_ = Value; }

 protected:
  TRect FrameInsets() const override;
  void CreateHandle() override;
  void WndProc(TMessage& Message) override;

 private:
  friend class TControl;
  friend class TWinControl;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TWinControl* active_ = nullptr;
  IDesigner* designer_ = nullptr;
};

class TForm : public TCustomForm {
  ZUV_CLASS(TForm, TCustomForm)

 public:
  explicit TForm(rtl::TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A reusable container of controls placed on forms.
class TFrame : public TScrollingWinControl {
  ZUV_CLASS(TFrame, TScrollingWinControl)

 public:
  explicit TFrame(rtl::TComponent* AOwner);
};

// The form at the top of the control's parent chain, or null when the top is not a form.
TCustomForm* GetParentForm(const TControl* Control);

}  // namespace zuv::vcl
