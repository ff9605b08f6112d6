/*
 * Tests a string list in which each item carries a value and an object besides its string. Pairs
 * turns a list into one text, so that a single comparison checks both the order and which value
 * belongs to which string. LoadBytes feeds raw bytes to the loader, and Bytes returns what the
 * writer produced, which lets the stream tests check the format byte by byte. The other tests
 * cover sorted mode, duplicates, lookup, capacity, change events and sorting on a small stack.
 */
#include "zuvedazaro/data/valuelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "data/sort_support.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::kelClasses {
namespace {

using rtl::AnsiString;

// Takes the whole stream whatever its position. The explicit length keeps zero bytes, which occur
// in the length fields.
std::string Bytes(rtl::TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Writing leaves the position at the end, so the stream is rewound before the list reads from it.
// The loaded pairs are added to those already in L.
void LoadBytes(TValueStringList& L, const std::string& B) {
  rtl::TMemoryStream s;
  if (!B.empty()) s.WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
  s.SetPosition(0);
  L.LoadFromStream(&s);
}

// The separators are not escaped, so the result is unambiguous only for strings and values without
// '=' and ';'.
std::string Pairs(const TValueStringList& L) {
  std::string out;
  for (int32_t i = 0; i < L.Count(); ++i) out += L.Get(i) + "=" + L.GetValue(i) + ";";
  return out;
}

TEST(ValueStringListTest, ValuesTravelWithTheirItems) {
  TValueStringList list;
  list.SetSorted(true);
  list.AddValue("b", "2");
  list.AddValue("a", "1");
  EXPECT_EQ(Pairs(list), "a=1;b=2;");

  TValueStringList plain;
  rtl::TObject o;
  plain.AddValue("x", "1");
  plain.AddValueObject("y", "2", &o);
  plain.InsertValueObject(0, "w", "0", nullptr);
  // Index 3 equals the count here, so this appends; an item inserted without a value gets an empty
  // one.
  plain.Insert(3, "z");
  EXPECT_EQ(Pairs(plain), "w=0;x=1;y=2;z=;");
  plain.Exchange(0, 2);
  EXPECT_EQ(Pairs(plain), "y=2;x=1;w=0;z=;");
  EXPECT_EQ(plain.GetObject(0), &o);
  plain.Delete(0);
  EXPECT_EQ(Pairs(plain), "x=1;w=0;z=;");
  plain.Sort();
  EXPECT_EQ(Pairs(plain), "w=0;x=1;z=;");
  // Sort() orders the items once and does not switch on sorted mode, so Put and SetValue are still
  // accepted.
  plain.Put(0, "v");
  plain.SetValue(0, "9");
  EXPECT_EQ(Pairs(plain), "v=9;x=1;z=;");
}

TEST(ValueStringListTest, SortedDuplicatesModes) {
  TValueStringList list;
  list.SetSorted(true);
  list.AddValue("a", "first");
  list.AddValue("c", "");
  // The default mode drops the new pair, value included, and returns the index of the existing
  // item.
  EXPECT_EQ(list.AddValue("A", "second"), 0);  // ignored: case-insensitive match
  EXPECT_EQ(Pairs(list), "a=first;c=;");
  list.SetDuplicates(rtl::dupError);
  EXPECT_THROW(list.AddValue("A", "x"), rtl::EStringListError);
  EXPECT_EQ(list.Count(), 2);
  list.SetDuplicates(rtl::dupAccept);
  list.AddValue("a", "third");
  list.AddValue("b", "");
  EXPECT_EQ(list.Count(), 4);
  int32_t index = -1;
  // Two items equal "A" when case is ignored, so the test checks the string found and not which of
  // the two it is.
  EXPECT_TRUE(list.Find("A", index));
  EXPECT_EQ(list.Get(index), "a");
  // On a miss the index is the place for insertion: in a, a, b, c the string "bb" belongs before
  // the "c" at index 3.
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf("c"), 3);
  EXPECT_EQ(list.IndexOf("d"), -1);
}

TEST(ValueStringListTest, ErrorsLeaveTheListUnchanged) {
  TValueStringList list;
  list.AddValue("a", "1");
  list.AddValue("b", "2");
  list.AddValue("c", "3");
  try {
    // The message names the bad index, not the valid one passed beside it.
    list.Exchange(0, 5);
    FAIL();
  } catch (const rtl::EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  EXPECT_THROW(list.Get(3), rtl::EStringListError);
  EXPECT_THROW(list.GetValue(-1), rtl::EStringListError);
  // With three items, index 3 is accepted for inserting, where it means the end, although Get
  // refuses it. Index 4 is refused by both.
  EXPECT_THROW(list.InsertValueObject(4, "x", "", nullptr), rtl::EStringListError);
  list.InsertValueObject(3, "d", "4", nullptr);
  EXPECT_EQ(list.Count(), 4);

  list.SetSorted(true);
  rtl::TObject o;
  // A sorted list refuses SetValue, Put and Insert by index; replacing an object is still allowed.
  EXPECT_THROW(list.SetValue(0, "x"), rtl::EStringListError);
  EXPECT_THROW(list.Put(0, "x"), rtl::EStringListError);
  EXPECT_THROW(list.Insert(0, "x"), rtl::EStringListError);
  list.PutObject(0, &o);
  EXPECT_EQ(list.GetObject(0), &o);
  EXPECT_EQ(Pairs(list), "a=1;b=2;c=3;d=4;");
}

TEST(ValueStringListTest, CaseSensitivitySwitchResorts) {
  TValueStringList list;
  list.SetSorted(true);
  // While case is ignored "b" and "B" are duplicates, so without this setting the second one would
  // be dropped.
  list.SetDuplicates(rtl::dupAccept);
  list.AddValue("b", "lower");
  list.AddValue("B", "upper");
  list.SetCaseSensitive(true);
  ASSERT_EQ(list.Count(), 2);
  // The case-sensitive locale order puts lower case first.
  EXPECT_EQ(Pairs(list), "b=lower;B=upper;");
  int32_t i = -1;
  EXPECT_TRUE(list.Find("b", i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(list.Find("B", i));
  EXPECT_EQ(i, 1);
  EXPECT_EQ(list.StringValue("B"), "upper");
}

TEST(ValueStringListTest, LookupOfValues) {
  TValueStringList list;
  list.AddValue("Key", "v");
  AnsiString value = "untouched";
  // A miss returns false and leaves the output argument alone. StringValue returns an empty string
  // instead, which looks the same as an item whose value is empty.
  EXPECT_FALSE(list.GetStringValue("missing", value));
  EXPECT_EQ(value, "untouched");
  EXPECT_EQ(list.StringValue("missing"), "");
  EXPECT_TRUE(list.GetStringValue("KEY", value));
  EXPECT_EQ(value, "v");
}

TEST(ValueStringListTest, CapacityGrowsByTheRuleAndNeverDropsItems) {
  TValueStringList list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(std::to_string(i));
    if (capacities.empty() || capacities.back() != list.GetCapacity()) {
      capacities.push_back(list.GetCapacity());
    }
  }
  // The steps are 4 up to 12, then 16 up to 76, and after that a quarter of the capacity rounded
  // down: 76 + 19 = 95 and 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  try {
    // A capacity below the count of 100 would cut off items, so it is refused; exactly 100 is
    // accepted further down.
    list.SetCapacity(50);
    FAIL();
  } catch (const rtl::EStringListError& e) {
    EXPECT_STREQ(e.what(), "List capacity out of bounds (50)");
  }
  EXPECT_EQ(list.Count(), 100);
  EXPECT_EQ(list.Get(99), "99");
  list.SetCapacity(100);
  EXPECT_EQ(list.GetCapacity(), 100);
  list.Clear();
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ValueStringListTest, ChangeEvents) {
  TValueStringList list;
  int changing = 0, changed = 0;
  list.SetOnChanging([&](rtl::TObject* Sender) {
    EXPECT_EQ(Sender, &list);
    ++changing;
  });
  list.SetOnChange([&](rtl::TObject*) { ++changed; });
  list.Add("a");
  list.AddValue("b", "1");
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  // The index is checked before the event is raised, so a failed Delete is not announced.
  EXPECT_THROW(list.Delete(7), rtl::EStringListError);
  EXPECT_EQ(changing, 2);

  // Both edits between BeginUpdate and EndUpdate count as one change, with one event of each kind.
  list.BeginUpdate();
  list.Add("c");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changing, 3);
  EXPECT_EQ(changed, 3);

  // Ten bytes hold two pairs of five: a length of 1, the letter, and a length of 0 for the value.
  // Loading both raises one event of each kind and brings the count from 2 to 4.
  LoadBytes(list, std::string("\x01\x00x\x00\x00\x01\x00y\x00\x00", 10));
  EXPECT_EQ(changing, 4);
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(list.Count(), 4);
  list.Clear();
  TValueStringList().Clear();  // nothing to clear, no event
  EXPECT_EQ(changed, 5);
}

TEST(ValueStringListTest, StreamFormat) {
  TValueStringList list;
  list.AddValue("ab", "");
  list.AddValue("", "xyz");
  rtl::TMemoryStream s;
  list.SaveToStream(&s);
  // String and value each follow a 16-bit length, low byte first: 2 + 2 + 2 + 0 + 2 + 0 + 2 + 3 =
  // 13 bytes. The literal is split because "ab" would otherwise be read as more hex digits of the
  // escape before it.
  const std::string want("\x02\x00" "ab" "\x00\x00" "\x00\x00" "\x03\x00" "xyz", 13);
  EXPECT_EQ(Bytes(s), want);

  TValueStringList other;
  other.AddValue("keep", "me");
  LoadBytes(other, want);
  EXPECT_EQ(Pairs(other), "keep=me;ab=;=xyz;");
}

// A descendant that shows its strings in upper case and its values with a prefix.
class TShoutingList : public TValueStringList {
  ZUV_CLASS(TShoutingList, TValueStringList)

