/*
 * Checks the helpers that free, create, copy, resize, merge and search lists of objects and
 * strings. TTracked::alive is the shared measure: the constructor raises it, the destructor lowers
 * it, and 0 after a FreeList means that no tracked object leaked or was freed twice. Cases in
 * which one object sits at several indexes run in a child process, so that a crash fails the test
 * without ending the program. dupIgnore is compared with single Deletes on a second list, change
 * events included.
 */
#include "zuvedazaro/data/listhelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "support/childprocess.h"
#include "zuvedazaro/data/valuelist.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::kelfunction {
namespace {

using rtl::AnsiString;
using rtl::TList;
using rtl::TObject;
using rtl::TStringList;

// Counts live instances and can refuse to be freed once.
class TTracked : public rtl::TPersistent {
  ZUV_CLASS(TTracked, rtl::TPersistent)

 public:
  TTracked() { ++alive; }
  ~TTracked() override { --alive; }
  // Runs before the destructor, so an exception here leaves the object whole and still counted.
  // The flag is cleared first, which lets the next attempt to free the same object succeed.
  void BeforeDestruction() override {
    if (refuse) {
      refuse = false;
      throw rtl::Exception("refused");
    }
  }
  void Assign(rtl::TPersistent* Source) override {
    if (auto* t = dynamic_cast<TTracked*>(Source)) {
      Value = t->Value;
      return;
    }
    TPersistent::Assign(Source);
  }
  int Value = 0;
  bool refuse = false;
  static inline int alive = 0;
};

// Plain fields only, so ZeroObject may clear it.
class TPlain : public TObject {
  ZUV_CLASS(TPlain, TObject)

 public:
  // The starting values are all nonzero, so a field that ZeroObject left alone would show.
  int32_t A = 1;
  double B = 2;
  void* C = this;
};

class TNoDefault : public TObject {
  ZUV_CLASS(TNoDefault, TObject)

 public:
  // With no constructor free of arguments, CreateObj has no way to make one and has to throw.
  explicit TNoDefault(int) {}
};

class TSomeComponent : public rtl::TComponent {
  ZUV_CLASS(TSomeComponent, rtl::TComponent)

 public:
  explicit TSomeComponent(rtl::TComponent* AOwner) : TComponent(AOwner) { made_with_owner = true; }
  bool made_with_owner = false;
};

class TMyStrings : public TStringList {
  ZUV_CLASS(TMyStrings, TStringList)
};

// A class that shares its name with TTracked, as if from another module.
namespace other {
class TTracked : public TObject {
  ZUV_CLASS(TTracked, TObject)
};
}  // namespace other

class ListHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { TTracked::alive = 0; }
};

TEST_F(ListHelpersTest, FreeListFreesNestedListsOnce) {
  // Ownership goes through the outer list: freeing it frees the inner list and its items, and the
  // null entry is skipped. The false asks for the list itself to go too; true empties it and keeps
  // it.
  auto* outer = new TList();
  outer->Add(new TTracked());
  auto* inner = new TList();
  inner->Add(new TTracked());
  inner->Add(new TTracked());
  outer->Add(inner);
  outer->Add(nullptr);
  EXPECT_EQ(TTracked::alive, 3);
  FreeList(outer, false);  // sanitizers catch a double free or leak of the lists
  EXPECT_EQ(TTracked::alive, 0);
}

// The child's part: frees lists in which one object sits at several indexes (ARG names the
// layout) and passes when every object was freed exactly once. A double free crashes it or
// leaves the count below zero.
TEST(FreeListChild, DISABLED_SharedObjects) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  TTracked::alive = 0;
  if (arg == "list") {
    // Three entries but two objects. Freeing entry by entry would free shared again at index 2.
    auto* shared = new TTracked();
    TList list;
    list.Add(shared);
    list.Add(new TTracked());
    list.Add(shared);
    FreeList(&list, true);
    EXPECT_EQ(list.Count(), 0);
  } else if (arg == "nested") {
    // One object in the outer and the inner list, one inner list at two indexes, and a
    // list that holds itself.
    auto* shared = new TTracked();
    auto* inner = new TList();
    inner->Add(shared);
    inner->Add(new TTracked());
    // A list that holds itself would make a plain recursive walk endless, so lists already visited
    // have to be recognised as well as objects.
    inner->Add(inner);
    auto* outer = new TList();
    outer->Add(shared);
    outer->Add(inner);
    outer->Add(inner);
    outer->Add(shared);
    FreeList(outer, false);
  } else if (arg == "strings") {
    auto* shared = new TTracked();
    TStringList list;
    list.AddObject("a", shared);
    list.AddObject("b", new TTracked());
    list.AddObject("c", shared);
    list.AddObject("d", shared);
    FreeList(&list, true);
    EXPECT_EQ(list.Count(), 0);
  } else {
    FAIL() << arg;
  }
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, FreeListFreesAnObjectHeldTwiceOnce) {
  for (const char* layout : {"list", "nested", "strings"}) {
    zuv::test::ChildProcess child;
    ASSERT_TRUE(child.Start("FreeListChild.DISABLED_SharedObjects", layout));
    EXPECT_EQ(child.Finish(20000), 0) << layout;
  }
}

