/*
 * Exercises the controls together with the window layer beneath them: layout, coordinates, window
 * handles, focus, tab order, scrolling, published properties and streaming. Tests mostly build a
 * form or container on the stack, create children with it as their owner and then give them a
 * parent. Owner and parent are separate relations: the owner governs lifetime and lookup by name,
 * while the parent governs position, windows, focus and inherited settings. Repaints are checked
 * through a per-window record that is cleared just before the step of interest. Expected sizes
 * come from system metrics where a caption or scroll bar takes part.
 */
#include "zuvedazaro/platform/vcl/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/objtext.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace {

using namespace zuv::vcl;
using zuv::rtl::TPoint;
using zuv::rtl::TRect;
using zuv::win::TInvalidation;

// Gives the four edges as text, not a width and height, so a failed comparison prints readable
// numbers.
std::string S(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) +
         "," + std::to_string(R.Bottom);
}

TEST(Controls, AlignLayoutPlacesTopBottomLeftRightThenClient) {
  TForm form(nullptr);
  // Without a border the client area equals the bounds, so the children below can be checked
  // against the plain 200 by 100.
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 200, 100);
  auto* top = new TPanel(&form);
  top->SetHeight(10);
  top->SetAlign(alTop);
  top->SetParent(&form);
  auto* bottom = new TPanel(&form);
  bottom->SetHeight(20);
  bottom->SetAlign(alBottom);
  bottom->SetParent(&form);
  auto* right = new TPanel(&form);
  right->SetWidth(30);
  right->SetAlign(alRight);
  right->SetParent(&form);
  auto* client = new TPanel(&form);
  client->SetAlign(alClient);
  client->SetParent(&form);
  // The top and bottom panels take the full width first. The right panel then gets the height
  // between them, 10 to 80, and starts at 200 - 30 = 170; the client panel fills what is left.
  EXPECT_EQ(S(top->BoundsRect()), "0,0,200,10");
  EXPECT_EQ(S(bottom->BoundsRect()), "0,80,200,100");
  EXPECT_EQ(S(right->BoundsRect()), "170,10,200,80");
  EXPECT_EQ(S(client->BoundsRect()), "0,10,170,80");
  // Resizing the form must lay out its children again without further calls: the right panel keeps
  // its width of 30 and moves to 270, and the client panel grows.
  form.SetBounds(0, 0, 300, 100);
  EXPECT_EQ(S(right->BoundsRect()), "270,10,300,80");
  EXPECT_EQ(S(client->BoundsRect()), "0,10,270,80");
  // The index follows the order in which the children were parented, so aligning them must not
  // reorder the list.
  EXPECT_EQ(form.IndexOfControl(right), 2);
}

TEST(Controls, FormClientOriginIsInsideItsFrameAndCaption) {
  TForm form(nullptr);
  form.SetBounds(100, 50, 300, 200);
  const int caption = zuv::win::GetSystemMetrics(zuv::win::SM_CYCAPTION);
  EXPECT_EQ(form.ClientWidth(), 300 - 2 * FormFrameWidth);
  // The frame is counted on both sides, the caption only once.
  EXPECT_EQ(form.ClientHeight(), 200 - 2 * FormFrameWidth - caption);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 20, 50, 50);
  const TPoint p = panel->ClientToScreen({1, 2});
  // The screen position adds up the form's corner, its frame, the panel's corner and the point
  // itself; vertically the caption is added as well. ScreenToClient must undo exactly this sum.
  EXPECT_EQ(p.X, 100 + FormFrameWidth + 10 + 1);
  EXPECT_EQ(p.Y, 50 + FormFrameWidth + caption + 20 + 2);
  const TPoint back = panel->ScreenToClient(p);
  EXPECT_EQ(back.X, 1);
  EXPECT_EQ(back.Y, 2);
  form.SetBorderStyle(bsNone);
  EXPECT_EQ(form.ClientWidth(), 300);
  // Dropping the border at run time moves the client origin to the form's corner, so the panel is
  // at 100 + 10.
  EXPECT_EQ(panel->ClientOrigin().X, 110);
}

