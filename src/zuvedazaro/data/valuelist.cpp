/*
 * Keeps string, value and object together in one vector whose size is the capacity; count_ says
 * how many leading entries are in use. Adding goes through AddValueObject, which asks Find for the
 * position when the list is sorted, and inserting through InsertValueObject; both end in
 * InsertItem, which grows the buffer and shifts the entries. Put and the Insert methods refuse a
 * sorted list, because the binary search in Find relies on the order. Sorting moves items through
 * ExchangeItems. Saving and loading turn the pairs into length-prefixed records and back, and
 * loaded pairs pass through the same adding path.
 */
#include "zuvedazaro/data/valuelist.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/listsort.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::kelClasses {

using rtl::AnsiString;
using rtl::TObject;

namespace {

// Reads Count bytes, taking as many turns as the stream needs; false when it ends first.
bool ReadFully(rtl::TStream* Stream, char* Buffer, int32_t Count) {
  // Read may deliver less than asked, so the loop goes on until Count is used up. A Count of 0
  // succeeds without touching the stream, which is how an empty string is read.
  while (Count > 0) {
    const int32_t got = Stream->Read(Buffer, Count);
    if (got <= 0) return false;
    Buffer += got;
    Count -= got;
  }
  return true;
}

// One length-prefixed string; false when the stream does not hold it whole.
bool ReadRecord(rtl::TStream* Stream, AnsiString& Out) {
  unsigned char len[2];
  if (!ReadFully(Stream, reinterpret_cast<char*>(len), 2)) return false;
  // Low byte first: the bytes 0x2C 0x01 give 44 + 256 = 300.
  const int32_t n = len[0] | len[1] << 8;
  Out.resize(static_cast<std::size_t>(n));
  return ReadFully(Stream, Out.data(), n);
}

void AppendRecord(std::string& Out, const AnsiString& S) {
  // The cast would cut a longer size down to 16 bits, so SaveToStream has to reject such strings
  // before it calls this.
  const auto n = static_cast<uint16_t>(S.size());
  Out.push_back(static_cast<char>(n & 0xFF));
  Out.push_back(static_cast<char>(n >> 8));
  Out.append(S);
}

}  // namespace

TValueStringList::~TValueStringList() {
  on_change_ = nullptr;
  on_changing_ = nullptr;
}

void TValueStringList::CheckIndex(int32_t Index) const {
  // Tested against count_ and not the vector's size: the spare entries behind count_ exist and
  // would otherwise be returned as empty items.
  if (Index < 0 || Index >= count_) Error(rtl::SListIndexError, Index);
}

AnsiString TValueStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return items_[static_cast<std::size_t>(Index)].String;
}

AnsiString TValueStringList::GetValue(int32_t Index) const {
  CheckIndex(Index);
  return items_[static_cast<std::size_t>(Index)].Value;
}

TObject* TValueStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return items_[static_cast<std::size_t>(Index)].Object;
}

void TValueStringList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < count_) Error(rtl::SListCapacityError, NewCapacity);
  items_.resize(static_cast<std::size_t>(NewCapacity));
  // Lowering the size does not release memory by itself, so the vector is asked to give back the
  // surplus.
  if (items_.capacity() > items_.size()) items_.shrink_to_fit();
}

void TValueStringList::Grow() {
  const int32_t cap = GetCapacity();
  // Starting from an empty buffer, the capacity goes 0, 4, 8, 12, 28, 44, 60, 76, 95.
  const int32_t delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
  SetCapacity(cap + delta);
}

