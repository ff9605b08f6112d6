/*
 * Reads and writes published properties by name on TSample and two descendants, then looks classes
 * up by name. TDerived publishes its additions during static initialization, TLate only in the
 * middle of its test. Names match without regard to case, and a class also sees the properties of
 * its ancestors. Values travel either through accessors for one type or as a Variant converted to
 * and from the property's kind.
 */
#include "zuvedazaro/platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include "platform/rtl/sample_component.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace {

using namespace zuv::rtl;
using zuv::test::TSample;

// A descendant that publishes one more property and publishes Count again.
class TDerived : public TSample {
  ZUV_CLASS(TDerived, TSample)
 public:
  using TSample::TSample;
  int32_t Extra = 0;
  // Set only by the setter that TDerived publishes, which tells it apart from the inherited one.
  bool CountOverridden = false;
};
// The comma expression publishes the properties during static initialization and then yields true;
// the constant exists only to make that call happen before the tests run.
const bool derivedPublished = (Publish<TDerived>()
                                   .Integer("Extra", [](TDerived& d) { return d.Extra; },
                                            [](TDerived& d, int64_t v) { d.Extra = int32_t(v); })
                                   .Integer("count", [](TDerived& d) { return d.Count; },
                                            [](TDerived& d, int64_t v) {
                                              d.CountOverridden = true;
                                              d.Count = int32_t(v);
                                            }),
                               true);

TEST(TypInfo, ListHasAncestorsFirstAndOverridesKeepTheirPlace) {
  const auto base = GetPropList(ClassOf<TSample>());
  const auto derived = GetPropList(ClassOf<TDerived>());
  // Only Extra adds an entry. "count" differs from the inherited Count just in case, so it
  // replaces that entry.
  ASSERT_EQ(derived.size(), base.size() + 1);
  EXPECT_EQ(base.front()->Name, "Name");  // TComponent's, not stored by the writer
  EXPECT_FALSE(base.front()->Stored);
  // The order is compared without case, as the replaced entry may be spelled "count" where the
  // base has "Count".
  for (std::size_t i = 0; i < base.size(); ++i) {
    EXPECT_TRUE(SameText(derived[i]->Name, base[i]->Name)) << i;
  }
  EXPECT_EQ(derived.back()->Name, "Extra");

  TDerived d(nullptr);
  SetOrdProp(&d, "COUNT", 4);
  EXPECT_TRUE(d.CountOverridden);
  // What a descendant publishes must not become visible on its ancestor.
  EXPECT_EQ(GetPropInfo(ClassOf<TSample>(), "extra"), nullptr);
  EXPECT_NE(GetPropInfo(ClassOf<TDerived>(), "extra"), nullptr);
  EXPECT_TRUE(IsPublishedProp(&d, "caption"));
  EXPECT_FALSE(IsPublishedProp(&d, "nothing"));
}

