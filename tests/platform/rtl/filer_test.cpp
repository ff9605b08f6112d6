/*
 * Checks the binary stream that stores a component tree, and the readable text made from it. The
 * writer tests pin exact bytes, because a round trip alone would still pass if writer and reader
 * changed together. The others write a tree to a memory stream, go back to position 0 and read it
 * into a second tree for comparison. SampleStream supplies a good stream that the failure tests
 * cut short or alter.
 */
#include "zuvedazaro/platform/rtl/filer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/sample_component.h"
#include "zuvedazaro/platform/rtl/objtext.h"

namespace {

using namespace zuv::rtl;
using zuv::test::FillSample;
using zuv::test::TSample;
using zuv::test::TSampleItem;

// The length comes from the stream, since the data holds zero bytes that would end a C string
// early.
std::string Bytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

std::string Written(const std::function<void(TWriter&)>& Write) {
  TMemoryStream s;
  TWriter w(&s);
  Write(w);
  // The writer holds data in a buffer, so it must be flushed before the stream's memory is looked
  // at.
  w.FlushBuffer();
  return Bytes(s);
}

TEST(Writer, ValueEncodingsAreThePlatformsByteForByte) {
  // Many expected strings are built with an explicit length, because they contain zero bytes.
  struct Case {
    const char* Name;
    std::function<void(TWriter&)> Write;
    std::string Expected;
  };
  // Integers take the smallest form that fits: 127 needs one byte after the tag, 128 needs two,
  // stored low byte first. Currency is scaled by 10000, so 1.5 is stored as 15000, or 3A98 in
  // hexadecimal. A string of 256 characters no longer fits a one-byte length and moves to the form
  // with four. Literals are split after some escapes because a letter such as 'a' would otherwise
  // be read as another hexadecimal digit.
  const std::vector<Case> cases = {
      {"int8", [](TWriter& w) { w.WriteInteger(-5); }, std::string("\x02\xFB", 2)},
      {"int8 edge", [](TWriter& w) { w.WriteInteger(127); }, std::string("\x02\x7F", 2)},
      {"int16", [](TWriter& w) { w.WriteInteger(128); }, std::string("\x03\x80\x00", 3)},
      {"int16 low", [](TWriter& w) { w.WriteInteger(-32768); }, std::string("\x03\x00\x80", 3)},
      {"int32", [](TWriter& w) { w.WriteInteger(65536); }, std::string("\x04\x00\x00\x01\x00", 5)},
      {"int64", [](TWriter& w) { w.WriteInteger(int64_t{1} << 32); },
       std::string("\x13\x00\x00\x00\x00\x01\x00\x00\x00", 9)},
      {"false", [](TWriter& w) { w.WriteBoolean(false); }, "\x08"},
      {"true", [](TWriter& w) { w.WriteBoolean(true); }, "\x09"},
      {"extended 1.0", [](TWriter& w) { w.WriteFloat(1.0L); },
       std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F", 11)},
      {"single 1.0", [](TWriter& w) { w.WriteSingle(1.0f); },
       std::string("\x0F\x00\x00\x80\x3F", 5)},
      {"currency 1.5", [](TWriter& w) { w.WriteCurrency(1.5); },
       std::string("\x10\x98\x3A\x00\x00\x00\x00\x00\x00", 9)},
      {"date", [](TWriter& w) { w.WriteDate(2.0); },
       std::string("\x11\x00\x00\x00\x00\x00\x00\x00\x40", 9)},
      {"short string", [](TWriter& w) { w.WriteString("ab"); },
       std::string("\x06\x02"
                   "ab",
                   4)},
      {"long string", [](TWriter& w) { w.WriteString(AnsiString(256, 'z')); },
       std::string("\x0C\x00\x01\x00\x00", 5) + std::string(256, 'z')},
      {"wide string", [](TWriter& w) { w.WriteWideString(u"A\u4E2D"); },
       std::string("\x12\x02\x00\x00\x00"
                   "A\x00\x2D\x4E",
                   9)},
      {"ident", [](TWriter& w) { w.WriteIdent("alTop"); },
       std::string("\x07\x05"
                   "alTop",
                   7)},
      {"nil ident", [](TWriter& w) { w.WriteIdent("nil"); }, "\x0D"},
      {"binary",
       [](TWriter& w) {
         // The two bytes follow a four-byte length.
         w.WriteBinary({1, 2});
       },
       std::string("\x0A\x02\x00\x00\x00\x01\x02", 7)},
      {"list",
       [](TWriter& w) {
         // A list carries no count; a zero byte marks its end.
         w.WriteListBegin();
         w.WriteInteger(1);
         w.WriteListEnd();
       },
       std::string("\x01\x02\x01\x00", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Written(c.Write), c.Expected);
  }
}

// A component with no published values of its own: the whole stream is fixed.
class TBare : public TComponent {
  ZUV_CLASS(TBare, TComponent)
 public:
  using TComponent::TComponent;
};
// The comma expression lets RegisterClass run while the constant is initialised, before the tests
// start.
const bool bareRegistered = (RegisterClass(ClassOf<TBare>()), true);

TEST(Writer, ComponentLayoutWithChild) {
  TBare root(nullptr);
  root.SetName("Root");
  (new TBare(&root))->SetName("Kid");
  TMemoryStream s;
  WriteComponent(&s, &root);
  // After the four-byte signature, a component is its class name and its own name, each behind a
  // length byte, then its properties and its children, with a zero byte closing each of the two
  // lists. Root takes 1 + 5 + 1 + 4 = 11 bytes for its names and Kid 10. The final zero closes
  // Root's list of children.
  EXPECT_EQ(Bytes(s), std::string("TPF0\x05TBare\x04Root\x00"
                                  "\x05TBare\x03Kid\x00\x00"
                                  "\x00",
                                  4 + 11 + 1 + 10 + 2 + 1));
}

// Compares two trees by value, going down into the children by recursion. The two trees consist of
// different objects, so lists are compared by content and references by name.
void ExpectSameSample(TSample& A, TSample& B) {
  EXPECT_EQ(A.Name(), B.Name());
  EXPECT_EQ(A.Tiny, B.Tiny);
  EXPECT_EQ(A.Small, B.Small);
  EXPECT_EQ(A.Count, B.Count);
  EXPECT_EQ(A.Mask, B.Mask);
  EXPECT_EQ(A.Big, B.Big);
  EXPECT_EQ(A.Enabled, B.Enabled);
  EXPECT_EQ(A.Align, B.Align);
  EXPECT_EQ(A.Styles, B.Styles);
  EXPECT_EQ(A.Ratio, B.Ratio);  // extended precision is kept exactly
  EXPECT_EQ(A.Scale, B.Scale);
  EXPECT_EQ(A.Precise, B.Precise);
  EXPECT_EQ(A.Price, B.Price);
  EXPECT_EQ(A.When, B.When);
  EXPECT_EQ(A.Caption, B.Caption);
  EXPECT_EQ(A.Hint, B.Hint);
  EXPECT_EQ(A.Data, B.Data);
  EXPECT_EQ(A.Lines->Text(), B.Lines->Text());
  EXPECT_EQ(A.Font.Name, B.Font.Name);
  EXPECT_EQ(A.Font.Size, B.Font.Size);
  EXPECT_EQ(A.Font.Styles, B.Font.Styles);
  // The counts must agree before the loop, or it would index past the end of the shorter
  // collection.
  ASSERT_EQ(A.Items.Count(), B.Items.Count());
  for (int32_t i = 0; i < A.Items.Count(); ++i) {
    auto* a = static_cast<TSampleItem*>(A.Items.Items(i));
    auto* b = static_cast<TSampleItem*>(B.Items.Items(i));
    EXPECT_EQ(a->Caption, b->Caption);
    EXPECT_EQ(a->Width, b->Width);
  }
  // Both references must be null or both set; only then can the names be compared.
  EXPECT_EQ(A.Buddy == nullptr, B.Buddy == nullptr);
  if (A.Buddy != nullptr && B.Buddy != nullptr) {
    EXPECT_EQ(A.Buddy->Name(), B.Buddy->Name());
  }
  ASSERT_EQ(A.ComponentCount(), B.ComponentCount());
  for (int32_t i = 0; i < A.ComponentCount(); ++i) {
    auto* a = dynamic_cast<TSample*>(A.Components(i));
    auto* b = dynamic_cast<TSample*>(B.Components(i));
    ASSERT_NE(b, nullptr);
    ExpectSameSample(*a, *b);
  }
}

TEST(Filer, RoundTripOfEveryKindWithChildrenAndReferences) {
  TSample original(nullptr);
  FillSample(original);
  TMemoryStream s;
  WriteComponent(&s, &original);

  TSample copy(nullptr);
  s.SetPosition(0);
  EXPECT_EQ(ReadComponent(&s, &copy), &copy);
  // The reader must consume the stream exactly to its end.
  EXPECT_EQ(s.Position(), s.Size());
  ExpectSameSample(original, copy);
  // References resolve to the components of the new tree.
  ASSERT_NE(copy.Buddy, nullptr);
  // The reference is written before the children it points to, so it can be resolved only once the
  // tree has been built. It must also lead to the copy's own component, since names alone would
  // match the original too.
  EXPECT_EQ(copy.Buddy, copy.FindComponent("Child")->FindComponent("Grand"));
  EXPECT_EQ(static_cast<TSample*>(copy.FindComponent("Other"))->Buddy, &copy);
}

TEST(Filer, ReadCreatesTheRootFromItsRegisteredClass) {
  TSample original(nullptr);
  FillSample(original);
  TMemoryStream s;
  WriteComponent(&s, &original);
  s.SetPosition(0);
  // With no instance given, the reader creates the root from the class name in the stream, and the
  // caller owns the result.
  std::unique_ptr<TComponent> made(ReadComponent(&s, nullptr));
  auto* sample = dynamic_cast<TSample*>(made.get());
  ASSERT_NE(sample, nullptr);
  ExpectSameSample(original, *sample);
}

TEST(Filer, ReadKeepsAbsentPropertiesAndReusesChildrenByName) {
  TSample original(nullptr);
  original.SetName("Main");
  original.Count = 5;
  auto* kid = new TSample(&original);
  kid->SetName("Kid");
  kid->Count = 9;
  TMemoryStream s;
  WriteComponent(&s, &original);

  TSample target(nullptr);
  target.Caption = "kept";
  target.Enabled = false;  // written only when not the default (true), so absent here
  auto* existing = new TSample(&target);
  // The name differs in case from "Kid" in the stream and must still match. Otherwise a second
  // child would be created and the count would be 2.
  existing->SetName("kid");
  existing->Caption = "kept too";
  s.SetPosition(0);
  ReadComponent(&s, &target);
  // Count is in the stream and is overwritten, while Caption and Enabled are absent and keep the
  // target's values.
  EXPECT_EQ(target.Count, 5);
  EXPECT_EQ(target.Caption, "kept");
  EXPECT_FALSE(target.Enabled);
  ASSERT_EQ(target.ComponentCount(), 1);
  EXPECT_EQ(existing->Count, 9);
  EXPECT_EQ(existing->Caption, "kept too");
}

TEST(Filer, LoadingStateDuringReadAndLoadedOnceAfter) {
  TSample original(nullptr);
  original.Count = 3;
  (new TSample(&original))->SetName("A");
  TMemoryStream s;
  WriteComponent(&s, &original);
  TSample target(nullptr);
  s.SetPosition(0);
  ReadComponent(&s, &target);
  // The setter saw the loading flag, so the flag has to be set before the first property is read.
  EXPECT_TRUE(target.LoadingSeenBySetter);
  EXPECT_EQ(target.LoadedCalls, 1);
  EXPECT_FALSE(target.ComponentState().Contains(csLoading));
  auto* a = static_cast<TSample*>(target.FindComponent("A"));
  ASSERT_NE(a, nullptr);
  // Loaded reaches the children too, and must not run twice for a component that is both read and
  // owned.
  EXPECT_EQ(a->LoadedCalls, 1);
}

std::string SampleStream() {
  TSample original(nullptr);
  FillSample(original);
  TMemoryStream s;
  WriteComponent(&s, &original);
  return Bytes(s);
}

TEST(Filer, MalformedDataRaisesReadErrorAndKeepsWhatWasRead) {
  const std::string good = SampleStream();
  std::string unknownProp = good;
  // The replacement has the same length, so the length byte in front of the name stays right and
  // only the lookup fails.
  const auto at = unknownProp.find("Caption");
  unknownProp.replace(at, 7, "Cxption");
  std::string unknownClass = good;
  // Searching from position 10 skips the root's class name, which starts at 5, so the class of a
  // nested component is changed.
  unknownClass.replace(unknownClass.find("TSample", 10), 7, "TNoSuch");
  std::string badTag = good;
  // The byte right after the five letters of "Count" is the tag of its value.
  badTag[badTag.find("Count") + 5] = 0x7F;
  std::string hugeString = std::string(
      "TPF0\x07TSample\x04Main\x07"
      "Caption\x0C\xFF\xFF\xFF\x7F",
      29);
  std::string negative = std::string(
      "TPF0\x07TSample\x04Main\x04"
      "Data\x0A\xFF\xFF\xFF\xFF",
      26);
  std::string badEnum = std::string(
      "TPF0\x07TSample\x04Main\x05"
      "Align\x07\x03"
      "bad\x00\x00",
      27);
  std::string deep = "TPF0\x07TSample\x04Main\x00";
  for (int i = 0; i < 200; ++i) deep += std::string("\x07TSample\x00\x00", 10);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"bad signature", "TPF1" + good.substr(4)},
      {"truncated", good.substr(0, good.size() / 2)},
      {"no end", good.substr(0, good.size() - 1)},
      {"unknown property", unknownProp},
      {"unknown class", unknownClass},
      {"bad tag", badTag},
      {"string longer than the data", hugeString},
      {"negative length", negative},
      {"unknown enumeration name", badEnum},
      {"nested too deeply", deep},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    s.SetPosition(0);
    TSample target(nullptr);
    EXPECT_THROW(ReadComponent(&s, &target), EReadError);
    // The loading flag must be cleared on failure too, or the component would go on behaving as if
    // it were being loaded.
    EXPECT_FALSE(target.ComponentState().Contains(csLoading));
  }

  // Properties before the fault are kept.
  TMemoryStream s;
  s.WriteBuffer(unknownProp.data(), static_cast<int32_t>(unknownProp.size()));
  s.SetPosition(0);
  TSample target(nullptr);
  // The exception is caught by hand because both its message and the state of the target are
  // checked afterwards.
  try {
    ReadComponent(&s, &target);
    FAIL();
  } catch (const EReadError& e) {
    // The message gives the path to the property, starting with the name of the root.
    EXPECT_EQ(std::string(e.Message()),
              "Error reading Main.Cxption: Property Cxption does not exist");
  }
  // Count comes before Caption in the stream, so it was already set when the unknown name was met.
  EXPECT_EQ(target.Count, 123456789);
}

TEST(Filer, ReaderLeavesStreamAfterTheComponent) {
  std::string data = SampleStream() + "TAIL";
  TMemoryStream s;
  s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  s.SetPosition(0);
  TSample target(nullptr);
  ReadComponent(&s, &target);
  // The four bytes of "TAIL" must remain unread. A reader that fetches data in blocks has to move
  // the stream back to the end of the component.
  EXPECT_EQ(s.Position(), s.Size() - 4);
}

TEST(ObjectText, TextFormOfAComponentTree) {
  TSample root(nullptr);
  root.SetName("Main");
  root.Count = 42;
  root.Enabled = false;
  root.Align = zuv::test::alTop;
  // Bits 0 and 1 are set, which the text shows as fsBold and fsItalic.
  root.Styles = 0b011;
  root.Ratio = 1.5L;
  root.Scale = 0.5f;
  // In the text the quote is doubled and the tab becomes #9 outside the quotes; the accented
  // letter in Hint becomes #233 in the same way.
  root.Caption = "It's\ttab";
  root.Hint = u"\u00E9A";
  root.Data = {0xAB, 0x01};
  root.Lines->Add("a");
  root.Lines->Add("b");
  root.Font.Size = 10;
  static_cast<TSampleItem*>(root.Items.Add())->Width = 3;
  // This child gets only a name, so its part of the text shows which properties are written even
  // when nothing has set them.
  auto* kid = new TSample(&root);
  kid->SetName("Kid");
  root.Buddy = kid;
  TMemoryStream bin, text;
  WriteComponent(&bin, &root);
  bin.SetPosition(0);
  ObjectBinaryToText(&bin, &text);
  // The whole text is compared, which also pins the order of properties, the indentation and the
  // "s" that marks a single-precision value.
  EXPECT_EQ(Bytes(text),
            "object Main: TSample\n"
            "  Count = 42\n"
            "  Big = 0\n"  // no declared default: always written
            "  Enabled = False\n"
            "  Align = alTop\n"
            "  Styles = [fsBold, fsItalic]\n"
            "  Ratio = 1.5\n"
            "  Scale = 0.5s\n"
            "  Caption = 'It''s'#9'tab'\n"
            "  Hint = #233'A'\n"
            "  Data = {\n"
            "    AB01}\n"
            "  Lines.Strings = (\n"
            "    'a'\n"
            "    'b')\n"
            "  Font.Name = 'Default'\n"
            "  Font.Size = 10\n"
            "  Items = <\n"
            "    item\n"
            "      Width = 3\n"
            "    end>\n"
            "  Buddy = Kid\n"
            "  object Kid: TSample\n"
            "    Count = 0\n"
            "    Big = 0\n"
            "    Font.Name = 'Default'\n"
            "    Buddy = nil\n"
            "  end\n"
            "end\n");
}

TEST(ObjectText, LongStringsAreCutIntoPieces) {
  TSample root(nullptr);
  root.Caption = AnsiString(70, 'q');
  TMemoryStream bin, text;
  WriteComponent(&bin, &root);
  bin.SetPosition(0);
  ObjectBinaryToText(&bin, &text);
  // The 70 characters are cut after 64; the other six go on a new line, indented two more spaces
  // and joined with '+'.
  EXPECT_NE(Bytes(text).find("  Caption = '" + std::string(64, 'q') + "' +\n    'qqqqqq'\n"),
            std::string::npos);
}

TEST(ObjectText, MalformedDataRaisesAndWritesNothing) {
  std::string data = SampleStream();
  // Only the last three bytes are missing, so the fault shows up after nearly all of the tree has
  // been converted. The output must stay empty even then, so text can't be passed to the stream
  // while conversion is still running.
  data.resize(data.size() - 3);
  TMemoryStream bin, text;
  bin.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  bin.SetPosition(0);
  EXPECT_THROW(ObjectBinaryToText(&bin, &text), EReadError);
  EXPECT_EQ(text.Size(), 0);
}

}  // namespace
