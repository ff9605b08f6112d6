/*
 * Checks the control helpers of kelfunction against live forms and controls, from placement,
 * read-only state and visibility to event detaching, property text, repainting, scrolling and
 * broadcasts. The doubles are published during static initialisation, so the class and property
 * lookups find them by the time a test runs. Most tests use the OnForm fixture: Add builds a
 * control tree on its form, a helper acts on it, and the test reads the result from the controls
 * or from records of the window layer, such as invalidation logs and live handle counts. Those
 * records and the system language outlive a single call, so tests clear them, take a baseline or
 * reset them around the part they measure.
 */
#include "zuvedazaro/controls/controlhelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/gdi/screen.h"
#include "zuvedazaro/platform/win/system/metrics.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

// Test doubles of other vendors' controls, known to the helpers by class name only: each is a
// registered class with the property table it publishes.
namespace zuv::vcl {
class TSpinEdit : public TWinControl {
  ZUV_CLASS(TSpinEdit, TWinControl)

 public:
  explicit TSpinEdit(rtl::TComponent* O) : TWinControl(O) {}
  int32_t Value() const { return value_; }
  // Fires on each call, even when V equals the stored value, so a handler that stayed attached
  // during NoChangeSet would show up in the count.
  void SetValue(int32_t V) {
    value_ = V;
    if (on_change_) on_change_(this);
  }
  const TNotifyEvent& OnChange() const { return on_change_; }
  void SetOnChange(TNotifyEvent E) { on_change_ = std::move(E); }

 private:
  int32_t value_ = 0;
  TNotifyEvent on_change_;
};
class TRzEdit : public TCustomEdit {
  ZUV_CLASS(TRzEdit, TCustomEdit)

 public:
  explicit TRzEdit(rtl::TComponent* O) : TCustomEdit(O) {}
};
class TdxFlowChart : public TWinControl {
  ZUV_CLASS(TdxFlowChart, TWinControl)

 public:
  explicit TdxFlowChart(rtl::TComponent* O) : TWinControl(O) {}
};
class TForm1 : public TForm {
  ZUV_CLASS(TForm1, TForm)

 public:
  explicit TForm1(rtl::TComponent* O) : TForm(O) {}
};
// A check box whose Checked setter fails, as a platform error would.
class TFailingCheckBox : public TCheckBox {
  ZUV_CLASS(TFailingCheckBox, TCheckBox)

 public:
  explicit TFailingCheckBox(rtl::TComponent* O) : TCheckBox(O) {}
  // Throws before anything is stored, so the caller fails at the very moment its handler is
  // detached.
  void SetChecked(bool) override { throw rtl::Exception("refused"); }
};
// A float and a wide string, for the property-as-text helpers.
class TSample : public TWinControl {
  ZUV_CLASS(TSample, TWinControl)

 public:
  explicit TSample(rtl::TComponent* O) : TWinControl(O) {}
  double Ratio = 0;
  rtl::WideString Wide;
  int64_t Big = 0;
};

// The initialiser exists for its side effects, which run before main. TSpinEdit and TSample get
// property tables here, while TRzEdit and TdxFlowChart are only registered as classes.
const bool doublesPublished = [] {
  rtl::Publish<TSpinEdit>()
      .Integer("Value", &TSpinEdit::Value, &TSpinEdit::SetValue)
      .Event<TNotifyEvent>("OnChange", &TSpinEdit::OnChange, &TSpinEdit::SetOnChange);
  rtl::RegisterClass(TRzEdit::StaticClass());
  rtl::RegisterClass(TdxFlowChart::StaticClass());
  rtl::Publish<TSample>()
      .Float("Ratio", [](TSample& s) { return s.Ratio; },
             [](TSample& s, rtl::Extended v) { s.Ratio = static_cast<double>(v); })
      .WideString("Wide", [](TSample& s) { return s.Wide; },
                  [](TSample& s, const rtl::WideString& v) { s.Wide = v; })
      .Int64("Big", [](TSample& s) { return s.Big; }, [](TSample& s, int64_t v) { s.Big = v; });
  return true;
}();
}  // namespace zuv::vcl

namespace {

using namespace zuv::kelfunction;
using namespace zuv::vcl;
namespace win = zuv::win;
using zuv::rtl::TPoint;
using zuv::rtl::TRect;
using win::TInvalidation;

// Gives all four edges as "Left,Top,Right,Bottom", so that one failed comparison shows the whole
// rectangle.
std::string S(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) +
         "," + std::to_string(R.Bottom);
}
std::string S(const TPoint& P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }

