// The standard controls of the headless model: edits (TCustomEdit, TEdit, TMaskEdit, TMemo),
// buttons and check marks (TButton, TCheckBox, TRadioButton), labels, panels and group boxes,
// TScrollBox, the page control with its tab sheets, TComboBox, TStringGrid and TScrollBar.
// Each publishes what the units reach by name: "Text"/"Caption", "ReadOnly" (edits only),
// "Checked", "OnChange", "OnClick", "TabVisible", "Kind", "Lines" and the TControl ones.
//
// Further classes (an application's own controls, or test doubles of other vendors'
// controls) are added by declaring a descendant with ZUV_CLASS and publishing its properties
// with rtl::Publish<T>(); the component reader then creates it by its class name.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/vcl/controls.h"

namespace zuv::vcl {

// An edit box. Setting a different text runs OnChange. The colour is the window colour.
class TCustomEdit : public TWinControl {
  ZUV_CLASS(TCustomEdit, TWinControl)

 public:
  explicit TCustomEdit(rtl::TComponent* AOwner);
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool Value) noexcept { readOnly_ = Value; }
  void SetText(const AnsiString& Value) override;
  const TNotifyEvent& OnChange() const noexcept { return on_change_; }
  void SetOnChange(TNotifyEvent Event) { on_change_ = std::move(Event); }

 protected:
  // Runs OnChange.
  virtual void Change();

 private:
  bool readOnly_ = false;
  TNotifyEvent on_change_;
};

class TEdit : public TCustomEdit {
  ZUV_CLASS(TEdit, TCustomEdit)

