// TValueStringList: a string list whose items carry a second string, the value, besides the
// string and the associated object. It behaves like the platform's TStringList in sorting,
// duplicates, case sensitivity and change events, and the value travels with its item. It
// stores itself to a stream as string/value pairs, each string as a little-endian 16-bit
// length and its bytes, with no header and no count. Objects are never owned. Not
// thread-safe: callers serialise access.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelClasses {

struct TValueStringItem {
  rtl::AnsiString String;  // the key text that Get, sorting, IndexOf and Find use
  rtl::AnsiString Value;
  rtl::TObject* Object = nullptr;  // not owned
};
using TValueStringItemList = std::vector<TValueStringItem>;

class TValueStringList;
// < 0, 0, > 0 as item Index1 sorts before, with or after item Index2.
using TValueStringListSortCompare = int32_t (*)(TValueStringList* List, int32_t Index1,
                                                int32_t Index2);

// Index, sorted-list and duplicate errors are EStringListError raised through TStrings::Error;
// a call that raises leaves the list unchanged.
class TValueStringList : public rtl::TStrings {
  ZUV_CLASS(TValueStringList, rtl::TStrings)

 public:
  // The longest String or Value the stream format can carry.
  static constexpr int32_t MaxStoredLength = 65535;

  TValueStringList() = default;
  // Detaches the events first, so none fires while the items are released.
  ~TValueStringList() override;

  rtl::AnsiString Get(int32_t Index) const override;
  // Virtual, as Get is: SaveToStream stores what these two give.
  virtual rtl::AnsiString GetValue(int32_t Index) const;
  rtl::TObject* GetObject(int32_t Index) const override;
  int32_t GetCount() const override { return count_; }
  int32_t GetCapacity() const override { return static_cast<int32_t>(items_.size()); }
  // A capacity below Count (or negative) raises the capacity error "List capacity out of
  // bounds (N)" and changes nothing, so no item is ever dropped by it.
  void SetCapacity(int32_t NewCapacity) override;

  // Sorted lists raise the sorted-list error for Put and SetValue; PutObject is allowed.
  void Put(int32_t Index, const rtl::AnsiString& S) override;
  void SetValue(int32_t Index, const rtl::AnsiString& Value);
  void PutObject(int32_t Index, rtl::TObject* Obj) override;

  int32_t Add(const rtl::AnsiString& S) override;
  int32_t AddObject(const rtl::AnsiString& S, rtl::TObject* Obj) override;
  int32_t AddValue(const rtl::AnsiString& S, const rtl::AnsiString& Value);
  // Appends (unsorted) or puts S in order (sorted); an equal string is ignored (returning its
  // index), accepted, or refused with the duplicate error, as Duplicates says.
  int32_t AddValueObject(const rtl::AnsiString& S, const rtl::AnsiString& Value,
                         rtl::TObject* Obj);
  void Insert(int32_t Index, const rtl::AnsiString& S) override;
  void InsertObject(int32_t Index, const rtl::AnsiString& S, rtl::TObject* Obj) override;
  // Index may be Count; sorted lists raise the sorted-list error.
  void InsertValueObject(int32_t Index, const rtl::AnsiString& S, const rtl::AnsiString& Value,
                         rtl::TObject* Obj);

  // Empties the list and frees the item buffer (Capacity 0). Objects are not freed.
  void Clear() override;
  void Delete(int32_t Index) override;
  // In one pass, with one Changing/Changed pair per deleted item as the Deletes give; the
  // items are gone after the first Changing.
  void DeleteMarked(const std::vector<bool>& Marked) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  // Sorted: the index from Find or -1; else the first index comparing equal, or -1.
  int32_t IndexOf(const rtl::AnsiString& S) const override;

  // Binary search of a sorted list with CompareStrings: true when S is there. Index is its
  // position (the first of equal ones unless Duplicates is dupAccept) or where it would go.
  virtual bool Find(const rtl::AnsiString& S, int32_t& Index) const;
  // The value of the item whose string is S: true and Value set, or false with Value as it was.
  bool GetStringValue(const rtl::AnsiString& S, rtl::AnsiString& Value) const;
  // The value of S's item, or an empty string.
  rtl::AnsiString StringValue(const rtl::AnsiString& S) const;

  virtual void Sort();
  // Nothing while Sorted or with fewer than two items; else sorts with Compare between one
  // Changing and one Changed. The partition scans stop only at the pivot item, so Compare must
  // be a consistent order that gives 0 for an item against itself.
  virtual void CustomSort(TValueStringListSortCompare Compare);

  // Writes Get(I) and GetValue(I) for I = 0 to Count - 1. A String or Value longer than
  // MaxStoredLength raises EWriteError naming the item before anything is written; a short
  // write raises EWriteError.
  void SaveToStream(rtl::TStream* Stream) const override;
  // Adds (through AddValue, between BeginUpdate and EndUpdate) every pair that the stream
  // holds whole from its current position; reading stops quietly at the first incomplete
  // record, and a pair cut short is not added. The list is not cleared first.
  void LoadFromStream(rtl::TStream* Stream) override;

  bool Sorted() const noexcept { return sorted_; }
  // Switching on sorts first.
  void SetSorted(bool Value);
  rtl::TDuplicates Duplicates() const noexcept { return dups_; }
  void SetDuplicates(rtl::TDuplicates Value) noexcept { dups_ = Value; }
  bool CaseSensitive() const noexcept { return case_sensitive_; }
  // A sorted list is sorted again with the new comparison, so Find stays valid.
  void SetCaseSensitive(bool Value);

  const rtl::TNotifyEvent& OnChange() const noexcept { return on_change_; }
  void SetOnChange(rtl::TNotifyEvent Event) { on_change_ = std::move(Event); }
  const rtl::TNotifyEvent& OnChanging() const noexcept { return on_changing_; }
  void SetOnChanging(rtl::TNotifyEvent Event) { on_changing_ = std::move(Event); }

  // Swaps string, value and object of two items: no checks, no events.
  void ExchangeItems(int32_t Index1, int32_t Index2) noexcept;

 protected:
  // Fire OnChange / OnChanging when no update is in progress.
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool Updating) override;
  // The user-locale comparison, with case when CaseSensitive.
  int32_t CompareStrings(const rtl::AnsiString& S1, const rtl::AnsiString& S2) const override;
  // Inserts without the sorted check, growing the buffer as needed.
  virtual void InsertItem(int32_t Index, const rtl::AnsiString& S, const rtl::AnsiString& Value,
                          rtl::TObject* Obj);
  // Capacity + Capacity / 4 above 64 entries, + 16 above 8, else + 4.
  void Grow();
  // Hoare partition with a pivot that follows its item; recursion into the smaller part only.
  void QuickSort(int32_t L, int32_t R, TValueStringListSortCompare Compare);

 private:
  static int32_t CompareItems(TValueStringList* List, int32_t Index1, int32_t Index2);
  void CheckIndex(int32_t Index) const;
  void ResortItems();

  TValueStringItemList items_;  // Capacity entries; the first count_ are in use
  int32_t count_ = 0;
  bool sorted_ = false;
  rtl::TDuplicates dups_ = rtl::dupIgnore;
  bool case_sensitive_ = false;
  rtl::TNotifyEvent on_change_;
  rtl::TNotifyEvent on_changing_;
};

}  // namespace zuv::kelClasses