TEST_F(ListHelpersTest, FreeListErrorTakesOutEveryReferenceToAFreedObject) {
  TList list;
  auto* a = new TTracked();
  auto* b = new TTracked();
  list.Add(a);
  list.Add(b);
  list.Add(a);
  // The list is a, b, a. The first entry is freed, then b throws; the a at index 2 would now
  // dangle, so both its entries must be gone and only b is left. b refuses just once, so the
  // second call frees it.
  b->refuse = true;
  EXPECT_THROW(FreeList(&list, true), rtl::Exception);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), b);
  FreeList(&list, true);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, FreeListKeepsAnEmptyUsableList) {
  TList list;
  list.Add(new TTracked());
  FreeList(&list, true);
  EXPECT_EQ(list.Count(), 0);
  list.Add(new TTracked());
  FreeList(&list, true);
  EXPECT_EQ(TTracked::alive, 0);
  // The cast gives the null a list type, which a bare nullptr does not have.
  FreeList(static_cast<TList*>(nullptr), false);
}

TEST_F(ListHelpersTest, FreeListOfAnOwningObjectListFreesOnce) {
  // A TObjectList owns its items by default and frees them itself, so FreeList must not free them
  // a second time.
  auto* list = new rtl::TObjectList();
  list->Add(new TTracked());
  list->Add(new TTracked());
  FreeList(list, false);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, FreeListErrorKeepsTheItemsNotYetFreed) {
  TList list;
  auto* a = new TTracked();
  auto* b = new TTracked();
  auto* c = new TTracked();
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // a is freed, b throws and c is not reached. The list then holds exactly the two live objects,
  // so the caller can call again without touching freed memory.
  b->refuse = true;
  EXPECT_THROW(FreeList(&list, true), rtl::Exception);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), b);
  EXPECT_EQ(list.Get(1), c);
  EXPECT_EQ(TTracked::alive, 2);
  FreeList(&list, true);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, FreeListOfStringsFreesObjects) {
  auto* list = new TStringList();
  list->AddObject("a", new TTracked());
  list->Add("no object");
  list->AddObject("b", new TTracked());
  // Entries without an object are simply dropped. The list was made with new but is kept here, so
  // it can be refilled and then freed by the second call.
  FreeList(list, true);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(TTracked::alive, 0);
  list->AddObject("c", new TTracked());
  FreeList(list, false);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, FreeAllByKind) {
  // The kind is found from the object at run time: a list takes its items along, a string list its
  // attached objects, another object goes alone, and null does nothing.
  auto* list = new TList();
  list->Add(new TTracked());
  FreeAll(list);
  auto* strings = new TStringList();
  strings->AddObject("x", new TTracked());
  FreeAll(strings);
  FreeAll(new TTracked());
  FreeAll(nullptr);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, ZeroObjectClearsFieldsAfterTheClassReference) {
  TPlain p;
  ZeroObject(&p);
  EXPECT_EQ(p.A, 0);
  EXPECT_EQ(p.B, 0.0);
  EXPECT_EQ(p.C, nullptr);
  EXPECT_EQ(p.ClassName(), "TPlain");  // the class reference survives
  ZeroObject(nullptr);
}

