// Components with published properties of every streamed kind, shared by the streaming tests.
#pragma once

#include <functional>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/typinfo.h"

namespace zuv::test {

using namespace zuv::rtl;

// The order must match the names given for Align in Publish<TSample>(), because the property is
// passed as an ordinal: alClient is 3 and is the fourth name.
enum TSampleAlign : uint8_t { alNone, alTop, alBottom, alClient };
enum TSampleStyle : uint8_t { fsBold, fsItalic, fsUnderline };

class TSampleFont : public TPersistent {
  ZUV_CLASS(TSampleFont, TPersistent)
 public:
  AnsiString Name = "Default";
  // Keep this equal to the default of 8 that Publish<TSampleFont>() states for Size; the two
  // describe the same starting value.
  int32_t Size = 8;
  // A bit mask in which bit n stands for the nth name in the published set, counted from 0. It is
  // published under the name Style, without the s.
  int64_t Styles = 0;
};

class TSampleItem : public TCollectionItem {
  ZUV_CLASS(TSampleItem, TCollectionItem)
 public:
  AnsiString Caption;
  int32_t Width = 0;
};

class TSample : public TComponent {
  ZUV_CLASS(TSample, TComponent)
 public:
  // Lines must exist from the start: it is published without a setter, so a reader can fill the
  // list but can't supply one.
  explicit TSample(TComponent* AOwner) : TComponent(AOwner) { Lines.reset(new TStringList()); }
  int8_t Tiny = 0;
  int16_t Small = 0;
  int32_t Count = 0;
  uint32_t Mask = 0;
  int64_t Big = 0;
  bool Enabled = true;
  TSampleAlign Align = alNone;
  int64_t Styles = 0;
  Extended Ratio = 0;
  float Scale = 0;
  double Precise = 0;
  double Price = 0;
  TDateTime When = 0;
  AnsiString Caption;
  WideString Hint;
  TBytes Data;
  std::unique_ptr<TStringList> Lines;
  TSampleFont Font;
  // The item class is fixed here, so Items.Add() makes TSampleItem objects and the casts in
  // FillSample hold.
  TCollection Items{ClassOf<TSampleItem>()};
  // A plain reference to another component, not ownership. It may point anywhere in the tree, even
  // back to the root.
  TComponent* Buddy = nullptr;
  TNotifyEvent OnChange;
  int LoadedCalls = 0;
  bool LoadingSeenBySetter = false;