// A shown, borderless form at (100, 50) of 400x300.
class OnForm : public ::testing::Test {
 protected:
  // Without a border the client area starts at the form's own corner, so client (0, 0) is screen
  // (100, 50) and expected screen positions are plain sums.
  OnForm() {
    form.SetBorderStyle(bsNone);
    form.SetBounds(100, 50, 400, 300);
    form.Show();
  }
  template <class T>
  T* Add(TWinControl* Parent, int L = 0, int Top = 0, int W = 50, int H = 20) {
    // The form owns the control whatever Parent it gets, so tests do not delete it, and a parent's
    // component count does not change when a child is added this way.
    auto* c = new T(&form);
    c->SetParent(Parent);
    c->SetBounds(L, Top, W, H);
    return c;
  }
  TForm form{nullptr};
};

// ---- Placement -------------------------------------------------------------------------

TEST_F(OnForm, PointsAndRectanglesBetweenClientAndScreen) {
  auto* panel = Add<TPanel>(&form, 10, 20, 100, 40);
  auto* other = Add<TPanel>(&form, 200, 100, 50, 50);
  // The point is the panel's lower left corner on the screen: 100 + 10 across, and 50 + 20 + 40
  // down.
  EXPECT_EQ(S(GetWinCtrlPoint(panel)), "110,110");
  // The point (5, 5) of the panel is (15, 25) on the form; less the other panel's origin (200,
  // 100) that gives (-185, -75).
  EXPECT_EQ(S(GetOppPos({5, 5}, panel, other)), "-185,-75");
  // Corners are converted as they are: a reversed rectangle stays reversed.
  EXPECT_EQ(S(ClientRectToScreen(panel, {10, 10, 0, 0})), "120,80,110,70");
  EXPECT_EQ(S(ScreenRectToClient(panel, {120, 80, 110, 70})), "10,10,0,0");
  ASSERT_TRUE(win::SetCursorPos(150, 100));
  // The panel's client origin is (110, 70) on the screen, so the cursor at (150, 100) lies at (40,
  // 30) in it.
  EXPECT_EQ(S(GetCursorOppPos(panel)), "40,30");
}

TEST_F(OnForm, SetCenterRoundsTowardZeroAndClampsUnlessAllowed) {
  auto* box = Add<TPanel>(&form, 0, 0, 47, 30);
  auto* c = Add<TPanel>(&form, 0, 0, 50, 10);
  c->SetParent(box);
  // Sizes of -1 keep the control's own 50x10. Across, (47 - 50) div 2 is -1, which the clamp
  // raises to 0; down, (30 - 10) / 2 is 10.
  SetCenter(c, box, -1, -1, false);
  EXPECT_EQ(S(c->BoundsRect()), "0,10,50,20");
  SetCenter(c, box, -1, -1, true);
  EXPECT_EQ(c->Left(), -1);  // (47 - 50) div 2
  // Sizes other than -1 resize the control before it is centred: (47 - 20) / 2 and (30 - 4) / 2
  // both give 13, so the right edge is 33 and the bottom 17.
  SetCenter(c, box, 20, 4, false);
  EXPECT_EQ(S(c->BoundsRect()), "13,13,33,17");
  // The outer size of a form with a border, against its client size.
  TForm framed(nullptr);
  framed.SetBounds(0, 0, 200, 200);
  auto* d = new TPanel(&framed);
  d->SetBounds(0, 0, 100, 100);
  // The new panel has an owner but no parent, so the area to centre in can only come from the
  // argument. Here it is the outer 200x200, hence (200 - 100) / 2 = 50.
  SetCenter2(d, &framed);
  EXPECT_EQ(S(d->BoundsRect()), "50,50,150,150");
  SetCenter(d, &framed);
  // SetCenter measures the client area instead, whose width depends on the border, so the expected
  // value is computed rather than written out.
  EXPECT_EQ(d->Left(), (framed.ClientWidth() - 100) / 2);
}

TEST_F(OnForm, SetCenterSubtractsTheScrollPositions) {
  auto* box = Add<TScrollBox>(&form, 0, 0, 200, 100);
  // The range comes first: a bar cannot scroll past its range less the client height, so position
  // 30 needs content taller than the box.
  box->VertScrollBar()->SetRange(400);
  box->VertScrollBar()->SetPosition(30);
  auto* c = Add<TPanel>(box, 0, 0, 20, 20);
  SetCenter(c, box);
  EXPECT_EQ(c->Left(), (box->ClientWidth() - 20) / 2);
  // The centre (100 - 20) / 2 is 40 in the content's terms; scrolled by 30, the control has to sit
  // at 10 in the box.
  EXPECT_EQ(c->Top(), (100 - 20) / 2 - 30);
}