TEST_F(ListHelpersTest, CreateObjByClassKind) {
  // String list classes come back as a plain TStringList, be it for the abstract TStrings or for a
  // derived class. The results are smart pointers, and a temporary one is freed at the end of its
  // statement, hence the count of 0 below.
  EXPECT_EQ(CreateObj(rtl::ClassOf<TMyStrings>())->ClassName(), "TStringList");
  EXPECT_EQ(CreateObj(rtl::ClassOf<rtl::TStrings>())->ClassName(), "TStringList");
  EXPECT_EQ(CreateObj(rtl::ClassOf<rtl::TMemoryStream>())->ClassName(), "TMemoryStream");
  EXPECT_EQ(CreateObj(rtl::ClassOf<TList>())->ClassName(), "TList");
  EXPECT_EQ(CreateObj(rtl::ClassOf<rtl::TObjectList>())->ClassName(), "TObjectList");
  auto c = CreateObj(rtl::ClassOf<TSomeComponent>());
  auto* comp = dynamic_cast<TSomeComponent*>(c.get());
  ASSERT_NE(comp, nullptr);
  EXPECT_TRUE(comp->made_with_owner);
  EXPECT_EQ(comp->Owner(), nullptr);
  EXPECT_EQ(CreateObj(rtl::ClassOf<TTracked>())->ClassName(), "TTracked");
  EXPECT_THROW(CreateObj(rtl::ClassOf<TNoDefault>()), rtl::Exception);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, CopyListDataCopiesDeeply) {
  TList source;
  auto* sub = new TList();
  auto* s1 = new TStringList();
  s1->Add("a");
  s1->Add("b");
  auto* s2 = new TStringList();
  s2->Add("c");
  sub->Add(s1);
  sub->Add(s2);
  source.Add(sub);
  auto* t = new TTracked();
  t->Value = 42;
  source.Add(t);
  source.Add(new TPlain());

  TList dest;
  dest.Add(new TTracked());  // freed by the copy
  CopyListData(&source, &dest);
  ASSERT_EQ(dest.Count(), 3);
  auto* copySub = static_cast<TList*>(dest.Get(0));
  // The nested list has to be a new one, since both sides are freed below and a shared sublist
  // would be freed twice.
  ASSERT_NE(copySub, sub);
  EXPECT_EQ(copySub->ClassName(), "TList");
  ASSERT_EQ(copySub->Count(), 2);
  auto* c1 = static_cast<TStringList*>(copySub->Get(0));
  auto* c2 = static_cast<TStringList*>(copySub->Get(1));
  EXPECT_NE(c1, s1);
  EXPECT_EQ(c1->Text(), "a\r\nb\r\n");
  EXPECT_EQ(c2->Text(), "c\r\n");
  EXPECT_EQ(static_cast<TTracked*>(dest.Get(1))->Value, 42);
  EXPECT_EQ(static_cast<TPlain*>(dest.Get(2))->ClassName(), "TPlain");
  // One TTracked is in the source and its copy in dest; the one dest held before is gone.
  EXPECT_EQ(TTracked::alive, 2);
  FreeList(&source, true);
  FreeList(&dest, true);
  EXPECT_EQ(TTracked::alive, 0);
}

TEST_F(ListHelpersTest, SetListLengthAndCopyStrList) {
  TStringList list;
  for (const char* s : {"a", "b", "c"}) list.Add(s);
  // Growing adds empty strings, two here, each shown in Text as a bare line end; shrinking cuts
  // from the end.
  SetListLength(&list, 5);
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\n\r\n\r\n");
  SetListLength(&list, 1);
  EXPECT_EQ(list.Text(), "a\r\n");
  rtl::TStrings* abstract = &list;
  SetListLength(abstract, 0);
  EXPECT_EQ(list.Count(), 0);

  TStringList source, dest;
  for (const char* s : {"x", "y"}) source.Add(s);
  TObject keep;
  // keep is on the stack, so the list must not free it. The copy overwrites strings in place, so
  // the object at index 0 stays although its string changes from "old" to "x"; the surplus third
  // entry is dropped.
  dest.AddObject("old", &keep);
  dest.Add("old2");
  dest.Add("old3");
  CopyStrList(&source, &dest);
  EXPECT_EQ(dest.Text(), "x\r\ny\r\n");
  EXPECT_EQ(dest.GetObject(0), &keep);
  rtl::TStrings* from = &source;
  rtl::TStrings* to = &dest;
  source.Add("z");
  CopyStrList(from, to);
  EXPECT_EQ(dest.Text(), "x\r\ny\r\nz\r\n");

  TStringList sorted;
  // A sorted list sets its own order, so strings cannot be placed by index and the copy throws.
  sorted.Add("q");
  sorted.SetSorted(true);
  EXPECT_THROW(CopyStrList(&source, &sorted), rtl::EStringListError);
  TStringList sortedIgnoring;  // takes a single empty string, then refuses to grow
  sortedIgnoring.SetSorted(true);
  EXPECT_THROW(SetListLength(&sortedIgnoring, 3), rtl::EStringListError);
  EXPECT_EQ(sortedIgnoring.Count(), 1);
}