  // Counts its calls so that a test can check how often loading was completed for each component.
  void Loaded() override {
    ++LoadedCalls;
    TComponent::Loaded();
  }
  // Notes whether the component was still loading when the value arrived. The published Count
  // property comes through here, while code that assigns the field directly leaves
  // LoadingSeenBySetter as it was.
  void SetCount(int32_t V) {
    LoadingSeenBySetter = ComponentState().Contains(csLoading);
    Count = V;
  }
};

// The initializer registers the properties of all three classes as a side effect, during static
// initialization. Because the variable is inline, the program has one copy and registers once,
// however many sources include this header.
inline const bool samplePublished = [] {
  Publish<TSampleFont>()
      .String(
          "Name", [](TSampleFont& f) { return f.Name; },
          [](TSampleFont& f, const AnsiString& v) { f.Name = v; })
      .Integer(
          "Size", [](TSampleFont& f) { return f.Size; },
          [](TSampleFont& f, int64_t v) { f.Size = static_cast<int32_t>(v); }, otSLong, 8)
      .Set(
          "Style", [](TSampleFont& f) { return f.Styles; },
          [](TSampleFont& f, int64_t v) { f.Styles = v; }, {"fsBold", "fsItalic", "fsUnderline"});
  Publish<TSampleItem>()
      .String(
          "Caption", [](TSampleItem& i) { return i.Caption; },
          [](TSampleItem& i, const AnsiString& v) { i.Caption = v; })
      .Integer(
          "Width", [](TSampleItem& i) { return i.Width; },
          [](TSampleItem& i, int64_t v) { i.Width = static_cast<int32_t>(v); });
  // Setters receive the widest type of their kind and narrow it to the field. The stated storage
  // kind has to match the field: Mask is otULong because 0xFFFFFFF0 would turn negative as a
  // signed 32-bit value. Lines, Font and Items have a null setter, since the sample owns those
  // objects and they are filled in place; Buddy has one because the pointer itself is replaced.
  Publish<TSample>()
      .Integer(
          "Tiny", [](TSample& s) { return s.Tiny; },
          [](TSample& s, int64_t v) { s.Tiny = static_cast<int8_t>(v); }, otSByte, 0)
      .Integer(
          "Small", [](TSample& s) { return s.Small; },
          [](TSample& s, int64_t v) { s.Small = static_cast<int16_t>(v); }, otSWord, 0)
      .Integer(
          "Count", [](TSample& s) { return s.Count; },
          [](TSample& s, int64_t v) { s.SetCount(static_cast<int32_t>(v)); })
      .Integer(
          "Mask", [](TSample& s) { return s.Mask; },
          [](TSample& s, int64_t v) { s.Mask = static_cast<uint32_t>(v); }, otULong, 0)
      .Int64(
          "Big", [](TSample& s) { return s.Big; }, [](TSample& s, int64_t v) { s.Big = v; })
      .Boolean(
          "Enabled", [](TSample& s) { return s.Enabled; },
          [](TSample& s, bool v) { s.Enabled = v; }, true)
      .Enumeration(
          "Align", [](TSample& s) { return s.Align; },
          [](TSample& s, int64_t v) { s.Align = static_cast<TSampleAlign>(v); },
          {"alNone", "alTop", "alBottom", "alClient"}, alNone)
      .Set(
          "Styles", [](TSample& s) { return s.Styles; },
          [](TSample& s, int64_t v) { s.Styles = v; }, {"fsBold", "fsItalic", "fsUnderline"})
      .Float(
          "Ratio", [](TSample& s) { return s.Ratio; }, [](TSample& s, Extended v) { s.Ratio = v; },
          ftExtended)
      .Float(
          "Scale", [](TSample& s) { return s.Scale; },
          [](TSample& s, Extended v) { s.Scale = static_cast<float>(v); }, ftSingle)
      .Float(
          "Precise", [](TSample& s) { return s.Precise; },
          [](TSample& s, Extended v) { s.Precise = static_cast<double>(v); }, ftDouble)
      .Float(
          "Price", [](TSample& s) { return s.Price; },
          [](TSample& s, Extended v) { s.Price = static_cast<double>(v); }, ftCurr)
      .Float(
          "When", [](TSample& s) { return s.When; },
          [](TSample& s, Extended v) { s.When = static_cast<double>(v); }, ftDouble, true)
      .String(
          "Caption", [](TSample& s) { return s.Caption; },
          [](TSample& s, const AnsiString& v) { s.Caption = v; })
      .WideString(
          "Hint", [](TSample& s) { return s.Hint; },
          [](TSample& s, const WideString& v) { s.Hint = v; })
      .Binary(
          "Data", [](TSample& s) { return s.Data; },
          [](TSample& s, const TBytes& v) { s.Data = v; })
      .Object(
          "Lines", ClassOf<TStringList>(), [](TSample& s) { return s.Lines.get(); }, nullptr)
      .Object(
          "Font", ClassOf<TSampleFont>(), [](TSample& s) { return &s.Font; }, nullptr)
      .Object(
          "Items", ClassOf<TCollection>(), [](TSample& s) { return &s.Items; }, nullptr)
      .Object(
          "Buddy", ClassOf<TComponent>(), [](TSample& s) { return s.Buddy; },
          [](TSample& s, TObject* v) { s.Buddy = static_cast<TComponent*>(v); })
      .Event<TNotifyEvent>(
          "OnChange", [](TSample& s) { return s.OnChange; },
          [](TSample& s, const TNotifyEvent& v) { s.OnChange = v; });
  // The value carries no meaning; it only gives the variable something to be initialized with.
  return true;
}();

// A sample with a value of every kind and a tree of owned components.
inline void FillSample(TSample& S) {
  S.SetName("Main");
  // The integers are picked to need their full width: -30000 doesn't fit 8 bits, 0xFFFFFFF0 is
  // above the signed 32-bit maximum, and minus 2 to the 40th needs more than 32 bits.
  S.Tiny = -100;
  S.Small = -30000;
  S.Count = 123456789;
  S.Mask = 0xFFFFFFF0u;
  S.Big = -(int64_t{1} << 40);
  S.Enabled = false;
  S.Align = alClient;
  // Bits 0 and 2, which are fsBold and fsUnderline; the gap shows up any mix-up of bit positions.
  S.Styles = 0b101;
  // A third has no exact binary form, so any loss of precision on the way changes the value. The
  // 0.25 below is exact even as a float.
  S.Ratio = 1.0L / 3;
  S.Scale = 0.25f;
  S.Precise = 2.0 / 3;
  S.Price = 1234.5678;
  S.When = 45000.75;
  S.Caption = "It's a caption";
  // Mixes Chinese and Latin characters, so the text can't be held in ASCII.
  S.Hint = u"\u4E2D\u6587 hint";
  S.Data = {0, 1, 2, 0xFE, 0xFF};
  S.Lines->Add("first");
  // Longer than 255 characters, so its length doesn't fit in one byte.
  S.Lines->Add(AnsiString(300, 'x'));
  S.Font.Name = "Mono";
  S.Font.Size = 12;
  S.Font.Styles = 0b10;
  auto* item = static_cast<TSampleItem*>(S.Items.Add());
  item->Caption = "one";
  item->Width = 10;
  // Caption stays empty, so the two items differ in which properties are set.
  static_cast<TSampleItem*>(S.Items.Add())->Width = 20;
  // The owner passed to the constructor deletes the component, so no pointer needs to be kept
  // here.
  auto* child = new TSample(&S);
  child->SetName("Child");
  child->Count = 7;
  child->Caption = "child";
  // Owned by child and not by S, which makes the tree three levels deep.
  auto* grand = new TSample(child);
  grand->SetName("Grand");
  grand->Count = 8;
  auto* other = new TSample(&S);
  other->SetName("Other");
  // Points two levels down, to a component that a reader going through the tree in order may not
  // have built yet. Together with the reference from other back to the root, this means references
  // can't be resolved by ownership alone.
  S.Buddy = grand;
  other->Buddy = &S;
}

}  // namespace zuv::test
