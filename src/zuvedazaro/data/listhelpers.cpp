#include "zuvedazaro/data/listhelpers.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::kelfunction {

using rtl::TList;
using rtl::TObject;
using rtl::TStringList;
using rtl::TStrings;

namespace {

// Switches an owning TObjectList off for the duration, so that clearing it after the items
// were freed one by one frees nothing a second time.
class OwnershipPause {
 public:
  explicit OwnershipPause(TList* List) : list_(dynamic_cast<rtl::TObjectList*>(List)) {
    if (list_ != nullptr) {
      owned_ = list_->OwnsObjects();
      list_->SetOwnsObjects(false);
    }
  }
  ~OwnershipPause() {
    if (list_ != nullptr) list_->SetOwnsObjects(owned_);
  }
  OwnershipPause(const OwnershipPause&) = delete;
  OwnershipPause& operator=(const OwnershipPause&) = delete;

 private:
  rtl::TObjectList* list_;
  bool owned_ = false;
};

template <class List>
void ResizeStrings(List* L, int32_t N) {
  while (L->Count() > N) L->Delete(L->Count() - 1);
  while (L->Count() < N) {
    const int32_t before = L->Count();
    L->Add(rtl::AnsiString());
    // A sorted list that ignores duplicates takes one empty string only; adding more would
    // never end.
    if (L->Count() == before) throw rtl::EStringListError(rtl::SSortedListError);
  }
}

template <class List>
void CopyStrings(List* Source, List* Dest) {
  const int32_t n = Source->Count();
  SetListLength(Dest, n);
  for (int32_t i = 0; i < n; ++i) Dest->Put(i, Source->Get(i));
}

}  // namespace

namespace {

// Frees the items of List once each, whatever number of indexes (in this list or in nested
// ones) hold them; Freed collects what is gone, the lists included.
void FreeListOnce(TList* List, bool KeepList, std::unordered_set<const void*>& Freed) {
  Freed.insert(List);  // a list that holds itself is not freed from inside
  {
    OwnershipPause pause(List);
    const int32_t n = List->Count();
    for (int32_t i = 0; i < n; ++i) {
      auto* item = static_cast<TObject*>(List->Get(i));
      if (item == nullptr || !Freed.insert(item).second) continue;
      try {
        if (auto* sub = dynamic_cast<TList*>(item)) {
          FreeListOnce(sub, false, Freed);
        } else {
          item->Free();
        }
      } catch (...) {
        // The item that raised is still there (a nested list keeps its own remainder); take
        // out every reference to what was freed so the list holds only live objects.
        Freed.erase(item);
        for (int32_t k = n - 1; k >= 0; --k) {
          const void* p = List->Get(k);
          if (k != i && p != List && Freed.count(p) != 0) List->Delete(k);
        }
        throw;
      }
    }
    List->Clear();
  }
  if (!KeepList) List->Free();
}

}  // namespace

void FreeList(TList* List, bool KeepList) {
  if (List == nullptr) return;
  std::unordered_set<const void*> freed;
  FreeListOnce(List, KeepList, freed);
}

void FreeList(TStrings* List, bool KeepList) {
  if (List == nullptr) return;
  // One object may be associated with several items: it is freed at the first, and every
  // item that holds it lets go of it at once, so none is left pointing at freed memory.
  std::unordered_map<const TObject*, std::vector<int32_t>> holders;
  const int32_t n = List->Count();
  for (int32_t i = 0; i < n; ++i) {
    if (TObject* obj = List->GetObject(i)) holders[obj].push_back(i);
  }
  for (int32_t i = 0; i < n; ++i) {
    TObject* obj = List->GetObject(i);
    if (obj == nullptr) continue;
    obj->Free();
    for (const int32_t k : holders[obj]) List->PutObject(k, nullptr);
  }
  List->Clear();
  if (!KeepList) List->Free();
}

void FreeAll(TObject* Obj) {
  if (auto* list = dynamic_cast<TList*>(Obj)) {
    FreeList(list, false);
  } else if (auto* strings = dynamic_cast<TStringList*>(Obj)) {
    FreeList(static_cast<TStrings*>(strings), false);
  } else {
    rtl::Free(Obj);
  }
}

void ZeroObject(TObject* Obj) {
  if (Obj == nullptr) return;
  const std::size_t size = Obj->InstanceSize();
  const std::size_t skip = sizeof(void*);  // the class reference (vtable pointer)
  if (size <= skip) return;
  std::memset(reinterpret_cast<unsigned char*>(static_cast<void*>(Obj)) + skip, 0, size - skip);
}