TEST_F(ListHelpersTest, UnionListAppendsInOrder) {
  int a = 0, b = 0, c = 0;
  TList dest, source;
  dest.Add(&a);
  source.Add(&b);
  source.Add(&c);
  UnionList(&dest, &source);
  ASSERT_EQ(dest.Count(), 3);
  EXPECT_EQ(dest.Get(1), &b);
  EXPECT_EQ(dest.Get(2), &c);
  EXPECT_EQ(source.Count(), 2);
  // Appending a list to itself needs the count taken before the loop: two items become four. A
  // loop that read Count afresh on each pass would never end.
  UnionList(&source, &source);
  ASSERT_EQ(source.Count(), 4);
  EXPECT_EQ(source.Get(2), &b);
  EXPECT_EQ(source.Get(3), &c);
}

TEST_F(ListHelpersTest, MembershipAndDuplicates) {
  TStringList list;
  AddStr(&list, "a");
  AddStr(&list, "A");  // IndexOf of TStringList ignores case
  EXPECT_EQ(list.Count(), 1);
  list.SetCaseSensitive(true);
  AddStr(&list, "A");
  EXPECT_EQ(list.Count(), 2);
  DeleteStr(&list, "a");
  EXPECT_EQ(list.Text(), "A\r\n");
  DeleteStr(&list, "missing");
  EXPECT_EQ(list.Count(), 1);

  TStringList dups;
  TObject o1, o2, o3;
  dups.AddObject("a", &o1);
  dups.Add("b");
  dups.Add("a");
  dups.AddObject("A", &o2);
  dups.AddObject("b", &o3);
  // The list itself ignores case, yet "a" and "A" both stay: dupIgnore compares exactly. The first
  // of equal strings is kept together with its object; o3 leaves the list with the later "b" but
  // must not be freed, being on the stack.
  dupIgnore(&dups);
  EXPECT_EQ(dups.Text(), "a\r\nb\r\nA\r\n");
  EXPECT_EQ(dups.GetObject(0), &o1);
  EXPECT_EQ(dups.GetObject(2), &o2);

  TStringList one;
  one.Add("x");
  dupIgnore(&one);
  EXPECT_EQ(one.Count(), 1);
}

// dupIgnore against the Deletes it stands for (from the last duplicate to the first): the
// same items, objects, values and change events, for both list kinds and inside an update.
template <class List>
void ExpectDupIgnoreAsDeletes(bool InUpdate) {
  // Indexes 2, 4, 5 and 7 repeat an earlier string, which leaves 0, 1, 3 and 6: a, b, A, c.
  const std::vector<std::string> strings = {"a", "b", "a", "A", "b", "b", "c", "a"};
  std::vector<TObject> objects(strings.size());
  // Handlers are attached after filling, so the additions are not recorded, and before
  // BeginUpdate, so its event is. Each value is the original index, which shows where a surviving
  // entry came from.
  auto fill = [&](List& L, std::string& Events) {
    for (std::size_t i = 0; i < strings.size(); ++i) L.AddObject(strings[i], &objects[i]);
    if constexpr (std::is_same_v<List, kelClasses::TValueStringList>) {
      for (int32_t i = 0; i < L.Count(); ++i) L.SetValue(i, std::to_string(i));
    }
    L.SetOnChanging([&](TObject*) { Events += "<"; });
    L.SetOnChange([&](TObject*) { Events += ">"; });
    if (InUpdate) L.BeginUpdate();
  };
  auto state = [](List& L) {
    std::string out;
    for (int32_t i = 0; i < L.Count(); ++i) {
      out += L.Get(i);
      out += '@';
      out += std::to_string(reinterpret_cast<uintptr_t>(L.GetObject(i)));
      if constexpr (std::is_same_v<List, kelClasses::TValueStringList>) {
        out += '=';
        out += L.GetValue(i);
      }
      out += ';';
    }
    return out;
  };
  List mine, reference;
  std::string mine_events, reference_events;
  fill(mine, mine_events);
  fill(reference, reference_events);
  dupIgnore(&mine);
  // From the highest index down, so that a deletion does not shift the ones still to come.
  for (int32_t i : {7, 5, 4, 2}) reference.Delete(i);
  if (InUpdate) {
    mine.EndUpdate();
    reference.EndUpdate();
  }
  EXPECT_EQ(state(mine), state(reference));
  EXPECT_EQ(mine.Text(), "a\r\nb\r\nA\r\nc\r\n");
  EXPECT_EQ(mine_events, reference_events);
  // Four deletions give four pairs; inside an update, BeginUpdate gives the one "<" and EndUpdate
  // the one ">".
  EXPECT_EQ(mine_events, InUpdate ? "<>" : "<><><><>");
}

