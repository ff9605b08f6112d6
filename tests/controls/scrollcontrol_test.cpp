/*
 * Drives a TkelScrollControl through creation, resizing, kind changes, loading and streaming, and
 * checks that a disabled empty bar takes the edge of the chosen kind while the real bar there is
 * hidden. The two trade places as the real bar's range changes, so the user area measures the same
 * before and after. The fixture sets the bar metrics first, because the expected sizes are the
 * control's bounds less 15 or 13. The last test writes a form to a stream, reads it back and
 * compares the two.
 */
#include "zuvedazaro/kelScrollControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/objtext.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace {

using namespace zuv::kelScrollControl;
using namespace zuv::vcl;

constexpr int kW = 200, kH = 100;

// The scroll-bar metrics are settable; these tests use sizes other than the defaults so that a
// hard-wired 17 would show.
class ScrollControl : public ::testing::Test {
 protected:
  // The first number is the width of a vertical bar, the second the height of a horizontal one.
  // The setting lives outside the fixture, so TearDown withdraws it before another test runs.
  void SetUp() override { zuv::win::SetScrollBarSize(zuv::win::TScrollBarSize{15, 13}); }
  void TearDown() override { zuv::win::SetScrollBarSize(std::nullopt); }
};

TEST_F(ScrollControl, NewControlHasAnAttachedHorizontalEmptyBar) {
  TkelScrollControl c(nullptr);
  EXPECT_EQ(c.Kind(), sbHorizontal);
  EXPECT_TRUE(c.UseEmptyBar());
  EXPECT_EQ(c.Color(), 0x00FFFFFF);
  EXPECT_TRUE(c.EmptyBarShowing());
  EXPECT_FALSE(c.EmptyBar()->Enabled());
  EXPECT_FALSE(c.EmptyBar()->Ctl3D());
  EXPECT_FALSE(c.EmptyBar()->ParentCtl3D());
  EXPECT_EQ(c.EmptyBar()->Align(), alBottom);
  EXPECT_EQ(c.EmptyBar()->Height(), 13);
  EXPECT_EQ(c.ComponentCount(), 0);  // held, not owned as a component: never streamed
  c.SetBounds(0, 0, kW, kH);
  EXPECT_EQ(c.GetUserHeight(), kH - 13);
  EXPECT_EQ(c.GetUserWidth(), kW);
  EXPECT_EQ(c.EmptyBar()->Top(), kH - 13);
}

TEST_F(ScrollControl, UserAreaStaysWhenTheRealBarAppears) {
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    TkelScrollControl c(nullptr);
    c.SetBounds(0, 0, kW, kH);
    c.SetKind(kind);
    // Taken while the range is still 0, so it is the empty bar that narrows the area: to 200 - 15
    // = 185 for sbVertical, or to 100 - 13 = 87 for sbHorizontal.
    const auto before = c.GetClientRectEx();
    TControlScrollBar* real = kind == sbVertical ? c.VertScrollBar() : c.HorzScrollBar();
    real->SetRange(1000);
    ASSERT_TRUE(real->IsScrollBarVisible());
    EXPECT_FALSE(c.EmptyBarShowing());
    const auto after = c.GetClientRectEx();
    EXPECT_EQ(after.Right, before.Right) << kind;
    EXPECT_EQ(after.Bottom, before.Bottom) << kind;
    EXPECT_EQ(kind == sbVertical ? after.Right : after.Bottom,
              kind == sbVertical ? kW - 15 : kH - 13);
    real->SetRange(0);
    EXPECT_TRUE(c.EmptyBarShowing());
    EXPECT_EQ(c.GetClientRectEx().Right, before.Right);
    EXPECT_EQ(c.GetClientRectEx().Bottom, before.Bottom);
  }
}

TEST_F(ScrollControl, WithoutTheEmptyBarTheUserAreaIsTheClientArea) {
  TkelScrollControl c(nullptr);
  c.SetBounds(0, 0, kW, kH);
  c.SetUseEmptyBar(false);
  EXPECT_FALSE(c.EmptyBarShowing());
  EXPECT_EQ(c.GetUserWidth(), c.ClientWidth());
  EXPECT_EQ(c.GetUserHeight(), c.ClientHeight());
  c.SetUseEmptyBar(true);
  EXPECT_TRUE(c.EmptyBarShowing());
}