void TValueStringList::Put(int32_t Index, const AnsiString& S) {
  // The sorted check comes first, so a bad index on a sorted list is reported as the sorted-list
  // error.
  if (sorted_) Error(rtl::SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  items_[static_cast<std::size_t>(Index)].String = S;
  Changed();
}

void TValueStringList::SetValue(int32_t Index, const AnsiString& Value) {
  if (sorted_) Error(rtl::SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  items_[static_cast<std::size_t>(Index)].Value = Value;
  Changed();
}

// Needs no sorted check, since objects take no part in the comparison.
void TValueStringList::PutObject(int32_t Index, TObject* Obj) {
  CheckIndex(Index);
  Changing();
  items_[static_cast<std::size_t>(Index)].Object = Obj;
  Changed();
}

int32_t TValueStringList::Add(const AnsiString& S) { return AddValueObject(S, AnsiString(), nullptr); }

int32_t TValueStringList::AddObject(const AnsiString& S, TObject* Obj) {
  return AddValueObject(S, AnsiString(), Obj);
}

int32_t TValueStringList::AddValue(const AnsiString& S, const AnsiString& Value) {
  return AddValueObject(S, Value, nullptr);
}

int32_t TValueStringList::AddValueObject(const AnsiString& S, const AnsiString& Value,
                                         TObject* Obj) {
  // Stays at the end for an unsorted list. Find overwrites it even when it returns false, and then
  // it is the place that keeps the order.
  int32_t index = count_;
  if (sorted_ && Find(S, index)) {
    // The item already there keeps its own value and object; the ones passed in are dropped.
    if (dups_ == rtl::dupIgnore) return index;
    if (dups_ == rtl::dupError) Error(rtl::SDuplicateString, 0);
  }
  InsertItem(index, S, Value, Obj);
  return index;
}

void TValueStringList::Insert(int32_t Index, const AnsiString& S) {
  InsertValueObject(Index, S, AnsiString(), nullptr);
}

void TValueStringList::InsertObject(int32_t Index, const AnsiString& S, TObject* Obj) {
  InsertValueObject(Index, S, AnsiString(), Obj);
}

void TValueStringList::InsertValueObject(int32_t Index, const AnsiString& S,
                                         const AnsiString& Value, TObject* Obj) {
  if (sorted_) Error(rtl::SSortedListError, 0);
  if (Index < 0 || Index > count_) Error(rtl::SListIndexError, Index);
  InsertItem(Index, S, Value, Obj);
}

void TValueStringList::InsertItem(int32_t Index, const AnsiString& S, const AnsiString& Value,
                                  TObject* Obj) {
  Changing();
  if (count_ == GetCapacity()) Grow();
  // Taken after Grow, because resizing may move the buffer and would invalidate an earlier
  // iterator.
  auto first = items_.begin() + Index;
  // Works from the last item down so that no entry is overwritten before it has moved: with 3
  // items and Index 1, item 2 goes to 3, then item 1 to 2.
  std::move_backward(first, items_.begin() + count_, items_.begin() + count_ + 1);
  first->String = S;
  first->Value = Value;
  first->Object = Obj;
  ++count_;
  Changed();
}

void TValueStringList::Clear() {
  // An empty list fires no events and keeps the capacity it has.
  if (count_ == 0) return;
  Changing();
  // Swapping with an empty temporary frees the buffer, which the vector's own clear would keep.
  TValueStringItemList().swap(items_);
  count_ = 0;
  Changed();
}

void TValueStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  std::move(items_.begin() + Index + 1, items_.begin() + count_, items_.begin() + Index);
  --count_;
  // The vacated slot is reset so that it holds on to no text and no object pointer.
  items_[static_cast<std::size_t>(count_)] = TValueStringItem();
  Changed();
}

void TValueStringList::DeleteMarked(const std::vector<bool>& Marked) {
  if (Marked.size() != static_cast<std::size_t>(count_)) {
    Error(rtl::SListIndexError, static_cast<int32_t>(Marked.size()));
  }
  const auto doomed = std::count(Marked.begin(), Marked.end(), true);
  if (doomed == 0) return;
  Changing();
  std::size_t kept = 0;
  // Kept items slide down in their old order. With items 1 and 3 of four marked, item 2 moves to
  // slot 1 and slots 2 and 3 are emptied below. The test on kept avoids moving an item onto
  // itself.
  for (std::size_t i = 0; i < Marked.size(); ++i) {
    if (!Marked[i]) {
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
  }
  // The released entries stay in the buffer as empty items, as Delete leaves them.
  for (std::size_t i = kept; i < Marked.size(); ++i) items_[i] = TValueStringItem();
  count_ = static_cast<int32_t>(kept);
  Changed();
  // One pair has already fired around the removal, so three deleted items give two more here.
  for (auto k = doomed; k > 1; --k) {
    Changing();
    Changed();
  }
}

void TValueStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

void TValueStringList::ExchangeItems(int32_t Index1, int32_t Index2) noexcept {
  if (Index1 == Index2) return;
  TValueStringItem& a = items_[static_cast<std::size_t>(Index1)];
  TValueStringItem& b = items_[static_cast<std::size_t>(Index2)];
  a.String.swap(b.String);
  a.Value.swap(b.Value);
  std::swap(a.Object, b.Object);
}

bool TValueStringList::Find(const AnsiString& S, int32_t& Index) const {
  bool found = false;
  int32_t l = 0;
  int32_t h = count_ - 1;
  while (l <= h) {
    // Added as unsigned, so the sum of two large indexes cannot overflow.
    const int32_t i = static_cast<int32_t>((static_cast<uint32_t>(l) + static_cast<uint32_t>(h)) >> 1);
    const int32_t c = CompareStrings(items_[static_cast<std::size_t>(i)].String, S);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        // Ends the search at the first hit; with dupAccept it goes on to the left and ends at the
        // first equal item. For "b" in a, b, b, b, c the result is index 2 without dupAccept and
        // index 1 with it.
        if (dups_ != rtl::dupAccept) l = i;
      }
    }
  }
  Index = l;
  return found;
}