TEST_F(OnForm, ZOrderParentsAndContainers) {
  auto* a = Add<TPanel>(&form);
  auto* b = Add<TGroupBox>(a);
  auto* e = Add<TEdit>(b);
  EXPECT_EQ(GetZOrder(a), 0);
  // The order is counted among the siblings under the same parent, so a lone child is 0 at
  // whatever depth, and a control with no parent gives -1.
  EXPECT_EQ(GetZOrder(e), 0);
  TEdit loose(nullptr);
  EXPECT_EQ(GetZOrder(&loose), -1);
  // The relation reaches through intermediate parents, here the group box, but a control is not
  // its own parent.
  EXPECT_TRUE(IsParentControl(a, e));
  EXPECT_FALSE(IsParentControl(e, e));
  EXPECT_FALSE(IsParentControl(e, a));
  // The width grows to the left: the right edge stays at 50 while the left one moves from 0 to -5.
  KeepRightIncWidth(e, 5);
  EXPECT_EQ(S(e->BoundsRect()), "-5,0,50,20");

  EXPECT_TRUE(isContainer(a));
  EXPECT_TRUE(isContainer(b));
  EXPECT_TRUE(isContainer(&form));
  EXPECT_FALSE(isContainer(e));
  TForm1 derived(nullptr);
  EXPECT_FALSE(isContainer(&derived));  // matched by name, not by class
}

TEST_F(OnForm, FormInPanelAndRoundWindow) {
  auto* host = Add<TPanel>(&form, 0, 0, 200, 100);
  TForm inner(nullptr);
  SetFormToPanel(&inner, host, true);
  EXPECT_EQ(inner.Parent(), host);
  EXPECT_EQ(inner.BorderStyle(), bsNone);
  EXPECT_EQ(S(inner.BoundsRect()), "0,0,200,100");
  EXPECT_TRUE(inner.Visible());
  inner.SetParent(nullptr);

  // Taken before the form gets a region, as the baseline for the count at the end of the test.
  const auto regions = win::LiveHandleCount(win::hkRegion);
  MakeRoundRectForm(&form, 20);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made to receive
  // it.
  win::HRGN copy = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(form.Handle(), copy), win::RGN_ERROR);
  TRect box;
  win::GetRgnBox(copy, box);
#ifdef _WIN32
  // The system's round-rectangle region leaves out the right and bottom edges (Windows, and
  // Wine alike).
  EXPECT_EQ(S(box), "0,0,399,299");
#else
  EXPECT_EQ(S(box), "0,0,400,300");
#endif
  EXPECT_FALSE(win::PtInRegion(copy, 0, 0));  // the corner is cut
  EXPECT_TRUE(win::PtInRegion(copy, 200, 150));
  // The copy belongs to the test and has to go before the count, or it would be taken for a region
  // left behind.
  win::DeleteObject(copy);
  MakeRoundRectForm(&form, 10);  // the first region goes with the replacement
#ifdef _WIN32
  // The system owns a window's region (and deletes the one it replaces): the library counts
  // neither.
  EXPECT_EQ(win::LiveHandleCount(win::hkRegion), regions);
#else
  // Here the region held by the window is counted. One above the baseline means that the second
  // region is held and the first was deleted.
  EXPECT_EQ(win::LiveHandleCount(win::hkRegion), regions + 1);
#endif
}

// ---- Focus, read-only, visibility --------------------------------------------------------

TEST_F(OnForm, SelectNextCtrlSkipsReadOnlyEditsAndUnfocusable) {
  auto* e0 = Add<TEdit>(&form);
  auto* e1 = Add<TEdit>(&form);
  auto* b2 = Add<TButton>(&form);
  auto* e3 = Add<TEdit>(&form);
  e1->SetReadOnly(true);
  b2->SetEnabled(false);
  // From e0 the search passes the read-only e1 and the disabled b2 and stops at e3. With true as
  // the last argument, below, a read-only edit is accepted and e1 is the first match.
  SelectNextCtrl(&form, e0->TabOrder(), false);
  EXPECT_EQ(form.ActiveControl(), e3);
  // The start is the tab order passed in, not the active control, which is e3 by now.
  SelectNextCtrl(&form, e0->TabOrder(), true);
  EXPECT_EQ(form.ActiveControl(), e1);
  // Cleared first, so that a search that wrapped round to the beginning would show up as a newly
  // active control.
  form.SetActiveControl(nullptr);
  SelectNextCtrl(&form, e3->TabOrder(), true);  // nothing follows
  EXPECT_EQ(form.ActiveControl(), nullptr);
}