TEST(Controls, HandleCarriesClassNameAndTextAndRecordsRepaints) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetText("hello");
  // Setting a parent and text creates no window. The first call of Handle does, and it needs the
  // parent's window to exist, which is why the form has one afterwards.
  EXPECT_FALSE(edit->HandleAllocated());
  const zuv::win::HWND h = edit->Handle();
  EXPECT_TRUE(form.HandleAllocated());
  EXPECT_EQ(zuv::win::GetParent(h), form.Handle());
  char buf[64];
  zuv::win::GetClassNameA(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "TEdit");
  // The text was set before the window existed, so it must be handed over at creation. The later
  // change to "bye" has to reach the window that is already there.
  zuv::win::GetWindowTextA(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "hello");
  edit->SetText("bye");
  zuv::win::GetWindowTextA(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "bye");

  // Earlier steps may have recorded repaints, so the list is emptied to leave only the one from
  // Invalidate. The expected rectangle is the edit's whole area at its default size, in its own
  // coordinates.
  zuv::win::ClearInvalidations(h);
  edit->Invalidate();
  EXPECT_EQ(zuv::win::GetInvalidations(h),
            (std::vector<TInvalidation>{{TRect{0, 0, 121, 21}, true}}));

  // A graphic control repaints on its parent's window at its bounds; an opaque parent keeps
  // the background.
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetBounds(5, 6, 10, 10);
  zuv::win::ClearInvalidations(form.Handle());
  label->Invalidate();
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  label->SetParent(panel);
  // Asking for the handle here also creates the panel's window, so there is one to record the
  // label's repaint.
  zuv::win::ClearInvalidations(panel->Handle());
  label->Invalidate();
  // The form's list is read only after the label has moved to the panel, and must still hold just
  // the one record from before the move.
  EXPECT_EQ(zuv::win::GetInvalidations(form.Handle()),
            (std::vector<TInvalidation>{{TRect{5, 6, 15, 16}, true}}));
  EXPECT_EQ(zuv::win::GetInvalidations(panel->Handle()),
            (std::vector<TInvalidation>{{TRect{5, 6, 15, 16}, false}}));
}

TEST(Controls, ReparentingMakesNewWindowsForTheWholeSubtree) {
  TForm a(nullptr);
  TForm b(nullptr);
  auto* panel = new TPanel(&a);
  panel->SetParent(&a);
  auto* inner = new TPanel(&a);
  inner->SetParent(panel);
  auto* edit = new TEdit(&a);
  edit->SetParent(inner);
  // This creates windows for the edit and the panels above it, so there is something to tear down
  // when the outer panel moves.
  const zuv::win::HWND old = edit->Handle();
  panel->SetParent(&b);
  EXPECT_FALSE(zuv::win::IsWindow(old));
  // The old window is gone but no new one is made yet; the next call of Handle creates it.
  EXPECT_FALSE(edit->HandleAllocated());
  const zuv::win::HWND now = edit->Handle();
  EXPECT_TRUE(zuv::win::IsWindow(now));
  // The edit's window parent is the inner panel and the next one up is the outer panel, so the
  // nesting must survive the move, now under b.
  EXPECT_EQ(zuv::win::GetParent(zuv::win::GetParent(now)), panel->Handle());
  EXPECT_EQ(zuv::win::GetParent(panel->Handle()), b.Handle());
}

TEST(Controls, FocusNeedsAVisibleEnabledChainUpToAForm) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* edit = new TEdit(&form);
  edit->SetParent(panel);
  EXPECT_FALSE(edit->CanFocus());  // the form is hidden until shown
  form.Show();
  EXPECT_TRUE(edit->CanFocus());
  edit->SetFocus();
  EXPECT_EQ(form.ActiveControl(), edit);
  EXPECT_TRUE(edit->Focused());
  // Disabling a parent is enough to bar the edit from focus, though its own Enabled is unchanged.
  // Asking only gives false, whereas SetFocus throws.
  panel->SetEnabled(false);
  EXPECT_FALSE(edit->CanFocus());
  EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
  // A control with no form above it can't take the focus, however visible and enabled it is.
  TPanel orphan(nullptr);
  EXPECT_FALSE(orphan.CanFocus());
  // Leaving the form drops the focus.
  panel->SetEnabled(true);
  edit->SetParent(nullptr);
  EXPECT_EQ(form.ActiveControl(), nullptr);
  delete edit;
}