std::unique_ptr<TObject> CreateObj(rtl::TClass Class) {
  if (Class == nullptr) throw rtl::Exception("Cannot create an instance of a null class");
  TObject* obj = nullptr;
  if (rtl::ClassInheritsFrom(Class, rtl::ClassOf<rtl::TComponent>()) &&
      Class->CreateComponent != nullptr) {
    obj = Class->CreateComponent(nullptr);
  } else if (rtl::ClassInheritsFrom(Class, rtl::ClassOf<TStrings>())) {
    obj = new TStringList();
  } else if (rtl::SameText(Class->Name, "TMemoryStream")) {
    obj = new rtl::TMemoryStream();
  } else if (rtl::SameText(Class->Name, "TList")) {
    obj = new TList();
  } else if (Class->Create != nullptr) {
    obj = Class->Create();
  }
  if (obj == nullptr) {
    throw rtl::Exception(std::string("Cannot create an instance of ") + Class->Name);
  }
  return std::unique_ptr<TObject>(obj);
}

void CopyListData(TList* Source, TList* Dest) {
  FreeList(Dest, true);
  const int32_t n = Source->Count();
  for (int32_t i = 0; i < n; ++i) {
    auto* item = static_cast<TObject*>(Source->Get(i));
    if (item == nullptr) {
      Dest->Add(nullptr);
      continue;
    }
    std::unique_ptr<TObject> copy = CreateObj(item->ClassType());
    if (auto* sub = dynamic_cast<TList*>(item)) {
      CopyListData(sub, static_cast<TList*>(copy.get()));
    } else if (auto* from = dynamic_cast<rtl::TPersistent*>(item)) {
      static_cast<rtl::TPersistent*>(copy.get())->Assign(from);
    }
    Dest->Add(copy.get());
    copy.release();
  }
}

void SetListLength(TStrings* List, int32_t N) { ResizeStrings(List, N); }
void SetListLength(TStringList* List, int32_t N) { ResizeStrings(List, N); }
void CopyStrList(TStrings* Source, TStrings* Dest) { CopyStrings(Source, Dest); }
void CopyStrList(TStringList* Source, TStringList* Dest) { CopyStrings(Source, Dest); }

void UnionList(TList* Dest, TList* Source) {
  const int32_t old = Dest->Count();
  const int32_t n = Source->Count();
  if (n == 0) return;
  Dest->SetCount(old + n);
  // After the resize, so that Source == Dest reads the grown array.
  std::memmove(Dest->List() + old, Source->List(), static_cast<std::size_t>(n) * sizeof(void*));
}

void AddStr(TStrings* List, const rtl::AnsiString& S) {
  if (List->IndexOf(S) == -1) List->Add(S);
}

void DeleteStr(TStrings* List, const rtl::AnsiString& S) {
  const int32_t i = List->IndexOf(S);
  if (i >= 0) List->Delete(i);
}

void dupIgnore(TStrings* List) {
  const int32_t n = List->Count();
  if (n < 2) return;
  // An item goes exactly when an earlier item has the same bytes, whatever is deleted
  // first, so one forward pass finds them all; the list then drops them in one pass.
  std::vector<rtl::AnsiString> strings;
  strings.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) strings.push_back(List->Get(i));
  std::unordered_set<std::string_view> seen;
  seen.reserve(static_cast<std::size_t>(n));
  std::vector<bool> doomed(static_cast<std::size_t>(n), false);
  bool any = false;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (!seen.insert(strings[i]).second) any = doomed[i] = true;
  }
  if (any) List->DeleteMarked(doomed);
}

bool IsInheritsFrom(rtl::TClass Class, rtl::TClass Ancestor) {
  if (Ancestor == nullptr) return false;
  for (rtl::TClass c = Class; c != nullptr; c = c->Parent) {
    if (rtl::SameText(c->Name, Ancestor->Name)) return true;
  }
  return false;
}

bool IsInheritsFrom(const TObject* Obj, rtl::TClass Ancestor) {
  return Obj != nullptr && IsInheritsFrom(Obj->ClassType(), Ancestor);
}

bool ClassNameIn(const TObject* Obj, const std::vector<rtl::AnsiString>& Names) {
  if (Obj == nullptr) return false;
  const char* name = Obj->ClassType()->Name;
  for (const rtl::AnsiString& n : Names) {
    if (rtl::SameText(name, n)) return true;
  }
  return false;
}

bool ObjInClass(const TObject* Obj, const std::vector<rtl::TClass>& Classes) {
  if (Obj == nullptr) return false;
  for (rtl::TClass c : Classes) {
    if (Obj->InheritsFrom(c)) return true;
  }
  return false;
}

bool IsRunning(const rtl::TComponent* Component) {
  if (Component == nullptr) return false;
  const rtl::TComponentState s = Component->ComponentState();
  return !s.Contains(rtl::csLoading) && !s.Contains(rtl::csDesigning);
}

}  // namespace zuv::kelfunction