TEST_F(OnForm, SetControlReadOnlyOverATree) {
  auto* panel = Add<TPanel>(&form);
  auto* edit = Add<TEdit>(panel);
  auto* memo = Add<TMemo>(panel);
  auto* check = Add<TCheckBox>(panel);
  auto* combo = Add<TComboBox>(panel);
  auto* group = Add<TGroupBox>(&form);
  auto* label = new TLabel(&form);
  label->SetParent(group);
  auto* chart = Add<TdxFlowChart>(&form);
  auto* rz = Add<TRzEdit>(&form);
  auto* grid = Add<TStringGrid>(&form);
  auto* inGrid = Add<TEdit>(grid);
  const TColor panelColor = panel->Color();
  // A colour that neither state assigns, so that any repainting of the check box would be noticed.
  check->SetColor(clRed);
  SetControlReadOnly(&form, true);
  EXPECT_TRUE(edit->ReadOnly());
  // Edits stay enabled and become read-only with a grey background, so their text can still be
  // selected; check boxes, combo boxes and group boxes are disabled instead.
  EXPECT_TRUE(edit->Enabled());
  EXPECT_EQ(edit->Color(), clBtnFace);
  EXPECT_TRUE(memo->ReadOnly());
  EXPECT_TRUE(rz->ReadOnly());
  EXPECT_FALSE(check->Enabled());
  EXPECT_EQ(check->Color(), clRed);  // check boxes keep their colour
  EXPECT_FALSE(combo->Enabled());
  EXPECT_EQ(combo->Color(), clBtnFace);
  EXPECT_FALSE(group->Enabled());
  // The label keeps its own Enabled flag although the group box around it is disabled.
  EXPECT_TRUE(label->Enabled());
  EXPECT_TRUE(chart->Enabled());
  EXPECT_TRUE(panel->Enabled());
  EXPECT_EQ(panel->Color(), panelColor);
  EXPECT_TRUE(form.Enabled());
  // The grid itself is disabled, but the walk does not go down into it.
  EXPECT_FALSE(grid->Enabled());
  EXPECT_FALSE(inGrid->ReadOnly());  // a grid's children are left alone
  SetControlReadOnly(&form, false);
  EXPECT_FALSE(edit->ReadOnly());
  EXPECT_EQ(edit->Color(), clWindow);
  EXPECT_TRUE(combo->Enabled());
  EXPECT_EQ(combo->Color(), clWindow);
  // A null root must be accepted; getting past this call is the whole check.
  SetControlReadOnly(nullptr, true);
}

TEST_F(OnForm, SetCtrlVisibleUsesTabVisibleForSheets) {
  auto* pages = Add<TPageControl>(&form);
  auto* sheet = Add<TTabSheet>(pages);
  auto* edit = Add<TEdit>(sheet);
  // Started at the form, this call leaves the form itself shown and hides what lies below it. A
  // tab sheet is hidden through TabVisible, and its Visible stays true.
  SetCtrlVisible(&form, false, true, false);
  EXPECT_TRUE(form.Visible());
  EXPECT_FALSE(pages->Visible());
  EXPECT_TRUE(sheet->Visible());
  EXPECT_FALSE(sheet->TabVisible());
  EXPECT_FALSE(edit->Visible());
  // This call includes its root, so the page control is shown again along with the sheet's tab and
  // the edit inside.
  SetCtrlVisible(pages, true, false, true);
  EXPECT_TRUE(pages->Visible());
  EXPECT_TRUE(sheet->TabVisible());
  EXPECT_TRUE(edit->Visible());
}

TEST_F(OnForm, DisablePopUpSharesOneEmptyOwnedMenu) {
  auto* panel = Add<TPanel>(&form);
  auto* a = Add<TEdit>(panel);
  auto* b = Add<TEdit>(panel);
  // The edits are owned by the form, so whatever the panel gains after this count is the menu,
  // found at index "owned".
  const int owned = panel->ComponentCount();
  // The children share one menu owned by the panel, while the panel gets none. The later call on
  // "a" covers that control itself and gives it a menu of its own.
  DisablePopUp(panel, true, false);
  ASSERT_EQ(panel->ComponentCount(), owned + 1);
  auto* menu = dynamic_cast<TPopupMenu*>(panel->Components(owned));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Items()->Count(), 0);
  EXPECT_EQ(a->PopupMenu(), menu);
  EXPECT_EQ(b->PopupMenu(), menu);
  EXPECT_EQ(panel->PopupMenu(), nullptr);
  DisablePopUp(a, false, true);
  EXPECT_NE(a->PopupMenu(), menu);
  EXPECT_EQ(a->PopupMenu()->Owner(), a);
  delete menu;  // the references to a destroyed menu are cleared
  EXPECT_EQ(b->PopupMenu(), nullptr);
}

// ---- Values and properties --------------------------------------------------------------

TEST_F(OnForm, NoEventCheckAndNoChangeSetKeepTheirHandlersQuiet) {
  int clicks = 0, changes = 0;
  auto* check = Add<TCheckBox>(&form);
  check->SetOnClick([&](zuv::rtl::TObject*) { ++clicks; });
  NoEventCheck(check, true);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(clicks, 0);
  // Unchecking with the handler back in place must count exactly one click, which also shows that
  // NoEventCheck did not drop it.
  check->SetChecked(false);
  EXPECT_EQ(clicks, 1);  // the handler is back

  auto* memo = Add<TMemo>(&form);
  auto* edit = Add<TEdit>(&form);
  auto* spin = Add<TSpinEdit>(&form);
  auto* radio = Add<TRadioButton>(&form);
  // One counter serves all four controls, so a single leaked event from any of them makes the
  // total nonzero.
  auto count = [&](zuv::rtl::TObject*) { ++changes; };
  memo->SetOnChange(count);
  edit->SetOnChange(count);
  spin->SetOnChange(count);
  // A radio button reports a change of state through OnClick, so that is the handler NoChangeSet
  // has to detach here.
  radio->SetOnClick(count);
  NoChangeSet(memo, zuv::rtl::Variant("a\r\nb"));
  NoChangeSet(edit, zuv::rtl::Variant("text"));
  NoChangeSet(spin, zuv::rtl::Variant(42));
  NoChangeSet(radio, zuv::rtl::Variant(true));
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(edit->Text(), "text");
  EXPECT_EQ(spin->Value(), 42);
  EXPECT_TRUE(radio->Checked());
  EXPECT_EQ(changes, 0);
  edit->SetText("again");
  EXPECT_EQ(changes, 1);
}

