// Lists of the platform: TList (pointers), TObjectList (owning), TThreadList (locked),
// TStrings (abstract string list) and TStringList (sorted, duplicates, case sensitivity,
// objects, change events). Index errors raise EListError / EStringListError with the index in
// the message ("List index out of bounds (5)").
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

class TStream;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object that can copy another of a compatible class. Assign asks the source's AssignTo,
// which raises EConvertError "Cannot assign a SOURCECLASS to a DESTCLASS" by default.
class TPersistent : public TObject {
  ZUV_CLASS(TPersistent, TObject)

 public:
  virtual void Assign(TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest);
};

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int32_t(void* Item1, void* Item2)>;

class TList : public TObject {
  ZUV_CLASS(TList, TObject)

 public:
  ~TList() override;
  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  // Growing adds null items; shrinking deletes the items past the new count, last first.
  void SetCount(int32_t NewCount);
  int32_t Capacity() const noexcept { return static_cast<int32_t>(items_.capacity()); }
  void SetCapacity(int32_t NewCapacity);
  void* Items(int32_t Index) const { return Get(Index); }
  void SetItems(int32_t Index, void* Item) { Put(Index, Item); }
  void* Get(int32_t Index) const;
  void Put(int32_t Index, void* Item);
  int32_t Add(void* Item);
  // Index may be Count (append).
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  // Deletes the first occurrence; returns its former index, or -1 (and nothing happens).
  int32_t Remove(void* Item);
  // Takes the first occurrence out without the deleting notification; returns it or null.
  void* Extract(void* Item);
  int32_t IndexOf(void* Item) const noexcept;
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  // Removes the null items.
  void Pack();
  // Quick sort (not stable) of the items; Compare must return 0 for equal items.
  void Sort(const TListSortCompare& Compare);
  // Deletes every item, last first.
  virtual void Clear();
  // The item array, for block copies; valid until the list changes.
  void** List() noexcept { return items_.data(); }

 protected:
  // Called after an item is added and after it is extracted or deleted.
  virtual void Notify(void* Ptr, TListNotification Action);
  [[noreturn]] void Error(const char* Msg, int32_t Data) const;

 private:
  std::vector<void*> items_;
};

// A list of objects that frees them on delete, remove and clear while OwnsObjects is on (the
// default). Exchange and Extract free nothing.
class TObjectList : public TList {
  ZUV_CLASS(TObjectList, TList)

 public:
  TObjectList() = default;
  explicit TObjectList(bool AOwnsObjects) : owns_(AOwnsObjects) {}
  // Frees the objects it owns, last first.
  ~TObjectList() override;
  bool OwnsObjects() const noexcept { return owns_; }
  void SetOwnsObjects(bool Value) noexcept { owns_ = Value; }
  TObject* Items(int32_t Index) const { return static_cast<TObject*>(Get(Index)); }
  void SetItems(int32_t Index, TObject* Obj) { Put(Index, Obj); }
  int32_t Add(TObject* Obj) { return TList::Add(Obj); }
  void Insert(int32_t Index, TObject* Obj) { TList::Insert(Index, Obj); }
  int32_t Remove(TObject* Obj) { return TList::Remove(Obj); }
  int32_t IndexOf(TObject* Obj) const noexcept { return TList::IndexOf(Obj); }
  TObject* Extract(TObject* Obj) { return static_cast<TObject*>(TList::Extract(Obj)); }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool owns_ = true;
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// A TList behind a lock. LockList returns the list with the lock held until UnlockList.
class TThreadList : public TObject {
  ZUV_CLASS(TThreadList, TObject)

 public:
  TThreadList() = default;
  // Adds unless Duplicates is dupIgnore (the default) and Item is there already; dupError
  // raises EListError.
  void Add(void* Item);
  void Remove(void* Item);
  void Clear();
  TList* LockList();
  void UnlockList();
  TDuplicates Duplicates() const noexcept { return dups_; }
  void SetDuplicates(TDuplicates Value) noexcept { dups_ = Value; }

 private:
  std::recursive_mutex lock_;
  TList list_;
  TDuplicates dups_ = dupIgnore;
};

// The abstract string list. Descendants supply Get, GetCount, Clear, Delete and Insert; the
// rest is built on them. Text follows the line rules of TextToLines/LinesToText.
class TStrings : public TPersistent {
  ZUV_CLASS(TStrings, TPersistent)

 public:
  int32_t Count() const { return GetCount(); }
  AnsiString Strings(int32_t Index) const { return Get(Index); }
  void SetStrings(int32_t Index, const AnsiString& S) { Put(Index, S); }
  TObject* Objects(int32_t Index) const { return GetObject(Index); }
  void SetObjects(int32_t Index, TObject* Obj) { PutObject(Index, Obj); }

  virtual AnsiString Get(int32_t Index) const = 0;
  virtual int32_t GetCount() const = 0;
  virtual TObject* GetObject(int32_t Index) const;
  virtual void Put(int32_t Index, const AnsiString& S);
  virtual void PutObject(int32_t Index, TObject* Obj);
  virtual int32_t GetCapacity() const;
  virtual void SetCapacity(int32_t NewCapacity);