 public:
  AnsiString Get(int32_t Index) const override {
    // The qualified call reaches the inherited version; a plain Get would call this override again
    // without end.
    AnsiString s = TValueStringList::Get(Index);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return s;
  }
  AnsiString GetValue(int32_t Index) const override {
    AnsiString v = "v:";
    v += TValueStringList::GetValue(Index);
    return v;
  }
};

TEST(ValueStringListTest, SaveToStreamWritesWhatGetAndGetValueGive) {
  TShoutingList list;
  list.AddValue("ab", "1");
  list.AddValue("c", "");
  rtl::TMemoryStream s;
  // The call goes through the base type, so the expected bytes appear only if the writer fetches
  // strings and values through the virtual methods.
  static_cast<TValueStringList&>(list).SaveToStream(&s);
  // Builds the length field with a high byte of zero, which is right for texts shorter than 256
  // bytes.
  auto record = [](const std::string& Text) {
    return std::string{static_cast<char>(Text.size()), '\0'} + Text;
  };
  EXPECT_EQ(Bytes(s), record("AB") + record("v:1") + record("C") + record("v:"));
}

TEST(ValueStringListTest, OverlongStringsAreRefusedBeforeWriting) {
  TValueStringList list;
  // 65535 is the largest length that fits the 16-bit field.
  list.AddValue("ok", std::string(65535, 'v'));
  rtl::TMemoryStream s;
  list.SaveToStream(&s);
  EXPECT_EQ(s.Size(), 2 + 2 + 2 + 65535);

  for (bool inValue : {false, true}) {
    TValueStringList bad;
    bad.AddValue("first", "1");
    const std::string big(65536, 'x');
    // The overlong text sits in the second item, first as the string and then as the value. Since
    // the first item could be written, an empty output shows that all lengths are checked before
    // any byte goes out.
    bad.AddValue(inValue ? "k" : big, inValue ? big : "v");
    rtl::TMemoryStream out;
    try {
      bad.SaveToStream(&out);
      FAIL();
    } catch (const rtl::EWriteError& e) {
      EXPECT_NE(std::string(e.what()).find("item 1"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(inValue ? "value" : "string"), std::string::npos);
    }
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(ValueStringListTest, LoadKeepsOnlyWholePairs) {
  const std::string full("\x02\x00" "ab" "\x01\x00" "1" "\x01\x00" "c" "\x02\x00" "23", 14);
  // Cutting the stream anywhere keeps the pairs that lie wholly before the cut.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    TValueStringList list;
    LoadBytes(list, full.substr(0, cut));
    // Each pair takes 7 bytes, 2 + 2 + 2 + 1 and 2 + 1 + 2 + 2. A cut at 13 loses only the last
    // byte of the second value, yet that whole pair is dropped.
    const std::string want = cut >= 14 ? "ab=1;c=23;" : (cut >= 7 ? "ab=1;" : "");
    EXPECT_EQ(Pairs(list), want) << "cut at " << cut;
  }
  TValueStringList list;
  // The length field promises 65535 bytes and five follow, so loading ends without an item and
  // without an exception.
  LoadBytes(list, std::string("\xff\xff" "short", 7));
  EXPECT_EQ(list.Count(), 0);
}

TEST(ValueStringListTest, RoundTripOfRandomPairs) {
  std::mt19937 rng(3);
  TValueStringList list;
  for (int i = 0; i < 500; ++i) {
    // Values of up to 299 bytes also use the high byte of the length field, and the random content
    // includes zero bytes.
    std::string k(rng() % 20, '\0'), v(rng() % 300, '\0');
    for (char& c : k) c = static_cast<char>(rng());
    for (char& c : v) c = static_cast<char>(rng());
    list.AddValue(k, v);
  }
  rtl::TMemoryStream s;
  list.SaveToStream(&s);
  s.SetPosition(0);
  TValueStringList back;
  back.LoadFromStream(&s);
  ASSERT_EQ(back.Count(), list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    ASSERT_EQ(back.Get(i), list.Get(i));
    ASSERT_EQ(back.GetValue(i), list.GetValue(i));
  }
}

// CustomSort passes positions, not strings, so both items are fetched anew at each call. The byte
// order puts upper case before lower case.
int32_t CompareBytes(TValueStringList* List, int32_t A, int32_t B) {
  return List->Get(A).compare(List->Get(B));
}

TEST(ValueStringListTest, CustomSortAndSortedSkip) {
  TValueStringList list;
  for (const char* s : {"b", "B", "a", "A"}) list.AddValue(s, std::string(s) + "v");
  list.CustomSort(&CompareBytes);
  EXPECT_EQ(Pairs(list), "A=Av;B=Bv;a=av;b=bv;");
  list.SetSorted(true);  // re-sorts with the locale comparison
  EXPECT_EQ(list.Get(0).size(), 1u);
  const std::string sortedPairs = Pairs(list);
  list.CustomSort(&CompareBytes);  // nothing while sorted
  EXPECT_EQ(Pairs(list), sortedPairs);
}

TEST(ValueStringListTest, WorstOrderSortNeedsLittleStack) {
  const int32_t n = 5000;
  const std::vector<int32_t> killer = test::MiddlePivotKiller(n);
  TValueStringList list;
  char key[16];
  for (int32_t v : killer) {
    // Padding with zeros makes byte order equal numeric order; without it "10" would sort before
    // "9".
    std::snprintf(key, sizeof key, "%06d", v);
    list.AddValue(key, std::to_string(v));
  }
  test::RunWithStack(128 * 1024, [&] { list.CustomSort(&CompareBytes); });
  for (int32_t i = 0; i < n; ++i) {
    // Item i must hold the value i, which shows that the order is right and that the values moved
    // with their keys.
    ASSERT_EQ(list.GetValue(i), std::to_string(i));
  }
}

}  // namespace
}  // namespace zuv::kelClasses
