// GDIPDrawer: the drawer's lazily made objects, its handle, the pools and their conditions.
#include "zuvedazaro/GDIPDrawer.h"

#include <gtest/gtest.h>

#include "support/hostsystem.h"
#include "platform/gdiplus/system_codecs.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::GDIPDrawer {
namespace {

struct Drawer : ::testing::Test {
  vcl::TBitmap bitmap;
  Drawer() {
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetWidth(20);
    bitmap.SetHeight(10);
  }
};

TEST_F(Drawer, ObjectsAreMadeOnceAndGraphicsDrawOnTheCanvas) {
  TGDIPDrawer d(bitmap.Canvas());
  EXPECT_EQ(d.Graphics(), nullptr);
  EXPECT_EQ(d.GetGPPen(), d.GetGPPen());
  EXPECT_EQ(d.GetGPPen()->GetColor(), 0xFF000000u);
  EXPECT_EQ(d.GetGPPen()->GetWidth(), 1.0f);
  EXPECT_EQ(d.GetGPBrush(), d.GetGPBrush());
  EXPECT_EQ(d.GetGPFormat()->GetFormatFlags(), 0);
  EXPECT_EQ(d.GetFamPool(), d.GetFamPool());
  EXPECT_EQ(d.GetFontPool(), d.GetFontPool());
  d.InitGraphic();
  ASSERT_NE(d.Graphics(), nullptr);
  const win::HDC dc = d.GetDC();
  EXPECT_EQ(dc, bitmap.Canvas()->Handle());
  gdiplus::TGPPen red(0xFFFF0000, 1.0f);
  ASSERT_EQ(d.Graphics()->DrawLine(&red, gdiplus::MakePoint(0, 4.5f), gdiplus::MakePoint(20, 4.5f)),
            gdiplus::Ok);
  // Wine's GdipDrawLine puts a line at y = 4.5 on row 5 (a Wine fault); Windows and the Linux
  // stand-in on row 4, the one it crosses.
  EXPECT_EQ(bitmap.Canvas()->Pixels(10, zuv::test::UnderWine() ? 5 : 4), 0x0000FFu);
}

TEST_F(Drawer, FontsArePooledByNameSizeAndStyle) {
  TGDIPDrawer d(bitmap.Canvas());
  TFontPool* fonts = d.GetFontPool();
  gdiplus::TGPFont* a = fonts->Font(u"DejaVu Sans", 12, 0);
  EXPECT_EQ(fonts->Font(u"DejaVu Sans", 12, 0), a);
  EXPECT_EQ(fonts->Font(u"dejavu SANS", 12, 0), a);
  gdiplus::TGPFont* bold = fonts->Font(u"DejaVu Sans", 12, 1);
  EXPECT_NE(bold, a);
  EXPECT_EQ(d.GetFamPool()->Count(), 1u);  // the family is shared
  EXPECT_EQ(a->PixelSize(), 12.0f);
  // Non-ASCII letters are not folded: different keys.
  EXPECT_NE(d.GetFamPool()->Family(u"\u00C9cole"), d.GetFamPool()->Family(u"\u00E9cole"));
  EXPECT_EQ(d.GetFamPool()->Family(u"Unknown Face 99"), d.GetFamPool()->Family(u"unknown face 99"));
}

TEST_F(Drawer, ConditionsOfAnotherKindNeverMatch) {
  TStrCondition s(u"Arial");
  TFontCondition f;
  f.Name = u"Arial";
  EXPECT_FALSE(s.SameCondition(&f));
  EXPECT_FALSE(f.SameCondition(&s));
  EXPECT_TRUE(s.SameCondition(&s));
  TCondition base;
  EXPECT_THROW(base.SameCondition(&s), rtl::EAbstractError);
}

TEST_F(Drawer, FamiliesMayGoBeforeFonts) {
  // The drawer frees the family pool before the font pool; fonts stay usable until the end.
  auto d = std::make_unique<TGDIPDrawer>(bitmap.Canvas());
  gdiplus::TGPFont* f = d->GetFontPool()->Font(u"DejaVu Sans", 10, 0);
  EXPECT_NE(f->Face(), nullptr);
  d.reset();
  TGDIPDrawer empty(bitmap.Canvas());  // nothing made: nothing to free
}

struct MyDrawer : TGDIPDrawer {
  using TGDIPDrawer::TGDIPDrawer;
  int extra = 42;
};

TEST_F(Drawer, VirtualConstructorThroughAClassReference) {
  const TGDIPDrawerClass cls = &CreateDrawer<MyDrawer>;
  auto d = cls(bitmap.Canvas());
  ASSERT_NE(dynamic_cast<MyDrawer*>(d.get()), nullptr);
  EXPECT_EQ(d->Canvas(), bitmap.Canvas());
}

}  // namespace
}  // namespace zuv::GDIPDrawer
