/*
 * Checks the component tree: ownership and the order of destruction, unique names, state flags and
 * creation through a class reference. Components made with new are handed to an owner that frees
 * them, so most have no matching delete here. TLoggedComponent records its name as it is
 * destroyed, which makes that order visible.
 */
#include "zuvedazaro/platform/rtl/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zuv::rtl {
namespace {

// Records its destruction order in a shared log.
class TLoggedComponent : public TComponent {
  ZUV_CLASS(TLoggedComponent, TComponent)

 public:
  // Components made this way have no log, so their destruction goes unrecorded.
  explicit TLoggedComponent(TComponent* AOwner) : TComponent(AOwner) {}
  TLoggedComponent(TComponent* AOwner, std::vector<AnsiString>* Log, AnsiString Tag)
      : TComponent(AOwner), log_(Log) {
    SetName(std::move(Tag));
  }
  ~TLoggedComponent() override {
    // The base part still exists while this body runs, so the name can still be read.
    if (log_ != nullptr) log_->push_back(Name());
  }

 private:
  std::vector<AnsiString>* log_ = nullptr;
};

TEST(ComponentTest, OwnerFreesOwnedComponentsLastFirst) {
  std::vector<AnsiString> log;
  auto* owner = new TLoggedComponent(nullptr, &log, "Owner");
  auto* a = new TLoggedComponent(owner, &log, "A");
  new TLoggedComponent(owner, &log, "B");
  new TLoggedComponent(a, &log, "A1");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(a->Owner(), owner);
  // The lookup ignores case: "b" finds "B".
  EXPECT_EQ(owner->FindComponent("b")->Name(), "B");
  EXPECT_EQ(owner->FindComponent("A1"), nullptr);  // only directly owned ones
  EXPECT_THROW(owner->Components(2), EListError);
  owner->Free();
  // Each destructor body logs before the base part frees what it owns.
  EXPECT_EQ(log, (std::vector<AnsiString>{"Owner", "B", "A", "A1"}));
}

TEST(ComponentTest, FreeingAnOwnedComponentLeavesItsOwner) {
  TComponent owner(nullptr);
  auto* c = new TComponent(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  // The freed component must take itself off the owner's list, or the owner would free it again at
  // the end of the test.
  c->Free();
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(ComponentTest, NamesAreUniquePerOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Edit1");
  // Names are compared without case, and the refused call leaves the old, empty name in place.
  EXPECT_THROW(b->SetName("EDIT1"), EComponentError);
  EXPECT_EQ(b->Name(), "");
  b->SetName("Edit2");
  // The check for duplicates must skip the component being renamed.
  a->SetName("Edit1");  // its own name again
  TComponent other(nullptr);
  auto* c = new TComponent(&other);
  c->SetName("Edit1");
  // The name clash is found before anything moves, so the component stays with its first owner.
  EXPECT_THROW(owner.InsertComponent(c), EComponentError);
  EXPECT_EQ(c->Owner(), &other);
  c->SetName("Edit3");
  // Inserting a component that already has an owner moves it, so it leaves the other list and
  // can't be freed twice.
  owner.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &owner);
  EXPECT_EQ(other.ComponentCount(), 0);
  EXPECT_EQ(owner.ComponentCount(), 3);
}

TEST(ComponentTest, StateFlagsForLoadingAndDesigning) {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  EXPECT_EQ(owner.ComponentState().Bits(), 0);
  owner.BeginLoading();
  EXPECT_TRUE(owner.ComponentState().Contains(csLoading));
  // The raw bit positions are pinned too: loading is bit 0 and designing is bit 4.
  EXPECT_EQ(owner.ComponentState().Bits(), 1u << 0);
  owner.Loaded();
  EXPECT_FALSE(owner.ComponentState().Contains(csLoading));
  owner.SetDesigning(true);
  EXPECT_EQ(owner.ComponentState().Bits(), 1u << 4);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  // The second argument, false, keeps the change from reaching the child, which stays in design
  // state.
  owner.SetDesigning(false, false);
  EXPECT_FALSE(owner.ComponentState().Contains(csDesigning));
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
}

TEST(ComponentTest, ClassReferenceCreatesThroughTheVirtualConstructor) {
  TClass cls = ClassOf<TLoggedComponent>();
  ASSERT_NE(cls->CreateComponent, nullptr);
  EXPECT_EQ(cls->Create(), nullptr);  // no parameterless constructor
  TComponent owner(nullptr);
  // The new component belongs to the owner passed in, which frees it.
  TObject* made = cls->CreateComponent(&owner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassName(), "TLoggedComponent");
  EXPECT_TRUE(made->InheritsFrom(ClassOf<TComponent>()));
  EXPECT_EQ(owner.ComponentCount(), 1);
}

}  // namespace
}  // namespace zuv::rtl