  virtual int32_t Add(const AnsiString& S);
  virtual int32_t AddObject(const AnsiString& S, TObject* Obj);
  void Append(const AnsiString& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  virtual void Clear() = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Exchange(int32_t Index1, int32_t Index2);
  // First index of S by CompareStrings, or -1.
  virtual int32_t IndexOf(const AnsiString& S) const;
  int32_t IndexOfName(const AnsiString& Name) const;
  int32_t IndexOfObject(TObject* Obj) const;
  virtual void Insert(int32_t Index, const AnsiString& S) = 0;
  virtual void InsertObject(int32_t Index, const AnsiString& S, TObject* Obj);
  virtual void Move(int32_t CurIndex, int32_t NewIndex);
  // Deletes every item whose entry of Marked (one per item, else the index error) is true,
  // with the result and change events of that many Deletes from the last marked item to the
  // first. This base does exactly that; TStringList does it in one pass.
  virtual void DeleteMarked(const std::vector<bool>& Marked);
  bool Equals(TStrings* Strings) const;
  void Assign(TPersistent* Source) override;

  // Name=value access: Names(i) is the text before the first "=" (empty without one).
  AnsiString Names(int32_t Index) const;
  AnsiString Values(const AnsiString& Name) const;
  // An empty value deletes the entry.
  void SetValues(const AnsiString& Name, const AnsiString& Value);
  AnsiString ValueFromIndex(int32_t Index) const;

  virtual AnsiString Text() const;
  virtual void SetText(const AnsiString& Value);
  // Items separated by commas, quoted with '"' when they hold a blank, comma or quote.
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& Value);

  // Nested; change events wait for the last EndUpdate. An unmatched EndUpdate does nothing.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const noexcept { return update_count_; }

  // Text from the current position to the end of the stream (or the whole file); a NUL ends it.
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream) const;
  virtual void LoadFromFile(const AnsiString& FileName);
  // Writes the file anew through a TFileReplaceStream: the old file stays whole until the new
  // one is complete.
  virtual void SaveToFile(const AnsiString& FileName) const;

 protected:
  // Called with true by the first BeginUpdate and with false by the last EndUpdate.
  virtual void SetUpdateState(bool Updating);
  // < 0, 0, > 0; by default AnsiCompareText (the user locale, ignoring case).
  virtual int32_t CompareStrings(const AnsiString& S1, const AnsiString& S2) const;
  // Raises EStringListError with Msg formatted with Data (Msg holds one %d).
  [[noreturn]] void Error(const char* Msg, int32_t Data) const;

 private:
  int32_t update_count_ = 0;
};

class TStringList;
using TStringListSortCompare =
    std::function<int32_t(TStringList* List, int32_t Index1, int32_t Index2)>;

// The platform's string list. It does not own its objects. While Sorted, Add and AddObject put
// the string in order (Duplicates decides about equal strings), Insert and Put raise
// EStringListError, and IndexOf uses Find. Comparison is AnsiCompareStr when CaseSensitive,
// else AnsiCompareText (both in the user locale).
class TStringList : public TStrings {
  ZUV_CLASS(TStringList, TStrings)

 public:
  TStringList() = default;
  ~TStringList() override;

  AnsiString Get(int32_t Index) const override;
  int32_t GetCount() const override { return static_cast<int32_t>(items_.size()); }
  TObject* GetObject(int32_t Index) const override;
  void Put(int32_t Index, const AnsiString& S) override;
  void PutObject(int32_t Index, TObject* Obj) override;
  int32_t GetCapacity() const override { return static_cast<int32_t>(items_.capacity()); }
  // Raises EStringListError "List capacity out of bounds (N)" below Count.
  void SetCapacity(int32_t NewCapacity) override;

  int32_t Add(const AnsiString& S) override;
  int32_t AddObject(const AnsiString& S, TObject* Obj) override;
  void Clear() override;
  void Delete(int32_t Index) override;
  // In one pass: one OnChanging/OnChange pair per deleted item, as the Deletes give, with
  // the items gone after the first OnChanging.
  void DeleteMarked(const std::vector<bool>& Marked) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  int32_t IndexOf(const AnsiString& S) const override;
  void Insert(int32_t Index, const AnsiString& S) override;
  void InsertObject(int32_t Index, const AnsiString& S, TObject* Obj) override;

  // Binary search of a sorted list: true when S is there; Index is its position or where it
  // would go.
  // With dupAccept, Index is the first of the equal strings.
  virtual bool Find(const AnsiString& S, int32_t& Index) const;
  // Quick sort (not stable) with one OnChanging/OnChange pair; nothing while Sorted. Compare
  // must return 0 for an item against itself: the scans stop only at the pivot.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const noexcept { return sorted_; }
  // Turning it on sorts the list first.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const noexcept { return dups_; }
  void SetDuplicates(TDuplicates Value) noexcept { dups_ = Value; }
  bool CaseSensitive() const noexcept { return case_sensitive_; }
  // A sorted list is sorted again in the new order.
  void SetCaseSensitive(bool Value);

  const TNotifyEvent& OnChange() const noexcept { return on_change_; }
  void SetOnChange(TNotifyEvent Event) { on_change_ = std::move(Event); }
  const TNotifyEvent& OnChanging() const noexcept { return on_changing_; }
  void SetOnChanging(TNotifyEvent Event) { on_changing_ = std::move(Event); }

 protected:
  // Fire OnChange / OnChanging unless an update is in progress.
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool Updating) override;
  int32_t CompareStrings(const AnsiString& S1, const AnsiString& S2) const override;
  // Inserts without the sorted check.
  virtual void InsertItem(int32_t Index, const AnsiString& S, TObject* Obj);

 private:
  struct Item {
    AnsiString String;
    TObject* Object = nullptr;
  };
  void CheckIndex(int32_t Index) const;
  // Swaps strings and objects of two items: no checks, no events.
  void ExchangeItems(int32_t Index1, int32_t Index2) noexcept;
  // The order of Sort: CompareStrings over the strings of the two items.
  static int32_t CompareItemStrings(TStringList* List, int32_t Index1, int32_t Index2);
  void QuickSort(int32_t L, int32_t R, const TStringListSortCompare& Compare);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  TDuplicates dups_ = dupIgnore;
  TNotifyEvent on_change_;
  TNotifyEvent on_changing_;
};

}  // namespace zuv::rtl