int32_t TValueStringList::IndexOf(const AnsiString& S) const {
  if (sorted_) {
    int32_t index = 0;
    return Find(S, index) ? index : -1;
  }
  for (int32_t i = 0; i < count_; ++i) {
    if (CompareStrings(items_[static_cast<std::size_t>(i)].String, S) == 0) return i;
  }
  return -1;
}

bool TValueStringList::GetStringValue(const AnsiString& S, AnsiString& Value) const {
  const int32_t i = IndexOf(S);
  if (i < 0) return false;
  Value = items_[static_cast<std::size_t>(i)].Value;
  return true;
}

AnsiString TValueStringList::StringValue(const AnsiString& S) const {
  AnsiString value;
  GetStringValue(S, value);
  return value;
}

int32_t TValueStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  return case_sensitive_ ? rtl::AnsiCompareStr(S1, S2) : rtl::AnsiCompareText(S1, S2);
}

// Static, so that it fits the plain function pointer CustomSort takes. The indexes are not
// checked.
int32_t TValueStringList::CompareItems(TValueStringList* List, int32_t Index1, int32_t Index2) {
  return List->CompareStrings(List->items_[static_cast<std::size_t>(Index1)].String,
                              List->items_[static_cast<std::size_t>(Index2)].String);
}

void TValueStringList::Sort() { CustomSort(&CompareItems); }

void TValueStringList::CustomSort(TValueStringListSortCompare Compare) {
  // A sorted list is left alone, because another order would break Find.
  if (sorted_ || count_ < 2) return;
  Changing();
  QuickSort(0, count_ - 1, Compare);
  Changed();
}

void TValueStringList::QuickSort(int32_t L, int32_t R, TValueStringListSortCompare Compare) {
  rtl::ListQuickSort(
      L, R, [&](int32_t I, int32_t P) { return Compare(this, I, P); },
      [this](int32_t I, int32_t J) { ExchangeItems(I, J); });
}

// Sorts directly, since Sort goes through CustomSort, which does nothing while sorted_ is set.
void TValueStringList::ResortItems() {
  if (count_ < 2) return;
  Changing();
  QuickSort(0, count_ - 1, &CompareItems);
  Changed();
}

void TValueStringList::SetSorted(bool Value) {
  if (Value == sorted_) return;
  // Must run before sorted_ is set, or CustomSort would return at once. Switching off leaves the
  // items in their order.
  if (Value) Sort();
  sorted_ = Value;
}

void TValueStringList::SetCaseSensitive(bool Value) {
  if (Value == case_sensitive_) return;
  // Set before sorting again, because CompareStrings reads it.
  case_sensitive_ = Value;
  if (sorted_) ResortItems();
}

void TValueStringList::Changing() {
  if (UpdateCount() == 0 && on_changing_) on_changing_(this);
}

void TValueStringList::Changed() {
  if (UpdateCount() == 0 && on_change_) on_change_(this);
}

void TValueStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    Changing();
  } else {
    Changed();
  }
}

void TValueStringList::SaveToStream(rtl::TStream* Stream) const {
  // Through Get and GetValue, so a descendant that overrides them stores what it shows.
  std::string buffer;
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    const AnsiString string = Get(i);
    const AnsiString value = GetValue(i);
    for (const AnsiString* s : {&string, &value}) {
      if (s->size() > static_cast<std::size_t>(MaxStoredLength)) {
        throw rtl::EWriteError("Cannot store item " + rtl::IntToStr(i) + ": its " +
                               (s == &string ? "string" : "value") + " is " +
                               rtl::IntToStr(static_cast<int64_t>(s->size())) +
                               " bytes long, more than 65535");
      }
    }
    AppendRecord(buffer, string);
    AppendRecord(buffer, value);
  }
  // WriteBuffer takes a 32-bit count, so a large buffer goes out in pieces of 1 GiB: 2.5 GiB takes
  // three writes.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  for (std::size_t at = 0; at < buffer.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, buffer.size() - at);
    Stream->WriteBuffer(buffer.data() + at, static_cast<int32_t>(n));
  }
}

void TValueStringList::LoadFromStream(rtl::TStream* Stream) {
  // Groups the change events of all added pairs. The pairs go through AddValue, so a sorted list
  // places them in order and applies its duplicates rule.
  BeginUpdate();
  try {
    AnsiString s;
    AnsiString value;
    while (ReadRecord(Stream, s) && ReadRecord(Stream, value)) AddValue(s, value);
  } catch (...) {
    // Without this a failed load would leave the update open and the events silent. Pairs added
    // before the failure stay in the list.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

}  // namespace zuv::kelClasses
