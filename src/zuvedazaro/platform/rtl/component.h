// TComponent: a persistent object with an owner, a name and the components it owns (freed
// with it, last first), and the component state flags that tell whether it is being loaded
// from a stream or designed. Component classes are created through their class reference's
// CreateComponent factory (the virtual constructor taking the owner).
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

// The flags of a component's state, as bit numbers of TComponentState.
enum TComponentStateFlag : uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};

// A set of TComponentStateFlag: bit N is flag N.
class TComponentState {
 public:
  constexpr TComponentState() noexcept = default;
  constexpr explicit TComponentState(uint16_t Bits) noexcept : bits_(Bits) {}
  constexpr bool Contains(TComponentStateFlag Flag) const noexcept {
    return (bits_ >> Flag & 1u) != 0;
  }
  constexpr void Include(TComponentStateFlag Flag) noexcept {
    bits_ = static_cast<uint16_t>(bits_ | 1u << Flag);
  }
  constexpr void Exclude(TComponentStateFlag Flag) noexcept {
    bits_ = static_cast<uint16_t>(bits_ & ~(1u << Flag));
  }
  constexpr uint16_t Bits() const noexcept { return bits_; }
  friend constexpr bool operator==(TComponentState, TComponentState) = default;

 private:
  uint16_t bits_ = 0;
};

// A clash of component names among the components of one owner.
ZUV_DECLARE_EXCEPTION(EComponentError, Exception);

class TComponent : public TPersistent {
  ZUV_CLASS(TComponent, TPersistent)

 public:
  // Inserts itself into AOwner's components when AOwner is not null; the owner then frees it.
  explicit TComponent(TComponent* AOwner);
  // Frees the owned components (last first) and leaves the owner's list.
  ~TComponent() override;

  TComponent* Owner() const noexcept { return owner_; }
  const AnsiString& Name() const noexcept { return name_; }
  // Names are unique among the components of one owner, ignoring ASCII case; a clash raises
  // EComponentError "A component named NAME already exists". The empty name never clashes.
  virtual void SetName(const AnsiString& NewName);
  int32_t ComponentCount() const noexcept { return static_cast<int32_t>(components_.size()); }
  // Raises EListError for an index outside 0..ComponentCount-1.
  TComponent* Components(int32_t Index) const;
  // The owned component named Name (ignoring ASCII case), or null.
  TComponent* FindComponent(const AnsiString& Name) const;
  // Takes over AComponent (removing it from its former owner first).
  void InsertComponent(TComponent* AComponent);
  // Releases AComponent from this owner without freeing it.
  void RemoveComponent(TComponent* AComponent);

  TComponentState ComponentState() const noexcept { return state_; }
  // Design mode for this component and, when Recurse is set, the components it owns.
  void SetDesigning(bool Value, bool Recurse = true);
  // Marks the component as being loaded; the reader calls Loaded when it is complete.
  void BeginLoading() noexcept { state_.Include(csLoading); }
  // Called when loading is complete: clears csLoading. Descendants extend it.
  virtual void Loaded();

 protected:
  void SetComponentStateFlag(TComponentStateFlag Flag, bool On) noexcept {
    On ? state_.Include(Flag) : state_.Exclude(Flag);
  }

 private:
  TComponent* owner_ = nullptr;
  AnsiString name_;
  std::vector<TComponent*> components_;
  TComponentState state_;
};

}  // namespace zuv::rtl