TEST(Controls, TabOrderIsThePositionInTheParentsTabList) {
  TForm form(nullptr);
  std::vector<TEdit*> edits;
  for (int i = 0; i < 3; ++i) {
    edits.push_back(new TEdit(&form));
    edits.back()->SetParent(&form);
  }
  EXPECT_EQ(edits[2]->TabOrder(), 2);
  // Moving one edit shifts the others: the order 0, 1, 2 becomes 2, 0, 1, so the first edit is now
  // at position 1.
  edits[2]->SetTabOrder(0);
  EXPECT_EQ(edits[2]->TabOrder(), 0);
  EXPECT_EQ(edits[0]->TabOrder(), 1);
  // A position past the end is clamped to the last place, here 2, instead of being refused.
  edits[0]->SetTabOrder(99);
  EXPECT_EQ(edits[0]->TabOrder(), 2);
}

TEST(Controls, ScreenFormsInCreationOrder) {
  // Forms from elsewhere in the process may already be listed, so indices are taken relative to
  // this count.
  const int before = Screen->FormCount();
  auto a = std::make_unique<TForm>(nullptr);
  auto b = std::make_unique<TForm>(nullptr);
  ASSERT_EQ(Screen->FormCount(), before + 2);
  EXPECT_EQ(Screen->Forms(before), a.get());
  EXPECT_EQ(Screen->Forms(before + 1), b.get());
  // Showing a form must not move it within the list.
  b->Show();
  EXPECT_EQ(Screen->Forms(before + 1), b.get());
  // Destroying a form takes it off the list at once, and the later one moves down into its place.
  a.reset();
  EXPECT_EQ(Screen->FormCount(), before + 1);
  EXPECT_EQ(Screen->Forms(before), b.get());
}

// Counts calls of Resize and passes each on to the base class, so the scroll box behaves as usual
// while the test sees how often a scroll bar change is announced.
class Counting : public TScrollBox {
 public:
  explicit Counting(zuv::rtl::TComponent* O) : TScrollBox(O) {}
  int Resizes = 0;

 protected:
  void Resize() override {
    ++Resizes;
    TScrollBox::Resize();
  }
};