// Switching the kind while the real bar of the new kind shows must detach the empty bar at
// once; otherwise the user width loses a second bar width until the next resize.
TEST_F(ScrollControl, KindChangeAdjustsTheEmptyBarAtOnce) {
  TkelScrollControl c(nullptr);
  c.SetBounds(0, 0, kW, kH);
  // The range exceeds the height of 100, so the vertical bar shows, yet the empty bar follows only
  // the bar of the current kind and stays.
  c.VertScrollBar()->SetRange(1000);
  ASSERT_TRUE(c.EmptyBarShowing());  // horizontal kind, horizontal bar hidden
  c.SetKind(sbVertical);
  EXPECT_EQ(c.EmptyBar()->Align(), alRight);
  EXPECT_EQ(c.EmptyBar()->Width(), 15);
  EXPECT_FALSE(c.EmptyBarShowing());
  // The real bar takes 15 once, giving 185; an empty bar still attached would bring it down to
  // 170.
  EXPECT_EQ(c.GetUserWidth(), kW - 15);
  c.SetKind(sbHorizontal);
  EXPECT_TRUE(c.EmptyBarShowing());
  EXPECT_EQ(c.EmptyBar()->Height(), 13);
  EXPECT_EQ(c.GetUserHeight(), kH - 13);
}

TEST_F(ScrollControl, WhileLoadingUseEmptyBarWaitsForTheNextResize) {
  TkelScrollControl c(nullptr);
  c.SetBounds(0, 0, kW, kH);
  c.BeginLoading();
  c.SetUseEmptyBar(false);
  EXPECT_FALSE(c.UseEmptyBar());
  EXPECT_TRUE(c.EmptyBarShowing());
  // The new width makes this a real resize. It comes before Loaded, so the resize alone brings the
  // layout in line with the stored property.
  c.SetBounds(0, 0, kW + 10, kH);
  EXPECT_FALSE(c.EmptyBarShowing());
  c.Loaded();
}

class Host : public TForm {
  ZUV_CLASS(Host, TForm)

 public:
  explicit Host(zuv::rtl::TComponent* O) : TForm(O) {}
};

TEST_F(ScrollControl, FormStreamRoundTripsThroughBinaryAndText) {
  Host form(nullptr);
  // The reader creates the form from the class name in the stream, so Host must be registered
  // before ReadComponent runs.
  zuv::rtl::RegisterClass(Host::StaticClass());
  form.SetName("Host1");
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 400, 300);
  // The form owns both controls and frees them, so these raw pointers are never deleted here.
  auto* c = new TkelScrollControl(&form);
  c->SetName("Scroll1");
  c->SetParent(&form);
  c->SetBounds(10, 10, kW, kH);
  c->SetKind(sbVertical);
  c->VertScrollBar()->SetRange(500);
  auto* off = new TkelScrollControl(&form);
  off->SetName("Scroll2");
  off->SetParent(&form);
  off->SetUseEmptyBar(false);

  zuv::rtl::TMemoryStream binary;
  zuv::rtl::WriteComponent(&binary, &form);
  binary.SetPosition(0);
  zuv::rtl::TMemoryStream text;
  zuv::rtl::ObjectBinaryToText(&binary, &text);
  const std::string s(static_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size()));
  EXPECT_NE(s.find("object Scroll1: TkelScrollControl"), std::string::npos) << s;
  EXPECT_NE(s.find("Kind = sbVertical"), std::string::npos);
  EXPECT_NE(s.find("UseEmptyBar = False"), std::string::npos);
  EXPECT_EQ(s.find("TScrollBar"), std::string::npos);  // the empty bar is not streamed

  // The text conversion has moved the position, and the reader starts from the current one, so the
  // stream is rewound again.
  binary.SetPosition(0);
  std::unique_ptr<zuv::rtl::TComponent> read(zuv::rtl::ReadComponent(&binary, nullptr));
  auto* copy = dynamic_cast<Host*>(read.get());
  ASSERT_NE(copy, nullptr);
  auto* c2 = dynamic_cast<TkelScrollControl*>(copy->FindComponent("Scroll1"));
  auto* off2 = dynamic_cast<TkelScrollControl*>(copy->FindComponent("Scroll2"));
  ASSERT_NE(c2, nullptr);
  ASSERT_NE(off2, nullptr);
  EXPECT_EQ(c2->Parent(), copy);
  EXPECT_EQ(c2->Kind(), sbVertical);
  EXPECT_TRUE(c2->UseEmptyBar());
  EXPECT_EQ(c2->VertScrollBar()->Range(), 500);
  EXPECT_FALSE(c2->EmptyBarShowing());  // the real bar shows after loading
  EXPECT_EQ(c2->GetUserWidth(), c->GetUserWidth());
  EXPECT_EQ(c2->EmptyBar()->Align(), alRight);
  EXPECT_FALSE(off2->UseEmptyBar());
  EXPECT_FALSE(off2->EmptyBarShowing());
}

}  // namespace
