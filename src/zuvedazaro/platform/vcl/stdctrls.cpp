/*
 * Implements the state changes of the standard controls and publishes their properties for access
 * by name. Setters store the new value before running an event, so a handler reads the current
 * state; the text and check setters return early when nothing changes. Radio buttons and page
 * controls keep no list of their own and find their peers or pages by walking the parent's
 * children. TStringGrid sends its cell access through IndexOf, and TScrollBar its range changes
 * through SetPosition. The registration at the end runs during static initialization, before a
 * control is asked for by name.
 */
#include "zuvedazaro/platform/vcl/stdctrls.h"

#include <algorithm>
#include <string>

#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::vcl {

TCustomEdit::TCustomEdit(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

void TCustomEdit::SetText(const AnsiString& Value) {
  // Setting the same text again ends here without OnChange, which also stops a handler that writes
  // back the text it was given from recursing.
  if (Value == Caption()) return;
  TWinControl::SetText(Value);
  Change();
}

void TCustomEdit::Change() {
  if (on_change_) on_change_(this);
}

TMemo::TMemo(rtl::TComponent* AOwner) : TCustomEdit(AOwner) {
  // Runs after the TCustomEdit constructor and so replaces the 121 by 21 size set there.
  SetBounds(0, 0, 185, 89);
  // TMemo::SetText writes to lines_ and bypasses TCustomEdit::SetText, so this handler is what
  // carries both a new text and an edit of the lines to OnChange.
  lines_.SetOnChange([this](rtl::TObject*) { Change(); });
}

TButton::TButton(rtl::TComponent* AOwner) : TButtonControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TCheckBox::SetChecked(bool Value) {
  if (Value == checked_) return;
  checked_ = Value;
  Invalidate();
  // Runs for clearing as well as for checking, unlike TRadioButton, which clicks only when it
  // becomes checked.
  Click();
}

void TRadioButton::SetChecked(bool Value) {
  if (Value == checked_) return;
  checked_ = Value;
  // Checking button B while its sibling A is checked calls A.SetChecked(false), which skips this
  // block and the click, so the recursion is one level deep. B's Click comes last, when A is
  // already clear. Without a parent there are no siblings to clear.
  if (Value && Parent() != nullptr) {
    for (int32_t i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (other != nullptr && other != this) other->SetChecked(false);
    }
  }
  Invalidate();
  if (Value) Click();
}

TCustomPanel::TCustomPanel(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  // The two styles are added to the inherited set, which would be lost if they were assigned
  // alone.
  SetControlStyle(ControlStyle() | StyleOf(csAcceptsControls) | StyleOf(csOpaque));
  SetBounds(0, 0, 185, 41);
}

void TRadioGroup::SetItemIndex(int32_t Value) {
  // The range is that of the items present now: with 3 items, 2 is kept and 3 becomes -1, and with
  // no items every value becomes -1. Items therefore have to be filled before an index is set.
  itemIndex_ = Value >= 0 && Value < items_.Count() ? Value : -1;
}

TScrollBox::TScrollBox(rtl::TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 185, 41);
}

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

// Membership is the parent link itself, so this also puts the sheet among the children that
// PageCount and Pages walk.
void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

int32_t TPageControl::PageCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < ControlCount(); ++i) n += dynamic_cast<TTabSheet*>(Controls(i)) ? 1 : 0;
  return n;
}

TTabSheet* TPageControl::Pages(int32_t Index) const {
  int32_t n = 0;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    if (auto* sheet = dynamic_cast<TTabSheet*>(Controls(i))) {
      // n counts tab sheets, not children. With the children button, sheet A, sheet B, Pages(1)
      // passes A as number 0 and returns B. A negative Index matches nothing and ends in the
      // exception.
      if (n++ == Index) return sheet;
    }
  }
  throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TComboBox::TComboBox(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
}

void TComboBox::SetText(const AnsiString& Value) {
  if (Value == Caption()) return;
  TWinControl::SetText(Value);
  if (on_change_) on_change_(this);
}

TStringGrid::TStringGrid(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clWindow);
  SetBounds(0, 0, 320, 120);
  // Gives the vector its 25 empty cells for the default 5 by 5 grid; IndexOf relies on its size
  // being cols_ times rows_.
  cells_.resize(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
}

void TStringGrid::SetColCount(int32_t Value) { ResizeCells(std::max(Value, 1), rows_); }
void TStringGrid::SetRowCount(int32_t Value) { ResizeCells(cols_, std::max(Value, 1)); }

void TStringGrid::ResizeCells(int32_t Cols, int32_t Rows) {
  // The product is taken in 64 bits because 65536 x 65536 does not fit in 32. The check precedes
  // any change, so a refused size leaves the grid as it was.
  if (int64_t{Cols} * Rows > MaxGridCells) {
    throw EInvalidOperation("Grid too large: " + std::to_string(Cols) + " x " +
                            std::to_string(Rows));
  }
  std::vector<AnsiString> cells(static_cast<std::size_t>(Cols) * static_cast<std::size_t>(Rows));
  // Cells are stored row by row, so a new column count moves them: going from 5 to 7 columns,
  // column 2 of row 1 goes from index 7 to index 9. Only the part common to both sizes is carried
  // over.
  for (int32_t r = 0; r < std::min(Rows, rows_); ++r) {
    for (int32_t c = 0; c < std::min(Cols, cols_); ++c) {
      cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(Cols) +
            static_cast<std::size_t>(c)] = std::move(cells_[IndexOf(c, r)]);
    }
  }
  // Must follow the loop, since IndexOf computes the old positions from cols_ and checks against
  // the old counts.
  cols_ = Cols;
  rows_ = Rows;
  cells_ = std::move(cells);
}