TEST(ScrollingControls, BarsShrinkTheClientAndSettleTogether) {
  const int vw = zuv::win::GetSystemMetrics(zuv::win::SM_CXVSCROLL);
  const int hh = zuv::win::GetSystemMetrics(zuv::win::SM_CYHSCROLL);
  Counting box(nullptr);
  box.SetBounds(0, 0, 200, 100);
  // Construction and SetBounds may already have called Resize, so only the difference from this
  // count matters.
  const int resizes = box.Resizes;
  // A range of 150 exceeds the height of 100, so the vertical bar appears and takes its width from
  // the client area. That must cause exactly one Resize.
  box.VertScrollBar()->SetRange(150);
  EXPECT_TRUE(box.VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box.HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box.ClientWidth(), 200 - vw);
  EXPECT_EQ(box.Resizes, resizes + 1);
  // A horizontal range that fits the whole width but not what the vertical bar leaves.
  box.HorzScrollBar()->SetRange(195);
  EXPECT_TRUE(box.HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box.ClientHeight(), 100 - hh);
  // And the other way: the horizontal bar makes the vertical one needed.
  Counting other(nullptr);
  other.SetBounds(0, 0, 200, 100);
  // 95 fits in the height of 100, so there is no bar yet. The range of 300 then forces a
  // horizontal bar, which leaves less than 95 and brings up the vertical one.
  other.VertScrollBar()->SetRange(95);
  EXPECT_FALSE(other.VertScrollBar()->IsScrollBarVisible());
  other.HorzScrollBar()->SetRange(300);
  EXPECT_TRUE(other.VertScrollBar()->IsScrollBarVisible());
  EXPECT_TRUE(other.HorzScrollBar()->IsScrollBarVisible());
  // Hiding the horizontal bar gives its height back, so 95 fits again, the vertical bar goes too
  // and the full width returns.
  other.HorzScrollBar()->SetVisible(false);
  EXPECT_FALSE(other.VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(other.ClientWidth(), 200);
}

TEST(ScrollingControls, PositionIsClampedAndMovesUnalignedChildren) {
  TScrollBox box(nullptr);
  box.SetBounds(0, 0, 200, 100);
  auto* child = new TPanel(&box);
  child->SetParent(&box);
  child->SetBounds(10, 10, 20, 20);
  box.VertScrollBar()->SetRange(300);
  // The furthest position is the range less the visible height. Nothing calls for a horizontal bar
  // here, so that is 300 - 100 = 200.
  const int max = 300 - box.ClientHeight();
  EXPECT_EQ(box.VertScrollBar()->MaxPosition(), max);
  box.VertScrollBar()->SetPosition(1000);
  EXPECT_EQ(box.VertScrollBar()->Position(), max);
  // Scrolling moves the child itself, so its Top turns negative, 10 - 200 = -190. Going back to
  // position 0 must restore the original 10 exactly.
  EXPECT_EQ(child->Top(), 10 - max);
  box.VertScrollBar()->SetPosition(-5);
  EXPECT_EQ(box.VertScrollBar()->Position(), 0);
  EXPECT_EQ(child->Top(), 10);
  box.VertScrollBar()->SetPosition(50);
  // Shrinking the range lowers the furthest position to 0, and the current 50 has to be pulled
  // down with it.
  box.VertScrollBar()->SetRange(0);
  EXPECT_EQ(box.VertScrollBar()->Position(), 0);
}

TEST(StringGrid, CellsFollowTheSizeAndHugeGridsAreRefused) {
  TStringGrid grid(nullptr);
  // Cells are addressed by column, then row. This one sits in a column that is removed below, so
  // reading it must raise an error, while the cell at (1, 1) survives.
  grid.SetCells(4, 4, "corner");
  grid.SetCells(1, 1, "kept");
  grid.SetColCount(2);
  EXPECT_EQ(grid.Cells(1, 1), "kept");
  EXPECT_THROW(grid.Cells(4, 4), zuv::rtl::EListError);
  // A request for no columns is raised to one, not refused.
  grid.SetColCount(0);
  EXPECT_EQ(grid.ColCount(), 1);
  // A refused size must leave the grid as it was, so the row count is still 5 afterwards.
  EXPECT_THROW(grid.SetRowCount(1 << 30), EInvalidOperation);
  EXPECT_EQ(grid.RowCount(), 5);
}

TEST(ScrollBar, KindSwapsTheSizeOutsideLoading) {
  TScrollBar bar(nullptr);
  EXPECT_EQ(bar.Height(), zuv::win::GetSystemMetrics(zuv::win::SM_CYHSCROLL));
  // The two sizes are exchanged: the former height becomes the width and the length of 121 becomes
  // the height. This is why the width is compared with the metric for a horizontal bar.
  bar.SetKind(sbVertical);
  EXPECT_EQ(bar.Width(), zuv::win::GetSystemMetrics(zuv::win::SM_CYHSCROLL));
  EXPECT_EQ(bar.Height(), 121);
  // The position is held within the bar's default maximum of 100.
  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 100);
}

TEST(Controls, CtlThreeDFollowsTheParentUntilSet) {
  TPanel parent(nullptr);
  auto* child = new TPanel(&parent);
  child->SetParent(&parent);
  parent.SetCtl3D(false);
  EXPECT_FALSE(child->Ctl3D());
  // Setting the value directly cuts the link to the parent, as the cleared ParentCtl3D shows.
  child->SetCtl3D(true);
  EXPECT_FALSE(child->ParentCtl3D());
  // The parent is false already, so it is first set to true; the second call is then a real change
  // that would reach the child if it still followed.
  parent.SetCtl3D(true);
  parent.SetCtl3D(false);
  EXPECT_TRUE(child->Ctl3D());
}