TEST_F(ListHelpersTest, DupIgnoreGivesTheResultAndEventsOfTheDeletes) {
  for (bool in_update : {false, true}) {
    SCOPED_TRACE(in_update);
    ExpectDupIgnoreAsDeletes<TStringList>(in_update);
    ExpectDupIgnoreAsDeletes<kelClasses::TValueStringList>(in_update);
  }
  // No duplicates: no event at all.
  TStringList unique;
  unique.Add("x");
  unique.Add("X");
  int events = 0;
  unique.SetOnChange([&](TObject*) { ++events; });
  dupIgnore(&unique);
  EXPECT_EQ(unique.Count(), 2);
  EXPECT_EQ(events, 0);
}

// A string list that only has the five operations every TStrings supplies, so that dupIgnore
// goes through the base DeleteMarked.
class TMinimalStrings : public rtl::TStrings {
  ZUV_CLASS(TMinimalStrings, rtl::TStrings)

 public:
  AnsiString Get(int32_t Index) const override { return items_.at(Index); }
  int32_t GetCount() const override { return static_cast<int32_t>(items_.size()); }
  void Clear() override { items_.clear(); }
  void Delete(int32_t Index) override {
    items_.erase(items_.begin() + Index);
    ++deletes;
  }
  void Insert(int32_t Index, const AnsiString& S) override {
    items_.insert(items_.begin() + Index, S);
  }
  int deletes = 0;

 private:
  std::vector<AnsiString> items_;
};

TEST_F(ListHelpersTest, DupIgnoreOfAnyStringListDeletesTheDuplicates) {
  TMinimalStrings list;
  for (const char* s : {"a", "b", "a", "A", "b"}) list.Add(s);
  dupIgnore(&list);
  EXPECT_EQ(list.Text(), "a\r\nb\r\nA\r\n");
  EXPECT_EQ(list.deletes, 2);
  // One mark for a list of three entries: the lengths must match.
  EXPECT_THROW(list.DeleteMarked({true}), rtl::EStringListError);
}

TEST_F(ListHelpersTest, ClassTests) {
  EXPECT_TRUE(IsInheritsFrom(rtl::ClassOf<TTracked>(), rtl::ClassOf<TTracked>()));
  EXPECT_TRUE(IsInheritsFrom(rtl::ClassOf<TTracked>(), rtl::ClassOf<rtl::TPersistent>()));
  EXPECT_FALSE(IsInheritsFrom(rtl::ClassOf<rtl::TPersistent>(), rtl::ClassOf<TTracked>()));
  // Same name, unrelated class: matched by name.
  EXPECT_TRUE(IsInheritsFrom(rtl::ClassOf<other::TTracked>(), rtl::ClassOf<TTracked>()));
  TTracked t;
  EXPECT_TRUE(IsInheritsFrom(&t, rtl::ClassOf<TObject>()));
  EXPECT_FALSE(IsInheritsFrom(static_cast<TObject*>(nullptr), rtl::ClassOf<TObject>()));

  EXPECT_TRUE(ClassNameIn(&t, {"TList", "ttracked"}));
  EXPECT_FALSE(ClassNameIn(&t, {"TPersistent"}));  // the class itself only
  EXPECT_FALSE(ClassNameIn(nullptr, {"TTracked"}));

  EXPECT_TRUE(ObjInClass(&t, {rtl::ClassOf<TList>(), rtl::ClassOf<rtl::TPersistent>()}));
  // Unlike IsInheritsFrom, ObjInClass goes by the class itself, so an unrelated class of the same
  // name does not match.
  EXPECT_FALSE(ObjInClass(&t, {rtl::ClassOf<other::TTracked>()}));
  EXPECT_FALSE(ObjInClass(nullptr, {rtl::ClassOf<TObject>()}));
  EXPECT_EQ(TTracked::alive, 1);
}

TEST_F(ListHelpersTest, IsRunningFollowsLoadingAndDesigning) {
  rtl::TComponent c(nullptr);
  EXPECT_TRUE(IsRunning(&c));
  // IsRunning is false while the component is loading or being designed; Loaded ends the first
  // state, and the test finishes in the second.
  c.BeginLoading();
  EXPECT_FALSE(IsRunning(&c));
  c.Loaded();
  EXPECT_TRUE(IsRunning(&c));
  c.SetDesigning(true);
  EXPECT_FALSE(IsRunning(&c));
}

}  // namespace
}  // namespace zuv::kelfunction
