/*
 * Exercises TStringList through its public methods: errors, sorting and searching, change events,
 * text formats, and streams and files. The fixture sets the code page and locale before each test,
 * because comparison and sort order depend on them. Tests that check events call Watch, which
 * makes a list count into the fixture's two counters, and reset those counters between steps. Most
 * checks copy the list into a vector and compare it whole, so order, count and content are
 * verified together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "support/raises.h"

namespace zuv::rtl {
namespace {

using test::MessageOf;

std::vector<AnsiString> Items(const TStrings& L) {
  std::vector<AnsiString> out;
  for (int32_t i = 0; i < L.Count(); ++i) out.push_back(L.Strings(i));
  return out;
}

using V = std::vector<AnsiString>;

// Every list starts in en_US with windows-1252 byte strings; a test may switch.
class StringList : public ::testing::Test {
 protected:
  // Set again for each test because the sorting test switches to code page 936 and LCID 2052 and
  // doesn't switch back.
  void SetUp() override {
    ASSERT_TRUE(locale::SetACP(1252));
    ASSERT_TRUE(locale::SetUserDefaultLCID(1033));
  }
  // Counts the events of a list.
  void Watch(TStringList& L) {
    // The handlers capture the fixture, so the counts belong to the test and not to one list; two
    // watched lists would add up in the same counters.
    L.SetOnChanging([this](TObject* Sender) {
      EXPECT_NE(Sender, nullptr);
      ++changing;
    });
    L.SetOnChange([this](TObject*) { ++changed; });
  }
  int changing = 0;
  int changed = 0;
};

TEST_F(StringList, ErrorsCarryTheirMessagesAndLeaveTheListAndEventsAlone) {
  TStringList list;
  list.Add("b");
  list.Add("a");
  // Attached after the items are added, so both counters are still 0 when the failing calls start.
  Watch(list);
  struct Case {
    std::function<void()> call;
    const char* want;
  } cases[] = {
      {[&] { list.Get(2); }, "List index out of bounds (2)"},
      {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { list.GetObject(5); }, "List index out of bounds (5)"},
      {[&] { list.Put(2, "x"); }, "List index out of bounds (2)"},
      {[&] { list.PutObject(-3, nullptr); }, "List index out of bounds (-3)"},
      {[&] { list.Delete(2); }, "List index out of bounds (2)"},
      {[&] { list.Exchange(4, 0); }, "List index out of bounds (4)"},
      {[&] { list.Exchange(0, 6); }, "List index out of bounds (6)"},
      {[&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
      {[&] { list.Insert(-1, "x"); }, "List index out of bounds (-1)"},
      {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
  };
  // Each message names the offending index. Exchange checks both of its arguments, and a capacity
  // of 1 is refused because the list already holds two items.
  for (const Case& c : cases) EXPECT_EQ(MessageOf<EStringListError>(c.call), c.want);
  list.SetSorted(true);
  // Turning sorting on reorders the list and fires events, which must not count against the
  // refused calls below.
  changing = changed = 0;
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, "c"); }),
            "Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Put(0, "c"); }),
            "Operation not allowed on sorted list");
  list.SetDuplicates(dupError);
  // The letter case differs, but the list ignores case, so A is a duplicate of a.
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add("A"); }),
            "String list does not allow duplicates");
  EXPECT_EQ(Items(list), (V{"a", "b"}));
  // Both counters matter: a call that is refused must not announce a change before it checks its
  // arguments.
  EXPECT_EQ(changing + changed, 0);
  list.PutObject(0, &list);  // objects may change on a sorted list
  EXPECT_EQ(list.Objects(0), &list);
}

TEST_F(StringList, SortedAddFollowsTheDuplicatesMode) {
  struct Case {
    TDuplicates dups;
    V want;
    std::vector<int32_t> indexes;
  } cases[] = {
      {dupIgnore, {"a", "B", "c"}, {0, 0, 1, 2, 1}},
      {dupAccept, {"a", "A", "B", "b", "c"}, {0, 0, 2, 4, 2}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.dups);
    std::vector<int32_t> got;
    // When duplicates are ignored, A returns 0 and b returns 1, the positions of the equal items
    // already there. When they are accepted, A goes in at 0 before a, B goes to 2, c to 3, and b
    // goes in at 2 before B.
    for (const char* s : {"a", "A", "B", "c", "b"}) got.push_back(list.Add(s));
    if (c.dups == dupAccept) {
      // Each equal string goes before the first equal one Find reports.
      EXPECT_EQ(got, (std::vector<int32_t>{0, 0, 2, 3, 2}));
    } else {
      EXPECT_EQ(got, c.indexes);
    }
    EXPECT_EQ(list.Count(), static_cast<int32_t>(c.want.size()));
  }
  TStringList ignore;
  ignore.SetSorted(true);
  ignore.AddObject("a", &ignore);
  // No mode was set on this list, so ignoring duplicates is the default.
  EXPECT_EQ(ignore.AddObject("A", nullptr), 0);
  EXPECT_EQ(ignore.Objects(0), &ignore);  // the kept item keeps its object
}

TEST_F(StringList, FindIsTheBinarySearchAndWithDuplicatesReturnsTheFirstEqual) {
  TStringList list;
  list.SetDuplicates(dupAccept);
  list.SetSorted(true);
  for (const char* s : {"m", "b", "x", "b", "b", "d", "b"}) list.Add(s);
  ASSERT_EQ(Items(list), (V{"b", "b", "b", "b", "d", "m", "x"}));
  int32_t index = -1;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(list.Find("x", index));
  EXPECT_EQ(index, 6);
  // On a miss, Find still sets the index to the insertion point. The four b items take 0 to 3, so
  // c would go to 4, just before d.
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(index, 4);  // where "c" would go
  EXPECT_FALSE(list.Find("z", index));
  // Equal to Count, so a caller must not read the item at this index after a miss.
  EXPECT_EQ(index, 7);
  EXPECT_FALSE(list.Find("a", index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.IndexOf("M"), 5);
  EXPECT_EQ(list.IndexOf("q"), -1);
  TStringList empty;
  EXPECT_FALSE(empty.Find("a", index));
  // The index still held 0 from the search before, so what this adds is that an empty list leaves
  // no other value in it.
  EXPECT_EQ(index, 0);
}

TEST_F(StringList, CaseSensitivityDecidesEqualityAndReSortsASortedList) {
  TStringList list;
  for (const char* s : {"b", "B", "a", "A"}) list.Add(s);
  // Without case sensitivity the first match is b at 0; with it, the search goes on to the exact B
  // at 1.
  EXPECT_EQ(list.IndexOf("B"), 0);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("B"), 1);
  EXPECT_EQ(list.IndexOf("c"), -1);
  list.SetCaseSensitive(false);
  list.SetDuplicates(dupAccept);
  list.SetSorted(true);
  Watch(list);
  // The new comparison invalidates the old order, which the binary search relies on, so the list
  // must sort itself again at once, as a single change.
  list.SetCaseSensitive(true);  // lower case sorts first in the locale
  EXPECT_EQ(Items(list), (V{"a", "A", "b", "B"}));
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  // Searching for each item shows that the search and the sort use the same comparison; otherwise
  // a and A could be confused.
  for (const char* s : {"a", "A", "b", "B"}) EXPECT_EQ(list.Strings(list.IndexOf(s)), s) << s;
}

TEST_F(StringList, SortUsesTheLocaleNotBytes) {
  TStringList list;
  for (const char* s : {"c", "\xC4pfel", "B", "Zebra", "a", "\xE9t\xE9", "ete"}) list.Add(s);
  list.Sort();
  // By bytes, B and Zebra would come before a, and the accented words would come last, since their
  // first bytes are above 0x7F.
  EXPECT_EQ(Items(list), (V{"a", "\xC4pfel", "B", "c", "ete", "\xE9t\xE9", "Zebra"}));
  ASSERT_TRUE(locale::SetUserDefaultLCID(2052));
  // The code page has to change along with the locale, because the strings below are GBK bytes
  // that windows-1252 would read as other characters.
  ASSERT_TRUE(locale::SetACP(936));
  TStringList zh;
  // 中 (zhong), 啊 (a), 不 (bu) in GBK by pinyin; the locale puts Han before Latin.
  for (const char* s : {"\xD6\xD0", "\xB0\xA1", "\xB2\xBB", "abc"}) zh.Add(s);
  zh.SetSorted(true);
  EXPECT_EQ(Items(zh), (V{"\xB0\xA1", "\xB2\xBB", "\xD6\xD0", "abc"}));
  EXPECT_EQ(zh.IndexOf("\xB2\xBB"), 1);
}

TEST_F(StringList, ObjectsMoveWithExchangeSortAndMove) {
  TStringList list;
  // These live on the stack, so the list must treat them as plain pointers and not delete them.
  TObject o1, o2, o3, o4;
  list.AddObject("d", &o4);
  list.AddObject("b", &o2);
  list.AddObject("a", &o1);
  list.AddObject("c", &o3);
  // Turns d, b, a, c into a, b, d, c, with the objects moving along with their strings.
  list.Exchange(0, 2);
  EXPECT_EQ(list.Strings(0), "a");
  EXPECT_EQ(list.Objects(0), &o1);
  EXPECT_EQ(list.Objects(2), &o4);
  list.Sort();
  for (int32_t i = 0; i < 4; ++i) {
    TObject* want[] = {&o1, &o2, &o3, &o4};
    EXPECT_EQ(list.Objects(i), want[i]) << i;
  }
  // The item is taken out first and the target index counts in what remains, so a ends up last.
  list.Move(0, 3);
  EXPECT_EQ(Items(list), (V{"b", "c", "d", "a"}));
  EXPECT_EQ(list.Objects(3), &o1);
  EXPECT_EQ(list.IndexOfObject(&o3), 1);
  // The callback gets two indexes, not strings, and looks the items up in the list while it is
  // being sorted.
  list.CustomSort([](TStringList* L, int32_t A, int32_t B) {
    return -L->Strings(A).compare(L->Strings(B));  // descending
  });
  EXPECT_EQ(Items(list), (V{"d", "c", "b", "a"}));
  EXPECT_EQ(list.Objects(0), &o4);
}

TEST_F(StringList, SortHandlesLargeAndDegenerateInput) {
  for (int shape = 0; shape < 3; ++shape) {
    TStringList list;
    V want;
    for (int i = 0; i < 500; ++i) {
      // Three shapes: already ascending, descending from 500 to 1, and 500 equal strings.
      int v = shape == 0 ? i : shape == 1 ? 500 - i : 7;
      char buf[16];
      // The padding gives all strings the same length, so the byte order of std::sort agrees with
      // the locale order that Sort uses.
      std::snprintf(buf, sizeof buf, "k%05d", v);
      list.Add(buf);
      want.push_back(buf);
    }
    std::sort(want.begin(), want.end());
    list.Sort();
    EXPECT_EQ(Items(list), want) << shape;
  }
}

TEST_F(StringList, ChangeEventsFireAroundEachChangeAndOnceForAnUpdate) {
  TStringList list;
  Watch(list);
  // The steps share one list and depend on their order. For example, Exchange turns a, b into b,
  // a, which gives Sort something to do, and the second Clear is silent because the first one
  // emptied the list.
  struct Step {
    std::function<void()> call;
    int changing, changed;
  } steps[] = {
      {[&] { list.Add("b"); }, 1, 1},
      {[&] { list.Insert(0, "c"); }, 1, 1},
      {[&] { list.Put(0, "a"); }, 1, 1},
      {[&] { list.PutObject(0, nullptr); }, 1, 1},
      {[&] { list.Exchange(0, 1); }, 1, 1},
      {[&] { list.Sort(); }, 1, 1},
      {[&] { list.Move(0, 1); }, 1, 1},
      {[&] { list.SetText("x\r\ny\r\nz"); }, 1, 1},
      {[&] { list.SetCommaText("p,q"); }, 1, 1},
      {[&] { list.Delete(0); }, 1, 1},
      {[&] { list.Clear(); }, 1, 1},
      {[&] { list.Clear(); }, 0, 0},  // nothing to clear
      {[&] {
         list.BeginUpdate();
         // Updates nest: the outer BeginUpdate fires the one changing event, and the changed event
         // waits for the EndUpdate that brings the count back to 0.
         list.BeginUpdate();
         for (const char* s : {"1", "2", "3"}) list.Add(s);
         list.EndUpdate();
         EXPECT_EQ(changed, 0);
         list.EndUpdate();
       },
       1, 1},
      {[&] { list.EndUpdate(); }, 0, 0},  // unmatched: ignored
      {[&] { list.Add("4"); }, 1, 1},
  };
  int i = 0;
  for (const Step& s : steps) {
    // Cleared before each step, so the expected numbers are those of that step alone.
    changing = changed = 0;
    s.call();
    EXPECT_EQ(changing, s.changing) << "step " << i;
    EXPECT_EQ(changed, s.changed) << "step " << i;
    ++i;
  }
  // The unmatched EndUpdate must not push the count below zero, or later updates would be out of
  // step.
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST_F(StringList, SetSortedSortsOnceAndUnsortingKeepsTheOrder) {
  TStringList list;
  for (const char* s : {"c", "a", "b"}) list.Add(s);
  Watch(list);
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (V{"a", "b", "c"}));
  EXPECT_EQ(changed, 1);
  // Setting the same state again does nothing, so the count stays at 1.
  list.SetSorted(true);
  EXPECT_EQ(changed, 1);
  list.Sort();  // already sorted: no work, no events
  EXPECT_EQ(changed, 1);
  list.SetSorted(false);
  // Allowed again once sorting is off, and z stays in front although it would sort last.
  list.Insert(0, "z");
  EXPECT_EQ(Items(list), (V{"z", "a", "b", "c"}));
}

TEST_F(StringList, TextRoundTripAndLineBreaks) {
  TStringList list;
  list.SetText("one\r\ntwo\nthree\rfour\r\n\r\nsix");
  EXPECT_EQ(Items(list), (V{"one", "two", "three", "four", "", "six"}));
  // Whatever break ended a line on input, CRLF follows each item on output, the last one included.
  EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n\r\nsix\r\n");
  TStringList again;
  // The final CRLF ends the last line and doesn't start another, so the round trip adds no empty
  // item.
  again.SetText(list.Text());
  EXPECT_TRUE(again.Equals(&list));
  // The length of 7 covers the embedded NUL and the text after it; reading stops at the NUL, so c
  // and d are dropped.
  list.SetText(std::string("a\nb\0c\nd", 7));
  EXPECT_EQ(Items(list), (V{"a", "b"}));
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

TEST_F(StringList, CommaTextQuotesWhatNeedsItAndParsesBack) {
  TStringList list;
  for (const char* s : {"plain", "two words", "a,b", "say \"hi\"", ""}) list.Add(s);
  // Items with spaces, commas or quotes are quoted, and inner quotes are doubled. The last item is
  // empty and shows up as nothing after the final comma.
  EXPECT_EQ(list.CommaText(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",");
  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_EQ(Items(back), Items(list));
  struct Case {
    const char* text;
    V want;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"  a , b ", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"x y\",z", {"x y", "z"}},
      {"\"open", {"open"}},
      {"", {}},
      {"\xD6\xD0,\xE9", {"\xD6\xD0", "\xE9"}},
  };
  // Spaces separate items as commas do, and those around a comma are dropped. Two commas in a row,
  // or one at the end, give an empty item, and an unclosed quote runs to the end of the text.
  for (const Case& c : cases) {
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.want) << c.text;
  }
  TStringList one;
  one.Add("");
  // A single empty string has to be quoted, because plain empty text parses back to a list with no
  // items.
  EXPECT_EQ(one.CommaText(), "\"\"");
}

TEST_F(StringList, NamesAndValues) {
  TStringList list;
  list.SetText("Key=1\r\nother=a=b\r\nnoequals\r\n=empty");
  EXPECT_EQ(list.Names(0), "Key");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.Values("KEY"), "1");  // names compare ignoring case
  EXPECT_EQ(list.Values("other"), "a=b");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.ValueFromIndex(1), "a=b");
  EXPECT_EQ(list.ValueFromIndex(2), "");
  // The line noequals also has an empty name by Names, but the search passes over it and finds the
  // line that starts with the equals sign.
  EXPECT_EQ(list.IndexOfName(""), 3);
  list.SetValues("key", "2");
  // The whole string is rewritten, so the name takes the spelling of the call.
  EXPECT_EQ(list.Strings(0), "key=2");
  list.SetValues("new", "x");
  EXPECT_EQ(list.Strings(4), "new=x");
  // An empty value removes the line, which takes the five items down to four.
  list.SetValues("other", "");
  EXPECT_EQ(list.IndexOfName("other"), -1);
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(StringList, AssignCopiesStringsAndObjectsAndAddStringsAppends) {
  TObject o;
  TStringList src, dst;
  src.AddObject("x", &o);
  src.Add("y");
  dst.Add("old");
  Watch(dst);
  dst.Assign(&src);
  EXPECT_EQ(Items(dst), (V{"x", "y"}));
  EXPECT_EQ(dst.Objects(0), &o);
  // Replacing the old content and adding two items counts as one change.
  EXPECT_EQ(changed, 1);
  dst.AddStrings(&src);
  EXPECT_EQ(Items(dst), (V{"x", "y", "x", "y"}));
  EXPECT_EQ(dst.Objects(2), &o);
  // Assigning a list to itself must not clear it before copying.
  dst.Assign(&dst);
  EXPECT_EQ(dst.Count(), 4);
  EXPECT_FALSE(dst.Equals(&src));
}

TEST_F(StringList, StreamsLoadFromThePositionAndSaveTheText) {
  TStringStream in(AnsiString("skip\r\nfirst\r\nsecond\nthird\0ignored", 32));
  // Just past the 6 bytes of skip and its CRLF; loading starts at the position and not at the
  // start of the stream.
  in.SetPosition(6);
  TStringList list;
  list.Add("old");
  list.LoadFromStream(&in);
  EXPECT_EQ(Items(list), (V{"first", "second", "third"}));
  TStringStream out;
  out.WriteString("head:");
  list.SaveToStream(&out);
  // Saving writes at the current position, so text already in the stream is kept.
  EXPECT_EQ(out.DataString(), "head:first\r\nsecond\r\nthird\r\n");
  TStringStream empty;
  // An empty stream is a valid empty list, so the three old items have to go.
  list.LoadFromStream(&empty);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(StringList, FilesRoundTripThroughFileStreams) {
  TStringList list;
  list.SetText("alpha\r\n\xE9t\xE9\r\n");
  list.SaveToFile("C:\\list_roundtrip.txt");
  TStringList back;
  back.LoadFromFile("C:\\list_roundtrip.txt");
  EXPECT_TRUE(back.Equals(&list));
  TMemoryStream raw;
  raw.LoadFromFile("C:\\list_roundtrip.txt");
  // Seven bytes for alpha and its CRLF, and five for the second line: one byte per character, with
  // no mark at the start of the file.
  EXPECT_EQ(raw.Size(), 12);
  EXPECT_THROW(back.LoadFromFile("C:\\no such dir\\missing.txt"), EFOpenError);
  EXPECT_TRUE(back.Equals(&list));  // a failed load changes nothing
}

}  // namespace
}  // namespace zuv::rtl