TEST(Controls, EventsAndPublishedNames) {
  TCheckBox box(nullptr);
  int clicks = 0;
  box.SetOnClick([&](zuv::rtl::TObject*) { ++clicks; });
  // Changing the state from code raises the click event too, so handlers must expect it without
  // any mouse or key input.
  box.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  // Property names are matched without regard to case, as the spellings here and below show.
  EXPECT_TRUE(zuv::rtl::IsPublishedProp(&box, "checked"));
  EXPECT_FALSE(zuv::rtl::IsPublishedProp(&box, "readonly"));
  TMemo memo(nullptr);
  int changes = 0;
  memo.SetOnChange([&](zuv::rtl::TObject*) { ++changes; });
  memo.SetText("a\r\nb");
  EXPECT_EQ(memo.Lines()->Count(), 2);
  // Only some change event is required; how many a single assignment raises is left open.
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(zuv::rtl::IsPublishedProp(&memo, "READONLY"));
  TTabSheet sheet(nullptr);
  EXPECT_TRUE(zuv::rtl::IsPublishedProp(&sheet, "tabvisible"));
  EXPECT_EQ(zuv::rtl::GetPropInfo(TEdit::StaticClass(), "popupmenu")->Kind, zuv::rtl::tkClass);
  EXPECT_EQ(zuv::rtl::GetPropInfo(TEdit::StaticClass(), "Font")->Kind, zuv::rtl::tkClass);
}

TEST(Controls, FormStreamRoundTripKeepsParentsAndProperties) {
  TForm form(nullptr);
  form.SetName("Form1");
  form.SetCaption("Main");
  auto* panel = new TPanel(&form);
  // The names matter to the stream: the copies are looked up by name, and the text form refers to
  // the parent by name.
  panel->SetName("Panel1");
  panel->SetParent(&form);
  panel->SetAlign(alTop);
  auto* edit = new TEdit(&form);
  edit->SetName("Edit1");
  edit->SetParent(panel);
  edit->SetText("x");
  edit->SetReadOnly(true);
  zuv::rtl::TMemoryStream stream;
  zuv::rtl::WriteComponent(&stream, &form);
  // Reading starts at the current position, so the stream is rewound here and again before the
  // conversion to text.
  stream.SetPosition(0);
  std::unique_ptr<zuv::rtl::TComponent> read(zuv::rtl::ReadComponent(&stream, nullptr));
  auto* copy = dynamic_cast<TForm*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Caption(), "Main");
  // Both children are found through the form although the edit sits inside the panel, so reading
  // must restore ownership and parentage separately.
  auto* panel2 = dynamic_cast<TPanel*>(copy->FindComponent("Panel1"));
  auto* edit2 = dynamic_cast<TEdit*>(copy->FindComponent("Edit1"));
  ASSERT_NE(panel2, nullptr);
  ASSERT_NE(edit2, nullptr);
  EXPECT_EQ(panel2->Parent(), copy);
  EXPECT_EQ(edit2->Parent(), panel2);
  EXPECT_EQ(panel2->Align(), alTop);
  EXPECT_EQ(edit2->Text(), "x");
  EXPECT_TRUE(edit2->ReadOnly());
  // The loading flag has to be cleared once reading is finished, because controls behave
  // differently while it is set.
  EXPECT_FALSE(edit2->ComponentState().Contains(zuv::rtl::csLoading));

  stream.SetPosition(0);
  zuv::rtl::TMemoryStream text;
  zuv::rtl::ObjectBinaryToText(&stream, &text);
  // The stream's memory isn't NUL-terminated, so the length is passed along with the pointer.
  const std::string s(static_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size()));
  EXPECT_NE(s.find("object Edit1: TEdit"), std::string::npos);
  // The parent is stored as a property that refers to the panel by name.
  EXPECT_NE(s.find("Parent = Panel1"), std::string::npos) << s;
}

}  // namespace