 public:
  explicit TEdit(rtl::TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// An edit with an input mask (kept, not enforced: no typing happens here).
class TMaskEdit : public TCustomEdit {
  ZUV_CLASS(TMaskEdit, TCustomEdit)

 public:
  explicit TMaskEdit(rtl::TComponent* AOwner) : TCustomEdit(AOwner) {}
  const AnsiString& EditMask() const noexcept { return mask_; }
  void SetEditMask(const AnsiString& Value) { mask_ = Value; }

 private:
  AnsiString mask_;
};

// A multi-line edit: Text is Lines' text, and a change of the lines runs OnChange.
class TMemo : public TCustomEdit {
  ZUV_CLASS(TMemo, TCustomEdit)

 public:
  explicit TMemo(rtl::TComponent* AOwner);
  rtl::TStrings* Lines() noexcept { return &lines_; }
  AnsiString Text() const override { return lines_.Text(); }
  void SetText(const AnsiString& Value) override { lines_.SetText(Value); }

 private:
  rtl::TStringList lines_;
};

class TButtonControl : public TWinControl {
  ZUV_CLASS(TButtonControl, TWinControl)

 public:
  explicit TButtonControl(rtl::TComponent* AOwner) : TWinControl(AOwner) {}
};

class TButton : public TButtonControl {
  ZUV_CLASS(TButton, TButtonControl)

 public:
  explicit TButton(rtl::TComponent* AOwner);
};

// A check box: a change of Checked runs OnClick, as a click would.
class TCheckBox : public TButtonControl {
  ZUV_CLASS(TCheckBox, TButtonControl)

 public:
  explicit TCheckBox(rtl::TComponent* AOwner) : TButtonControl(AOwner) {}
  bool Checked() const noexcept { return checked_; }
  virtual void SetChecked(bool Value);

 private:
  bool checked_ = false;
};

// A radio button: checking it clears the other radio buttons of its parent and runs OnClick.
class TRadioButton : public TButtonControl {
  ZUV_CLASS(TRadioButton, TButtonControl)

 public:
  explicit TRadioButton(rtl::TComponent* AOwner) : TButtonControl(AOwner) {}
  bool Checked() const noexcept { return checked_; }
  void SetChecked(bool Value);

 private:
  bool checked_ = false;
};

class TCustomLabel : public TGraphicControl {
  ZUV_CLASS(TCustomLabel, TGraphicControl)

 public:
  explicit TCustomLabel(rtl::TComponent* AOwner) : TGraphicControl(AOwner) {}
};

class TLabel : public TCustomLabel {
  ZUV_CLASS(TLabel, TCustomLabel)

 public:
  explicit TLabel(rtl::TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// Panels paint their whole area (csOpaque).
class TCustomPanel : public TWinControl {
  ZUV_CLASS(TCustomPanel, TWinControl)

 public:
  explicit TCustomPanel(rtl::TComponent* AOwner);
};

class TPanel : public TCustomPanel {
  ZUV_CLASS(TPanel, TCustomPanel)

 public:
  explicit TPanel(rtl::TComponent* AOwner) : TCustomPanel(AOwner) {}
};

class TCustomGroupBox : public TWinControl {
  ZUV_CLASS(TCustomGroupBox, TWinControl)

 public:
  explicit TCustomGroupBox(rtl::TComponent* AOwner) : TWinControl(AOwner) {}
};

class TGroupBox : public TCustomGroupBox {
  ZUV_CLASS(TGroupBox, TCustomGroupBox)

 public:
  explicit TGroupBox(rtl::TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// A group of choices: ItemIndex selects one of Items (-1: none).
class TRadioGroup : public TCustomGroupBox {
  ZUV_CLASS(TRadioGroup, TCustomGroupBox)

 public:
  explicit TRadioGroup(rtl::TComponent* AOwner) : TCustomGroupBox(AOwner) {}
  rtl::TStrings* Items() noexcept { return &items_; }
  int32_t ItemIndex() const noexcept { return itemIndex_; }
  // Values outside -1..Items.Count-1 become -1.
  void SetItemIndex(int32_t Value);

 private:
  rtl::TStringList items_;
  int32_t itemIndex_ = -1;
};

class TScrollBox : public TScrollingWinControl {
  ZUV_CLASS(TScrollBox, TScrollingWinControl)

 public:
  explicit TScrollBox(rtl::TComponent* AOwner);
};

class TPageControl;

// A page of a page control; TabVisible says whether its tab shows.
class TTabSheet : public TWinControl {
  ZUV_CLASS(TTabSheet, TWinControl)

 public:
  explicit TTabSheet(rtl::TComponent* AOwner) : TWinControl(AOwner) {}
  // The parent when it is a page control, else null.
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* Value);
  bool TabVisible() const noexcept { return tabVisible_; }
  void SetTabVisible(bool Value) noexcept { tabVisible_ = Value; }

 private:
  bool tabVisible_ = true;
};

// A control of pages: its tab-sheet children in child order.
class TPageControl : public TWinControl {
  ZUV_CLASS(TPageControl, TWinControl)

 public:
  explicit TPageControl(rtl::TComponent* AOwner) : TWinControl(AOwner) {}
  int32_t PageCount() const;
  // The Index-th tab-sheet child; EListError outside 0..PageCount-1.
  TTabSheet* Pages(int32_t Index) const;
};

// A drop-down list with an edit part. A different text runs OnChange.
class TComboBox : public TWinControl {
  ZUV_CLASS(TComboBox, TWinControl)

 public:
  explicit TComboBox(rtl::TComponent* AOwner);
  rtl::TStrings* Items() noexcept { return &items_; }
  void SetText(const AnsiString& Value) override;
  const TNotifyEvent& OnChange() const noexcept { return on_change_; }
  void SetOnChange(TNotifyEvent Event) { on_change_ = std::move(Event); }

 private:
  rtl::TStringList items_;
  TNotifyEvent on_change_;
};

inline constexpr int64_t MaxGridCells = int64_t{1} << 24;

// A grid of text cells.
class TStringGrid : public TWinControl {
  ZUV_CLASS(TStringGrid, TWinControl)

 public:
  explicit TStringGrid(rtl::TComponent* AOwner);
  int32_t ColCount() const noexcept { return cols_; }
  int32_t RowCount() const noexcept { return rows_; }
  // Counts below 1 become 1; cells outside the new size are dropped. A grid of more than
  // MaxGridCells cells raises EInvalidOperation and stays as it was.
  void SetColCount(int32_t Value);
  void SetRowCount(int32_t Value);
  // EListError for a cell outside the grid.
  AnsiString Cells(int32_t Col, int32_t Row) const;
  void SetCells(int32_t Col, int32_t Row, const AnsiString& Value);

 private:
  void ResizeCells(int32_t Cols, int32_t Rows);
  std::size_t IndexOf(int32_t Col, int32_t Row) const;
  int32_t cols_ = 5;
  int32_t rows_ = 5;
  std::vector<AnsiString> cells_;
};

// A stand-alone scroll bar. A new one is horizontal, 121 wide and SM_CYHSCROLL high;
// changing Kind (outside loading) swaps its width and height. Position stays in Min..Max.
class TScrollBar : public TWinControl {
  ZUV_CLASS(TScrollBar, TWinControl)

 public:
  explicit TScrollBar(rtl::TComponent* AOwner);
  TScrollBarKind Kind() const noexcept { return kind_; }
  void SetKind(TScrollBarKind Value);
  int32_t Position() const noexcept { return position_; }
  void SetPosition(int32_t Value);
  int32_t Min() const noexcept { return min_; }
  int32_t Max() const noexcept { return max_; }
  // Max below Min becomes Min; the position is clamped again.
  void SetMin(int32_t Value);
  void SetMax(int32_t Value);

 private:
  TScrollBarKind kind_ = sbHorizontal;
  int32_t position_ = 0;
  int32_t min_ = 0;
  int32_t max_ = 100;
};

}  // namespace zuv::vcl