// A failure while the value is set must not lose the detached handler.
TEST_F(OnForm, DetachedHandlersComeBackWhenSettingRaises) {
  int clicks = 0, changes = 0;
  auto* failing = Add<TFailingCheckBox>(&form);
  failing->SetOnClick([&](zuv::rtl::TObject*) { ++clicks; });
  EXPECT_THROW(NoEventCheck(failing, true), zuv::rtl::Exception);
  // Asserted rather than expected, because a lost handler makes the click count below meaningless.
  ASSERT_TRUE(failing->OnClick());
  failing->Click();
  EXPECT_EQ(clicks, 1);

  auto* spin = Add<TSpinEdit>(&form);
  spin->SetOnChange([&](zuv::rtl::TObject*) { ++changes; });
  // The text cannot become the integer that Value takes, so setting it raises while OnChange is
  // detached. The kind of error is left open.
  EXPECT_ANY_THROW(NoChangeSet(spin, zuv::rtl::Variant("not a number")));
  ASSERT_TRUE(spin->OnChange());
  spin->SetValue(1);
  EXPECT_EQ(changes, 1);
}

TEST_F(OnForm, PublishedPropertiesAsText) {
  auto* edit = Add<TEdit>(&form, 7, 0, 50, 20);
  auto* sample = Add<TSample>(&form);
  sample->Ratio = 2.5;
  sample->Wide = u"wide";
  sample->Big = 5;
  struct Row {
    zuv::rtl::TObject* Obj;
    const char* Name;
    const char* Text;
  };
  // Names match in any letter case. An empty result is ambiguous: it comes from an empty text, an
  // unsupported property type or a missing name, and PropertyExists is what tells the last one
  // apart.
  for (const Row& r : std::vector<Row>{{edit, "left", "7"},
                                       {edit, "TEXT", ""},
                                       {sample, "Ratio", "2.5"},
                                       {sample, "wide", "wide"},
                                       {edit, "ReadOnly", ""},  // enumerations give ""
                                       {sample, "Big", ""},     // so do 64-bit integers
                                       {edit, "Font", ""},
                                       {edit, "missing", ""}}) {
    EXPECT_EQ(GetStringProp(r.Obj, r.Name), r.Text) << r.Name;
  }
  EXPECT_TRUE(PropertyExists(edit, "readonly"));
  EXPECT_FALSE(PropertyExists(edit, "value"));
  SetPropValueString(edit, "Left", "12");
  EXPECT_EQ(edit->Left(), 12);
  // Text that is no number stores 0 rather than keeping the old value: Left goes from 12 to 0, and
  // Ratio below from 2.5 to 0.
  SetPropValueString(edit, "Left", "twelve");
  EXPECT_EQ(edit->Left(), 0);
  SetPropValueString(sample, "ratio", "x");
  EXPECT_EQ(sample->Ratio, 0.0);
  SetPropValueString(sample, "ratio", "1.25");
  EXPECT_EQ(sample->Ratio, 1.25);
  SetPropValueString(edit, "Text", "abc");
  EXPECT_EQ(edit->Text(), "abc");
  // Enumerations cannot be written as text either; the call is ignored and the edit stays
  // writable.
  SetPropValueString(edit, "ReadOnly", "True");
  EXPECT_FALSE(edit->ReadOnly());
}

int g_hooked = 0;
// Stands in for a method: the Data half of a TMethod arrives as the first argument, where a method
// would get its object. It is dereferenced, so the hook must not fire with a null Data.
void Hooked(void* Data, zuv::rtl::TObject*) { g_hooked += *static_cast<int*>(Data); }