std::size_t TStringGrid::IndexOf(int32_t Col, int32_t Row) const {
  // Each coordinate is checked by itself, because a column too large could still give an index
  // inside the vector: in a 5-column grid, column 5 of row 0 would be read as column 0 of row 1.
  if (Col < 0 || Col >= cols_ || Row < 0 || Row >= rows_) {
    throw rtl::EListError("Grid index out of range (" + std::to_string(Col) + ", " +
                          std::to_string(Row) + ")");
  }
  return static_cast<std::size_t>(Row) * static_cast<std::size_t>(cols_) +
         static_cast<std::size_t>(Col);
}

AnsiString TStringGrid::Cells(int32_t Col, int32_t Row) const { return cells_[IndexOf(Col, Row)]; }

void TStringGrid::SetCells(int32_t Col, int32_t Row, const AnsiString& Value) {
  cells_[IndexOf(Col, Row)] = Value;
}

TScrollBar::TScrollBar(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, win::GetSystemMetrics(win::SM_CYHSCROLL));
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == kind_) return;
  kind_ = Value;
  // Height and width are passed in swapped order, so a bar 121 wide becomes 121 high. While the
  // component is loading, its bounds are left as they are.
  if (!ComponentState().Contains(rtl::csLoading)) SetBounds(Left(), Top(), Height(), Width());
}

// std::clamp needs min_ not above max_, an order that SetMin and SetMax keep.
void TScrollBar::SetPosition(int32_t Value) { position_ = std::clamp(Value, min_, max_); }

void TScrollBar::SetMin(int32_t Value) {
  min_ = Value;
  // Min pushes Max up rather than being refused: from 0..100, SetMin(150) makes the range 150..150
  // and moves the position to 150.
  max_ = std::max(max_, min_);
  SetPosition(position_);
}

void TScrollBar::SetMax(int32_t Value) {
  // Max gives way to Min here: with Min 20, SetMax(10) stores 20.
  max_ = std::max(Value, min_);
  SetPosition(position_);
}

namespace {

// The lambda is called once to initialize this constant; the value is just a carrier for the side
// effect of registering the classes.
const bool published = [] {
  rtl::Publish<TCustomEdit>()
      .String("Text", &TControl::Text, &TCustomEdit::SetText)
      .Boolean("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false)
      .Event<TNotifyEvent>("OnChange", &TCustomEdit::OnChange, &TCustomEdit::SetOnChange);
  rtl::Publish<TMaskEdit>().String("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask);
  // A memo's text lives in its lines.
  rtl::Publish<TMemo>()
      .String("Text", &TMemo::Text, &TMemo::SetText, false)
      .Object("Lines", rtl::TStrings::StaticClass(),
              [](TMemo& m) -> rtl::TObject* { return m.Lines(); }, nullptr);
  rtl::Publish<TButton>().String("Caption", &TControl::Caption, &TControl::SetCaption);
  rtl::Publish<TCheckBox>()
      .String("Caption", &TControl::Caption, &TControl::SetCaption)
      .Boolean("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false);
  rtl::Publish<TRadioButton>()
      .String("Caption", &TControl::Caption, &TControl::SetCaption)
      .Boolean("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, false);
  rtl::Publish<TCustomLabel>().String("Caption", &TControl::Caption, &TControl::SetCaption);
  rtl::Publish<TCustomPanel>().String("Caption", &TControl::Caption, &TControl::SetCaption);
  rtl::Publish<TCustomGroupBox>().String("Caption", &TControl::Caption, &TControl::SetCaption);
  // The list is offered without a setter, so Items is filled in place through the pointer. The -1
  // for ItemIndex equals the field's initial value; keep the two in step.
  rtl::Publish<TRadioGroup>()
      .Object("Items", rtl::TStrings::StaticClass(),
              [](TRadioGroup& g) -> rtl::TObject* { return g.Items(); }, nullptr)
      .Integer("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex, rtl::otSLong,
               -1);
  rtl::Publish<TTabSheet>()
      .String("Caption", &TControl::Caption, &TControl::SetCaption)
      .Boolean("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, true);
  rtl::Publish<TComboBox>()
      .String("Text", &TControl::Text, &TComboBox::SetText)
      .Object("Items", rtl::TStrings::StaticClass(),
              [](TComboBox& c) -> rtl::TObject* { return c.Items(); }, nullptr)
      .Event<TNotifyEvent>("OnChange", &TComboBox::OnChange, &TComboBox::SetOnChange);
  rtl::Publish<TStringGrid>()
      .Integer("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount)
      .Integer("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount);
  // The numbers 0, 100 and 0 equal the fields' initial values in the class. Position comes after
  // Min and Max because SetPosition clamps to the current range: 300 set while Max is still 100
  // would be stored as 100.
  rtl::Publish<TScrollBar>()
      .Enumeration("Kind", &TScrollBar::Kind, &TScrollBar::SetKind, {"sbHorizontal", "sbVertical"},
                   sbHorizontal)
      .Integer("Min", &TScrollBar::Min, &TScrollBar::SetMin, rtl::otSLong, 0)
      .Integer("Max", &TScrollBar::Max, &TScrollBar::SetMax, rtl::otSLong, 100)
      .Integer("Position", &TScrollBar::Position, &TScrollBar::SetPosition, rtl::otSLong, 0);
  // These classes have no properties of their own published above, so they are registered
  // explicitly.
  for (rtl::TClass c : {TEdit::StaticClass(), TButtonControl::StaticClass(), TLabel::StaticClass(),
                        TPanel::StaticClass(), TGroupBox::StaticClass(),
                        TScrollBox::StaticClass(), TPageControl::StaticClass()}) {
    rtl::RegisterClass(c);
  }
  return true;
}();

}  // namespace

}  // namespace zuv::vcl
