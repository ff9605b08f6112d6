/*
 * Keeps the ownership tree of components: the owner's list and the child's back pointer are
 * changed as a pair by InsertComponent and RemoveComponent. The constructor and destructor use
 * these two methods to join and leave the component's own owner. SetName and InsertComponent both
 * look through the owner's list first, which keeps non-empty names unique within one owner.
 */
#include "zuvedazaro/platform/rtl/component.h"

#include <algorithm>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_.Include(csDestroying);
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // Unlinked before the delete, so the child's destructor finds no owner and does not call back
    // into the list being emptied.
    last->owner_ = nullptr;
    delete last;
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& NewName) {
  if (NewName == name_) return;
  if (owner_ != nullptr && !NewName.empty()) {
    const TComponent* other = owner_->FindComponent(NewName);
    // Finding itself is no clash, so a component may change just the case of its name, as from
    // edit1 to Edit1.
    if (other != nullptr && other != this) {
      throw EComponentError("A component named " + NewName + " already exists");
    }
  }
  name_ = NewName;
}

TComponent* TComponent::Components(int32_t Index) const {
  if (Index < 0 || Index >= ComponentCount()) {
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  }
  return components_[static_cast<std::size_t>(Index)];
}

TComponent* TComponent::FindComponent(const AnsiString& Name) const {
  if (Name.empty()) return nullptr;
  for (TComponent* c : components_) {
    if (SameText(c->name_, Name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->owner_ == this) return;
  if (!AComponent->name_.empty()) {
    const TComponent* other = FindComponent(AComponent->name_);
    if (other != nullptr) {
      throw EComponentError("A component named " + AComponent->name_ + " already exists");
    }
  }
  // Done after the name check, so a clash throws with the component still in its former owner's
  // list.
  if (AComponent->owner_ != nullptr) AComponent->owner_->RemoveComponent(AComponent);
  components_.push_back(AComponent);
  AComponent->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->owner_ != this) return;
  auto it = std::find(components_.begin(), components_.end(), AComponent);
  if (it != components_.end()) components_.erase(it);
  AComponent->owner_ = nullptr;
}

void TComponent::SetDesigning(bool Value, bool Recurse) {
  SetComponentStateFlag(csDesigning, Value);
  if (!Recurse) return;
  for (TComponent* c : components_) c->SetDesigning(Value, true);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

}  // namespace zuv::rtl