TEST_F(OnForm, HookMethodSwapsAndHandsBackTheOldMethod) {
  auto* button = Add<TButton>(&form);
  int original = 0;
  button->SetOnClick([&](zuv::rtl::TObject*) { ++original; });
  int step = 10;
  TMethod old;
  // The previous handler is handed back in "old" and no longer runs: the click adds step, 10, to
  // g_hooked and leaves original at 0.
  HookMethod(button, "onclick", reinterpret_cast<void*>(&Hooked), old, &step);
  button->Click();
  EXPECT_EQ(g_hooked, 10);
  EXPECT_EQ(original, 0);
  TMethod second;
  // This hook carries a null Data, which Hooked would dereference, so the button must not be
  // clicked before RestoreMethod. What comes back in "second" is the first hook, with step as its
  // Data.
  HookMethod(button, "OnClick", reinterpret_cast<void*>(&Hooked), second, nullptr);
  EXPECT_EQ(second.Code, reinterpret_cast<void*>(&Hooked));
  EXPECT_EQ(second.Data, &step);
  // Restoring "old" goes straight back to the first handler, past both hooks.
  RestoreMethod(button, "OnClick", old);
  button->Click();
  EXPECT_EQ(original, 1);
  TMethod untouched;
  // A marker value: Caption is no event, so HookMethod must leave both this record and the
  // property as they were.
  untouched.Data = &step;
  HookMethod(button, "Caption", reinterpret_cast<void*>(&Hooked), untouched, nullptr);
  EXPECT_EQ(untouched.Data, &step);
  EXPECT_EQ(button->Caption(), "");
}

TEST_F(OnForm, PropNameDropsTheClassPrefix) {
  struct Row {
    TControl* Control;
    const char* Name;
    const char* Expected;
  };
  // The prefix depends on the class: "edt" comes off an edit's name, "mm" off a memo's, "spin" and
  // "rzed" off those of the two doubles. A panel has none here and gives "", as does "ed", which
  // is shorter than the edit prefix.
  std::vector<Row> rows = {{Add<TEdit>(&form), "edtName", "Name"},
                           {Add<TMemo>(&form), "mmNotes", "Notes"},
                           {Add<TSpinEdit>(&form), "spinAge", "Age"},
                           {Add<TRzEdit>(&form), "rzedCity", "City"},
                           {Add<TPanel>(&form), "pnlMain", ""},
                           {Add<TEdit>(&form), "ed", ""}};
  for (const Row& r : rows) {
    r.Control->SetName(r.Name);
    EXPECT_EQ(GetPropNameFromComp(r.Control), r.Expected) << r.Name;
  }
}

TEST_F(OnForm, NotifyIDEModifiedReachesTheFormsDesigner) {
  auto* edit = Add<TEdit>(Add<TPanel>(&form));
  NotifyIDEModified(edit);  // no designer: nothing happens
  TRecordingDesigner designer;
  form.SetDesigner(&designer);
  // The edit sits in a panel, so the form and its designer are found through more than one parent.
  // With the direct call on the form that makes two notifications.
  NotifyIDEModified(edit);
  NotifyIDEModified(&form);
  EXPECT_EQ(designer.ModifiedCount(), 2);
  TEdit loose(nullptr);
  // A control that is on no form has no designer to tell, so the count stays at 2.
  NotifyIDEModified(&loose);
  EXPECT_EQ(designer.ModifiedCount(), 2);
  // The designer is a local and goes before the fixture's form does, so the form must not keep a
  // pointer to it.
  form.SetDesigner(nullptr);
}

TEST_F(OnForm, SetCurrentCharsetByTheSystemLanguage) {
  auto* edit = Add<TEdit>(&form);
  struct Row {
    uint16_t Lang;
    const char* Font;
    int Charset;
  };
  for (const Row& r : std::vector<Row>{
           {1041, "Tahoma", 128}, {1042, "Tahoma", 129}, {2052, "Keep", 1}, {1033, "Tahoma", 1}}) {
    win::SetSystemDefaultLangID(r.Lang);
    form.Font()->SetName("Keep");
    edit->Font()->SetName("Keep");
    // Charset 0 is none of the expected values, so each row proves that the helper wrote the
    // charset rather than found it there. Resetting the font names likewise undoes the previous
    // row.
    edit->Font()->SetCharset(0);
    SetCurrentCharset(&form);
    EXPECT_EQ(form.Font()->Name(), r.Font) << r.Lang;
    EXPECT_EQ(edit->Font()->Name(), r.Font) << r.Lang;
    EXPECT_EQ(edit->Font()->Charset(), r.Charset) << r.Lang;
  }
  edit->Font()->SetCharset(0);
  SetCurrentCharset(edit);  // only forms and frames
  EXPECT_EQ(edit->Font()->Charset(), 0);
  // The language is set for the whole process, so the last row's value must not stay for the tests
  // that follow.
  win::SetSystemDefaultLangID(0);
}

// ---- Repainting ------------------------------------------------------------------------

using Log = std::vector<TInvalidation>;