TEST(TypInfo, VariantAccessPerKind) {
  TSample s(nullptr);
  // Set may be of another kind than the property. Expected also fixes the kind that comes back:
  // "42" written to Count reads as an int32_t.
  struct Case {
    const char* Prop;
    Variant Set;
    Variant Expected;  // GetPropValue afterwards, strings preferred
  };
  // The rows run in order on one object. Enums and sets accept names in text or a number: 1 is
  // alTop, and 2 has only bit 1 set, which is fsItalic. 4000000000 is above the int32_t range, so
  // Mask must come back unsigned.
  const std::vector<Case> cases = {
      {"Count", Variant("42"), Variant(int32_t{42})},
      {"Mask", Variant(int64_t{4000000000}), Variant(uint32_t{4000000000u})},
      {"Big", Variant(int64_t{1} << 40), Variant(static_cast<long long>(int64_t{1} << 40))},
      {"Enabled", Variant("False"), Variant(false)},
      {"Align", Variant("ALBOTTOM"), Variant("alBottom")},
      {"Align", Variant(int32_t{1}), Variant("alTop")},
      {"Styles", Variant("[fsBold, fsUnderline]"), Variant("[fsBold,fsUnderline]")},
      {"Styles", Variant(int32_t{2}), Variant("[fsItalic]")},
      {"Ratio", Variant(0.5), Variant(0.5)},
      {"Caption", Variant(int32_t{7}), Variant("7")},
      {"Hint", Variant("abc"), Variant(u"abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Prop);
    SetPropValue(&s, c.Prop, c.Set);
    const Variant got = GetPropValue(&s, c.Prop);
    // Equality converts between kinds, so the kind needs its own check.
    EXPECT_EQ(got.VarType(), c.Expected.VarType());
    EXPECT_TRUE(got == c.Expected) << got.AsString();
  }
  // Left by the later of the two Align rows.
  EXPECT_EQ(s.Align, zuv::test::alTop);
  // Passing false asks for the ordinal instead of the name.
  EXPECT_EQ(GetPropValue(&s, "Align", false).AsInteger(), 1);
  EXPECT_EQ(GetPropValue(&s, "When").VarType(), varDate);

  // Bounds 0 to 2 make three bytes, of which only the middle one is set; the others stay 0.
  Variant bytes = VarArrayCreate({0, 2}, varByte);
  VarArrayPut(bytes, Variant(int32_t{9}), {1});
  SetPropValue(&s, "Data", bytes);
  EXPECT_EQ(s.Data, (TBytes{0, 9, 0}));
  const Variant back = GetPropValue(&s, "Data");
  EXPECT_EQ(back.VarType(), varArray | varByte);
  EXPECT_EQ(VarArrayHighBound(back, 1), 2);
}

TEST(TypInfo, ErrorsOfVariantAccess) {
  TSample s(nullptr);
  // The exception tells where the access failed: EPropertyError for an unknown name or a refused
  // write, EPropertyConvertError for a kind that has no Variant form, and EVariantTypeCastError
  // when the Variant itself cannot be converted.
  EXPECT_THROW(SetPropValue(&s, "Align", Variant("alNowhere")), EPropertyError);
  EXPECT_THROW(SetPropValue(&s, "Styles", Variant("[fsBold,fsNone]")), EPropertyError);
  EXPECT_THROW(GetPropValue(&s, "Missing"), EPropertyError);
  EXPECT_THROW(GetPropValue(&s, "Font"), EPropertyConvertError);
  EXPECT_THROW(GetPropValue(&s, "OnChange"), EPropertyConvertError);
  EXPECT_THROW(SetPropValue(&s, "Count", Variant("many")), EVariantTypeCastError);
  EXPECT_THROW(SetPropValue(&s, "Lines", Variant(int32_t{1})), EPropertyError);  // no setter
  EXPECT_THROW(SetObjectProp(&s, "Buddy", &s.Font), EPropertyError);  // not a component
}

TEST(TypInfo, TypedAccessorsObjectsAndEvents) {
  TSample s(nullptr);
  TSample other(nullptr);
  SetObjectProp(&s, "buddy", &other);
  EXPECT_EQ(s.Buddy, &other);
  EXPECT_EQ(GetObjectProp(&s, "Font"), &s.Font);
  // The property is wide, so the narrow text is converted on the way in.
  SetStrProp(&s, "Hint", "wide from ansi");
  EXPECT_EQ(s.Hint, u"wide from ansi");
  EXPECT_EQ(GetWideStrProp(&s, "Caption"), u"");
  SetFloatProp(&s, "Scale", 0.25L);
  // 0.25 is exact in binary, so narrowing it from long double to float loses nothing and plain
  // equality holds.
  EXPECT_EQ(s.Scale, 0.25f);
  EXPECT_THROW(GetFloatProp(&s, "Caption"), EPropertyConvertError);

  int calls = 0;
  SetMethodProp(&s, "OnChange", TNotifyEvent([&calls](TObject*) { ++calls; }));
  ASSERT_TRUE(s.OnChange);
  s.OnChange(&s);
  // The any must hold exactly a TNotifyEvent, or the cast throws. The handler taken out still
  // counts into the same variable, which makes two calls in all.
  auto handler = std::any_cast<TNotifyEvent>(GetMethodProp(&s, "OnChange"));
  handler(nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(SetMethodProp(&s, "OnChange", std::any(42)), EPropertyConvertError);
  // An empty any clears the event, whereas one holding another type is refused.
  SetMethodProp(&s, "OnChange", std::any());
  EXPECT_FALSE(s.OnChange);
}

TEST(TypInfo, ClassRegistryByName) {
  EXPECT_EQ(GetClass("tsample"), ClassOf<TSample>());
  EXPECT_EQ(FindClass("TDerived"), ClassOf<TDerived>());
  EXPECT_EQ(GetClass("TNotRegistered"), nullptr);
  // GetClass answers an unknown name with null, FindClass with an exception.
  EXPECT_THROW(FindClass("TNotRegistered"), EReadError);
  RegisterClass(ClassOf<TSample>());  // again: still one entry
  EXPECT_EQ(GetClass("TSample"), ClassOf<TSample>());
}

// A lookup answered before a class publishes more properties must not hide them afterwards.
class TLate : public TSample {
  ZUV_CLASS(TLate, TSample)

 public:
  using TSample::TSample;
  int32_t Extra = 0;
};

TEST(TypInfo, LookupsSeePropertiesPublishedLater) {
  // This failed lookup has to come before Publish: it is the answer that must not be remembered
  // once the property exists.
  EXPECT_EQ(GetPropInfo(ClassOf<TLate>(), "extra"), nullptr);
  Publish<TLate>().Integer("Extra", [](TLate& l) { return l.Extra; },
                           [](TLate& l, int64_t v) { l.Extra = static_cast<int32_t>(v); });
  PPropInfo p = GetPropInfo(ClassOf<TLate>(), "EXTRA");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name, "Extra");
  for (int i = 0; i < 1000; ++i) {  // many unknown names: still answered, not all kept
    EXPECT_EQ(GetPropInfo(ClassOf<TLate>(), "none" + std::to_string(i)), nullptr);
  }
  // The same pointer as before, so the thousand failed lookups neither moved nor replaced the
  // entry.
  EXPECT_EQ(GetPropInfo(ClassOf<TLate>(), "extra"), p);
}

}  // namespace