TEST_F(OnForm, RepaintsOfWindowedAndGraphicControls) {
  auto* edit = Add<TEdit>(&form);
  auto* panel = Add<TPanel>(&form, 0, 0, 200, 100);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetBounds(10, 20, 30, 10);
  // Emptied so that the logs compared below hold just the helpers' own calls and nothing from
  // setting the controls up.
  win::ClearInvalidations(edit->Handle());
  win::ClearInvalidations(panel->Handle());
  win::ClearInvalidations(form.Handle());
  InvalidateControl(edit, TRect{1, 2, 3, 4});
  InvalidateControl(panel, TRect{1, 2, 3, 4});  // opaque: no erase
  // A label has no window, so its parent's is invalidated with the label's origin (10, 20) added:
  // {1, 2, 3, 4} becomes {11, 22, 13, 24}.
  InvalidateControl(label, TRect{1, 2, 3, 4});  // on the form, shifted
  EXPECT_EQ(win::GetInvalidations(edit->Handle()), (Log{{{1, 2, 3, 4}, true}}));
  EXPECT_EQ(win::GetInvalidations(panel->Handle()), (Log{{{1, 2, 3, 4}, false}}));
  EXPECT_EQ(win::GetInvalidations(form.Handle()), (Log{{{11, 22, 13, 24}, true}}));

  label->SetParent(panel);
  win::ClearInvalidations(panel->Handle());
  // High is the last index, so 1 repaints the first two rectangles and leaves the third. On the
  // opaque panel the label's area is logged without erasing, whereas on the form it was erased.
  InvalidateControl(label, {TRect{0, 0, 1, 1}, TRect{2, 2, 3, 3}, TRect{4, 4, 5, 5}}, 1);
  // An index past the end is cut to the array, which adds one entry to the log and not six.
  InvalidateControl(label, {TRect{0, 0, 1, 1}}, 5);  // High beyond the array
  EXPECT_EQ(win::GetInvalidations(panel->Handle()),
            (Log{{{10, 20, 11, 21}, false}, {{12, 22, 13, 23}, false}, {{10, 20, 11, 21}, false}}));
  TLabel orphan(nullptr);
  InvalidateControl(&orphan, TRect{0, 0, 1, 1});  // ignored
}

TEST_F(OnForm, BandRepaints) {
  auto* panel = Add<TPanel>(&form, 0, 0, 200, 100);
  const win::HWND h = panel->Handle();
  win::ClearInvalidations(h);
  // Reversed input is normalised; the empty left band is skipped; bands always erase.
  InvalidateControl2(panel, TRect{100, 100, 0, 0}, TRect{0, 10, 90, 80});
  // The outer rectangle becomes {0, 0, 100, 100}. The top and bottom bands take its full width,
  // and the right one only the height between them, 10 to 80.
  EXPECT_EQ(win::GetInvalidations(h), (Log{{{0, 0, 100, 10}, true},
                                           {{0, 80, 100, 100}, true},
                                           {{90, 10, 100, 80}, true}}));
  win::ClearInvalidations(h);
  // Rectangles that do not touch are both repainted whole, without erasing.
  InvalidateControl3(panel, TRect{0, 0, 10, 10}, TRect{20, 20, 30, 30});
  EXPECT_EQ(win::GetInvalidations(h),
            (Log{{{0, 0, 10, 10}, false}, {{20, 20, 30, 30}, false}}));
  win::ClearInvalidations(h);
  InvalidateControl3(panel, TRect{0, 0, 10, 10}, TRect{0, 0, 10, 10});
  EXPECT_TRUE(win::GetInvalidations(h).empty());
  // When they overlap, only what they do not share is repainted, and erased: the common part runs
  // from 5 to 10, which leaves 0 to 5 of the first and 10 to 15 of the second.
  InvalidateControl3(panel, TRect{0, 0, 10, 10}, TRect{0, 5, 10, 15});
  EXPECT_EQ(win::GetInvalidations(h),
            (Log{{{0, 0, 10, 5}, true}, {{0, 10, 10, 15}, true}}));
  win::ClearInvalidations(h);
  // The left and right bands run the full height and the other two fit between them, from 2 to 8,
  // so no corner is repainted twice.
  InvalidateFrame(panel, TRect{10, 10, 0, 0}, 2);
  EXPECT_EQ(win::GetInvalidations(h), (Log{{{2, 0, 8, 2}, false},
                                           {{0, 0, 2, 10}, false},
                                           {{8, 0, 10, 10}, false},
                                           {{2, 8, 8, 10}, false}}));
  win::ClearInvalidations(h);
  // The top band runs from Left + 3 to Right - 3, which is 3 to 1 in a rectangle only 4 wide.
  InvalidateFrame(panel, TRect{0, 0, 4, 4}, 3);  // inverted bands are recorded as given
  EXPECT_EQ(win::GetInvalidations(h)[0], (TInvalidation{{3, 0, 1, 3}, false}));
}

// ---- Scrolling -------------------------------------------------------------------------

TEST_F(OnForm, ScrollingSteps) {
  auto* box = Add<TScrollBox>(&form, 0, 0, 200, 100);
  EXPECT_FALSE(ScrollAtMax(box, sbVertical));
  // Content exactly as tall as the view leaves nothing to scroll, so the largest position is 0.
  box->VertScrollBar()->SetRange(box->ClientHeight());
  EXPECT_EQ(MaxPosition(box, sbVertical), 0);
  EXPECT_FALSE(ScrollAtMax(box, sbVertical));  // position 0 is never "at max"
  box->VertScrollBar()->SetRange(250);
  ScrollDown(box, 100);
  EXPECT_EQ(box->VertScrollBar()->Position(), 100);
  // The step is limited to the range less the client height; with a client height of 100, 250 -
  // 100 = 150 is as far as it goes.
  ScrollDown(box, 1000);
  EXPECT_EQ(box->VertScrollBar()->Position(), 250 - box->ClientHeight());
  EXPECT_TRUE(ScrollAtMax(box, sbVertical));
  ScrollUp(box, 20);
  EXPECT_FALSE(ScrollAtMax(box, sbVertical));
  box->HorzScrollBar()->SetRange(500);
  ScrollRight(box, 30);
  ScrollLeft(box, 10);
  EXPECT_EQ(box->HorzScrollBar()->Position(), 20);
  EXPECT_EQ(MaxPosition(box, sbHorizontal), 500 - box->ClientWidth());
}

// ---- Window handles --------------------------------------------------------------------

TEST_F(OnForm, WindowTextClassAndDescendants) {
  auto* panel = Add<TPanel>(&form);
  auto* edit = Add<TEdit>(panel);
  auto* other = Add<TButton>(&form);
  edit->SetText(std::string(2000, 'x'));
  // GetText returns at most 1023 characters; a longer text is cut without an error.
  EXPECT_EQ(GetText(edit->Handle()).size(), 1023u);
  EXPECT_EQ(GetClassNameEx(edit->Handle()), "TEdit");
  EXPECT_EQ(GetClassNameEx(0), "");
  // The edit is a grandchild of the form, so ancestors at a distance count, while siblings and the
  // window itself do not.
  EXPECT_TRUE(IsParentWnd(form.Handle(), edit->Handle()));
  EXPECT_TRUE(IsParentWnd(form.Handle(), other->Handle()));
  EXPECT_FALSE(IsParentWnd(panel->Handle(), other->Handle()));
  EXPECT_FALSE(IsParentWnd(edit->Handle(), edit->Handle()));
}

TEST_F(OnForm, SetForegroundWindowExAttachesOnlyWhileSwitching) {
  // A foreground window of another thread.
  TForm front(nullptr);
  // Another form takes the foreground first, so that finding "form" there afterwards is the
  // helper's doing.
  ASSERT_TRUE(win::SetForegroundWindow(front.Handle()));
  SetForegroundWindowEx(form.Handle());
  EXPECT_EQ(win::GetForegroundWindow(), form.Handle());
  EXPECT_FALSE(win::IsThreadInputAttached(win::GetCurrentThreadId(), win::GetCurrentThreadId()));
}

// A form that counts WM_USER and, on the first one, destroys the forms it was told to.
class Listening : public TForm {
 public:
  explicit Listening(std::vector<int>* Order, int Id) : TForm(nullptr), order_(Order), id_(Id) {}
  // The list belongs to the test. Clearing it destroys its forms inside the handler, while the
  // broadcast is still under way.
  std::vector<std::unique_ptr<Listening>>* Victims = nullptr;

 protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == win::WM_USER) {
      order_->push_back(id_);
      if (Victims != nullptr) Victims->clear();
      // WM_USER stops here; other messages go on to TForm, which the form needs to work as a
      // window.
      return;
    }
    TForm::WndProc(M);
  }

 private:
  std::vector<int>* order_;
  int id_;
};

TEST(Broadcast, LastFormFirstAndPostedOnesWaitForTheLoop) {
  std::vector<int> order;
  std::vector<std::unique_ptr<Listening>> forms;
  // Forms are numbered in the order they are created, so 2, 1, 0 means the broadcast starts with
  // the newest.
  for (int i = 0; i < 3; ++i) forms.push_back(std::make_unique<Listening>(&order, i));
  BroadcastScreenMessage(win::WM_USER, 0, 0, false);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
  order.clear();
  // With true the messages are posted, so no handler runs until ProcessMessages takes them from
  // the queue, in the order they were put there.
  BroadcastScreenMessage(win::WM_USER, 0, 0, true);
  EXPECT_TRUE(order.empty());
  Application->ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

// A handler that frees other forms must not make the broadcast touch them.
TEST(Broadcast, SkipsFormsThatAHandlerDestroyed) {
  std::vector<int> order;
  std::vector<std::unique_ptr<Listening>> victims;
  victims.push_back(std::make_unique<Listening>(&order, 0));
  victims.push_back(std::make_unique<Listening>(&order, 1));
  // Created after its victims, so the broadcast reaches it first. In the other order they would
  // record their own numbers before being destroyed.
  Listening killer(&order, 9);
  killer.Victims = &victims;
  // Sent rather than posted, so the victims are gone before the broadcast moves on to where they
  // stood.
  BroadcastScreenMessage(win::WM_USER, 0, 0, false);
  EXPECT_EQ(order, (std::vector<int>{9}));
}

}  // namespace
