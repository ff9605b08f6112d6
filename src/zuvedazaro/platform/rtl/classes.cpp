/*
 * Implements the pointer lists and string lists, with notification when their contents change.
 * TList reports items that enter or leave through Notify, which TObjectList uses to free what it
 * owns, while TThreadList puts a lock around a list. TStrings builds text, name=value, comma text
 * and stream handling on a few element methods such as Get, Insert and Delete, and TStringList
 * supplies these over a vector. Bulk changes run between BeginUpdate and EndUpdate, which nest, so
 * that a handler sees one Changing and one Changed; the catch blocks keep the pair matched when
 * something throws. A sorted TStringList relies on its items staying in CompareStrings order.
 */
#include "zuvedazaro/platform/rtl/classes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/listsort.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {
namespace {

// The list messages carry at most one "%d" (decimal) or "%x" (hexadecimal) for Data; the
// messages are the library's own constants, so no general formatter is needed.
std::string ListMessage(const char* Msg, int64_t Data) {
  // Only the first "%" is looked at. Data is 64 bits wide so that TThreadList can pass a whole
  // pointer value.
  std::string out(Msg);
  size_t at = out.find('%');
  if (at == std::string::npos || at + 1 >= out.size()) return out;
  char buf[32];
  if (out[at + 1] == 'd') {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(Data));
  } else if (out[at + 1] == 'x') {
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(Data));
  } else {
    return out;
  }
  out.replace(at, 2, buf);
  return out;
}

// This is 134217727, which keeps counts and count + 1 well inside int32_t.
constexpr int32_t kMaxListSize = std::numeric_limits<int32_t>::max() / 16;

}  // namespace

// ---------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  // The source is asked to write itself into this object. A class that can read the source itself
  // overrides Assign and falls back to this one, as TStrings does.
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

// Reached when neither side knows how to copy to the other, so the base version can only throw.
void TPersistent::AssignTo(TPersistent* Dest) {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest->ClassName());
}

// ---------------------------------------------------------------------------------------
// TList

TList::~TList() { TList::Clear(); }

// This does not return, and the callers depend on that: they use the index straight after the
// check.
void TList::Error(const char* Msg, int32_t Data) const { throw EListError(ListMessage(Msg, Data)); }

void* TList::Get(int32_t Index) const {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  return items_[static_cast<size_t>(Index)];
}

void TList::Put(int32_t Index, void* Item) {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  void* old = items_[static_cast<size_t>(Index)];
  // Storing the same pointer again must not notify, or an owning list would free the item it still
  // holds.
  if (old == Item) return;
  items_[static_cast<size_t>(Index)] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

int32_t TList::Add(void* Item) {
  int32_t index = Count();
  // The limit is checked before the push, so a refused item leaves the list as it was.
  if (index >= kMaxListSize) Error(SListCountError, index + 1);
  items_.push_back(Item);
  if (Item != nullptr) Notify(Item, lnAdded);
  return index;
}

void TList::Insert(int32_t Index, void* Item) {
  // Index may equal Count(), which appends.
  if (Index < 0 || Index > Count()) Error(SListIndexError, Index);
  if (Count() >= kMaxListSize) Error(SListCountError, Count() + 1);
  items_.insert(items_.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  void* old = items_[static_cast<size_t>(Index)];
  // The slot goes before the notification, so the list no longer holds the pointer when an owning
  // list frees it.
  items_.erase(items_.begin() + Index);
  if (old != nullptr) Notify(old, lnDeleted);
}

int32_t TList::Remove(void* Item) {
  int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* Item) {
  int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  // The action is lnExtracted and not lnDeleted, so TObjectList does not free the item and the
  // caller takes it over.
  Notify(Item, lnExtracted);
  return Item;
}

int32_t TList::IndexOf(void* Item) const noexcept {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == Item) return static_cast<int32_t>(i);
  }
  return -1;
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
  if (Index1 < 0 || Index1 >= Count()) Error(SListIndexError, Index1);
  if (Index2 < 0 || Index2 >= Count()) Error(SListIndexError, Index2);
  // Nothing enters or leaves the list, so no notification is sent; Move keeps to this as well.
  std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count()) Error(SListIndexError, CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) Error(SListIndexError, NewIndex);
  void* item = items_[static_cast<size_t>(CurIndex)];
  // NewIndex counts positions after the removal. Move(0, 2) on A B C D leaves B C D and then gives
  // B C A D.
  items_.erase(items_.begin() + CurIndex);
  items_.insert(items_.begin() + NewIndex, item);
}

void TList::SetCount(int32_t NewCount) {
  if (NewCount < 0 || NewCount > kMaxListSize) Error(SListCountError, NewCount);
  // Growth fills the new slots with null, for which no notification is due.
  if (NewCount >= Count()) {
    items_.resize(static_cast<size_t>(NewCount), nullptr);
    return;
  }
  // Deleting from the end sends lnDeleted for the non-null items and leaves nothing to shift.
  for (int32_t i = Count() - 1; i >= NewCount; --i) Delete(i);
}

void TList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < Count() || NewCapacity > kMaxListSize) {
    Error(SListCapacityError, NewCapacity);
  }
  if (NewCapacity == Capacity()) return;
  if (NewCapacity > Capacity()) {
    items_.reserve(static_cast<size_t>(NewCapacity));
    return;
  }
  // reserve never gives memory back, so shrinking copies the pointers into a smaller vector and
  // swaps it in; the old storage is freed with the local.
  std::vector<void*> smaller;
  smaller.reserve(static_cast<size_t>(NewCapacity));
  smaller.assign(items_.begin(), items_.end());
  items_.swap(smaller);
}

// Null slots are dropped without Notify, as they were never announced when added.
void TList::Pack() { std::erase(items_, nullptr); }

void TList::Sort(const TListSortCompare& Compare) {
  // The pointer is taken once for the whole sort, so Compare must not add or delete items.
  void** a = items_.data();
  ListQuickSort(
      0, Count() - 1, [&](int32_t I, int32_t P) { return Compare(a[I], a[P]); },
      [&](int32_t I, int32_t J) { std::swap(a[I], a[J]); });
}

void TList::Clear() {
  // SetCount sends the notifications; SetCapacity then releases the storage, which it accepts
  // because the count is already 0.
  SetCount(0);
  SetCapacity(0);
}

void TList::Notify(void* Ptr, TListNotification Action) {
  (void)Ptr;
  (void)Action;
}

// ---------------------------------------------------------------------------------------
// TObjectList

TObjectList::~TObjectList() {
  // TList's destructor would no longer reach this class's Notify.
  Clear();
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  // The pointer is treated as a TObject, so an owning list must hold nothing else. Added and
  // extracted items are left alone.
  if (owns_ && Action == lnDeleted) rtl::Free(static_cast<TObject*>(Ptr));
  TList::Notify(Ptr, Action);
}

// ---------------------------------------------------------------------------------------
// TThreadList

void TThreadList::Add(void* Item) {
  // Search and insertion share one lock, so two threads cannot both find the same item missing and
  // add it. With dupIgnore a duplicate is dropped silently.
  std::lock_guard guard(lock_);
  if (dups_ == dupAccept || list_.IndexOf(Item) < 0) {
    list_.Add(Item);
  } else if (dups_ == dupError) {
    throw EListError(
        ListMessage(SDuplicateItem, static_cast<int64_t>(reinterpret_cast<uintptr_t>(Item))));
  }
}

void TThreadList::Remove(void* Item) {
  std::lock_guard guard(lock_);
  list_.Remove(Item);
}

void TThreadList::Clear() {
  std::lock_guard guard(lock_);
  list_.Clear();
}

TList* TThreadList::LockList() {
  // The lock stays held after the return. The caller must call UnlockList on the same thread, also
  // when an exception passes, and must not use the pointer afterwards.
  lock_.lock();
  return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

// ---------------------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* Msg, int32_t Data) const {
  throw EStringListError(ListMessage(Msg, Data));
}

// The base class stores no objects: reading gives null and PutObject discards its argument. A
// descendant that keeps objects overrides both.
TObject* TStrings::GetObject(int32_t Index) const {
  (void)Index;
  return nullptr;
}

void TStrings::Put(int32_t Index, const AnsiString& S) {
  // Replacement is a deletion and an insertion here, so the object is fetched first to carry it
  // over to the new string.
  TObject* obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, obj);
}

void TStrings::PutObject(int32_t Index, TObject* Obj) {
  (void)Index;
  (void)Obj;
}

int32_t TStrings::GetCapacity() const { return GetCount(); }

void TStrings::SetCapacity(int32_t NewCapacity) { (void)NewCapacity; }

int32_t TStrings::Add(const AnsiString& S) {
  int32_t index = GetCount();
  Insert(index, S);
  return index;
}

int32_t TStrings::AddObject(const AnsiString& S, TObject* Obj) {
  int32_t index = Add(S);
  PutObject(index, Obj);
  return index;
}

void TStrings::AddStrings(TStrings* Strings) {
  BeginUpdate();
  try {
    // The count is read once, before anything is added. Adding an unsorted list to itself
    // therefore ends: a, b becomes a, b, a, b.
    int32_t n = Strings->Count();
    for (int32_t i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
  if (Is<TStrings>(Source)) {
    auto* src = static_cast<TStrings*>(Source);
    // Clearing this list would also empty the source if they are the same object.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::Exchange(int32_t Index1, int32_t Index2) {
  BeginUpdate();
  try {
    // The first string and its object are saved before Put overwrites them.
    TObject* obj = GetObject(Index1);
    AnsiString s = Get(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int32_t TStrings::IndexOf(const AnsiString& S) const {
  int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    // The comparison goes through CompareStrings, so a match ignores case unless a descendant
    // decides otherwise.
    if (CompareStrings(Get(i), S) == 0) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfName(const AnsiString& Name) const {
  int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    size_t eq = s.find('=');
    // Lines without "=" are skipped, and the name ends at the first "=": in "a=b=c" the name is
    // "a".
    if (eq != AnsiString::npos && CompareStrings(s.substr(0, eq), Name) == 0) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(TObject* Obj) const {
  int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    if (GetObject(i) == Obj) return i;
  }
  return -1;
}

void TStrings::InsertObject(int32_t Index, const AnsiString& S, TObject* Obj) {
  Insert(Index, S);
  PutObject(Index, Obj);
}

void TStrings::DeleteMarked(const std::vector<bool>& Marked) {
  // The flags go by index, so a vector of another length is refused before anything is deleted.
  if (Marked.size() != static_cast<std::size_t>(GetCount())) {
    Error(SListIndexError, static_cast<int32_t>(Marked.size()));
  }
  // Going backwards keeps the lower indexes in step with Marked while items disappear.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (Marked[static_cast<std::size_t>(i)]) Delete(i);
  }
}

void TStrings::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    // String and object are saved before Delete. As in TList::Move, NewIndex is the position after
    // the removal.
    TObject* obj = GetObject(CurIndex);
    AnsiString s = Get(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(TStrings* Strings) const {
  int32_t n = GetCount();
  if (n != Strings->GetCount()) return false;
  for (int32_t i = 0; i < n; ++i) {
    // This compares the exact strings, case included, unlike IndexOf; the objects are not
    // compared.
    if (Get(i) != Strings->Get(i)) return false;
  }
  return true;
}

AnsiString TStrings::Names(int32_t Index) const {
  AnsiString s = Get(Index);
  size_t eq = s.find('=');
  return eq == AnsiString::npos ? AnsiString() : s.substr(0, eq);
}

AnsiString TStrings::Values(const AnsiString& Name) const {
  int32_t i = IndexOfName(Name);
  return i < 0 ? AnsiString() : Get(i).substr(Name.size() + 1);
}

void TStrings::SetValues(const AnsiString& Name, const AnsiString& Value) {
  int32_t i = IndexOfName(Name);
  // An empty Value deletes the first line with that name, so "Name=" is never written from here. A
  // new name first gets an empty line, which Put then fills.
  if (!Value.empty()) {
    if (i < 0) i = Add(AnsiString());
    Put(i, Name + "=" + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

AnsiString TStrings::ValueFromIndex(int32_t Index) const {
  // A negative index gives an empty string, so the -1 of IndexOfName can be passed straight in.
  if (Index < 0) return AnsiString();
  AnsiString s = Get(Index);
  size_t eq = s.find('=');
  return eq == AnsiString::npos ? AnsiString() : s.substr(eq + 1);
}

AnsiString TStrings::Text() const {
  int32_t n = GetCount();
  std::vector<AnsiString> lines;
  lines.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) lines.push_back(Get(i));
  return LinesToText(lines);
}

void TStrings::SetText(const AnsiString& Value) {
  // The text is split before Clear, so a failure while splitting leaves the old lines in place.
  std::vector<AnsiString> lines = TextToLines(Value);
  BeginUpdate();
  try {
    Clear();
    for (const AnsiString& line : lines) Add(line);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::CommaText() const {
  int32_t n = GetCount();
  // A single empty string needs visible quotes; an empty result would read back as a list with no
  // items.
  if (n == 1 && Get(0).empty()) return "\"\"";
  AnsiString out;
  for (int32_t i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    bool quote = false;
    for (char ch : s) {
      // The scan stops at a NUL, as it does over a C string.
      if (ch == '\0') break;
      // The unsigned value keeps bytes from 0x80 up from looking like control characters. The
      // items "a b" and "c" give "a b",c with quotes around the first.
      auto b = static_cast<unsigned char>(ch);
      if (b <= ' ' || ch == '"' || ch == ',') {
        quote = true;
        break;
      }
    }
    if (i > 0) out += ',';
    out += quote ? AnsiQuotedStr(s, '"') : s;
  }
  return out;
}

void TStrings::SetCommaText(const AnsiString& Value) {
  // Reads up to the first NUL, as the platform does over a C string.
  std::string_view v(Value.c_str());
  auto blank = [](char ch) {
    auto b = static_cast<unsigned char>(ch);
    return b >= 1 && b <= ' ';
  };
  // The items are collected before the list is touched, so a failure in parsing leaves it as it
  // was.
  std::vector<AnsiString> items;
  size_t p = 0;
  while (p < v.size() && blank(v[p])) ++p;
  // One item is read per pass, and blanks separate items just as commas do. The text a b,"c,d",
  // gives the four items a, b, c,d and an empty one.
  while (p < v.size()) {
    AnsiString s;
    if (v[p] == '"') {
      // Quoted: a doubled quote stands for one; an unterminated item runs to the end.
      ++p;
      while (p < v.size()) {
        if (v[p] == '"') {
          if (p + 1 < v.size() && v[p + 1] == '"') {
            s += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += v[p++];
      }
    } else {
      size_t start = p;
      while (p < v.size() && static_cast<unsigned char>(v[p]) > ' ' && v[p] != ',') ++p;
      s.assign(v.substr(start, p - start));
    }
    items.push_back(std::move(s));
    while (p < v.size() && blank(v[p])) ++p;
    if (p < v.size() && v[p] == ',') {
      // A comma at the very end stands before one more, empty item. The loop would stop without
      // adding it, as no characters are left.
      if (p + 1 == v.size()) items.emplace_back();
      do {
        ++p;
      } while (p < v.size() && blank(v[p]));
    }
  }
  BeginUpdate();
  try {
    Clear();
    for (const AnsiString& s : items) Add(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  // The state is announced while the count is still 0, because TStringList::Changing stays silent
  // at any other count.
  if (update_count_ == 0) SetUpdateState(true);
  ++update_count_;
}

void TStrings::EndUpdate() {
  // An unmatched EndUpdate must not leave the count negative, which would silence every
  // later change event.
  if (update_count_ == 0) return;
  // The count drops first, so that the Changed raised by the outermost call is not suppressed.
  --update_count_;
  if (update_count_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool Updating) { (void)Updating; }

int32_t TStrings::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  return AnsiCompareText(S1, S2);
}

void TStrings::LoadFromStream(TStream* Stream) {
  // Reading starts at the current position, so text before it is not loaded.
  int64_t size = Stream->Size() - Stream->Position();
  AnsiString text;
  if (size > 0) {
    // Read takes an int32_t count, which limits what can be loaded in one go.
    if (size > std::numeric_limits<int32_t>::max()) throw EReadError(SReadError);
    text.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < text.size()) {
      // Read may deliver less than asked, so the loop goes on until the text is full or nothing
      // more comes; the text is then cut to what arrived.
      int32_t n = Stream->Read(text.data() + got, static_cast<int32_t>(text.size() - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  BeginUpdate();
  try {
    SetText(text);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SaveToStream(TStream* Stream) const {
  AnsiString text = Text();
  // WriteBuffer takes an int32_t length, so a longer text is refused before a byte is written.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EWriteError(SWriteError);
  }
  Stream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::LoadFromFile(const AnsiString& FileName) {
  // Other processes may read the file during the load, but not write to it.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::SaveToFile(const AnsiString& FileName) const {
  WriteFileAnew(FileName, [this](TStream* File) { SaveToStream(File); });
}

// ---------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // No event may reach a handler while the list goes away.
  on_change_ = nullptr;
  on_changing_ = nullptr;
}

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

void TStringList::Changed() {
  // Inside an update the event is held back; SetUpdateState raises it once the count is 0 again.
  if (UpdateCount() == 0 && on_change_) on_change_(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && on_changing_) on_changing_(this);
}

void TStringList::SetUpdateState(bool Updating) {
  // The outermost BeginUpdate and EndUpdate raise their events even if nothing changes between
  // them.
  if (Updating) {
    Changing();
  } else {
    Changed();
  }
}

AnsiString TStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)].String;
}

TObject* TStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)].Object;
}

void TStringList::Put(int32_t Index, const AnsiString& S) {
  // New text could break the order that Find searches by, so a sorted list refuses it. PutObject
  // is allowed, as objects play no part in the order.
  if (sorted_) Error(SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  items_[static_cast<size_t>(Index)].String = S;
  Changed();
}

void TStringList::PutObject(int32_t Index, TObject* Obj) {
  CheckIndex(Index);
  Changing();
  items_[static_cast<size_t>(Index)].Object = Obj;
  Changed();
}

void TStringList::SetCapacity(int32_t NewCapacity) {
  // Below the count the items would be lost.
  if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
  if (NewCapacity > GetCapacity()) {
    items_.reserve(static_cast<size_t>(NewCapacity));
  } else if (NewCapacity < GetCapacity()) {
    // A vector does not shrink on request, so the items are moved into one reserved at the new
    // size.
    std::vector<Item> smaller;
    smaller.reserve(static_cast<size_t>(NewCapacity));
    for (Item& it : items_) smaller.push_back(std::move(it));
    items_.swap(smaller);
  }
}

int32_t TStringList::Add(const AnsiString& S) { return AddObject(S, nullptr); }

int32_t TStringList::AddObject(const AnsiString& S, TObject* Obj) {
  int32_t index = GetCount();
  // Find replaces the index at the end with the insertion point, or with the position of an equal
  // item. With dupIgnore that item's index is returned and Obj is not stored.
  if (sorted_ && Find(S, index)) {
    if (dups_ == dupIgnore) return index;
    if (dups_ == dupError) Error(SDuplicateString, 0);
  }
  InsertItem(index, S, Obj);
  return index;
}

void TStringList::Clear() {
  // Clearing an empty list raises no events.
  if (items_.empty()) return;
  Changing();
  // Swapping with an empty vector frees the storage too, which clear() would keep.
  std::vector<Item>().swap(items_);
  Changed();
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  items_.erase(items_.begin() + Index);
  Changed();
}

void TStringList::DeleteMarked(const std::vector<bool>& Marked) {
  if (Marked.size() != items_.size()) Error(SListIndexError, static_cast<int32_t>(Marked.size()));
  const auto doomed = std::count(Marked.begin(), Marked.end(), true);
  if (doomed == 0) return;
  Changing();
  // Surviving items slide down in one pass instead of shifting the tail for each deletion. With B
  // and D marked in A B C D, C moves to slot 1 and kept ends at 2.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!Marked[i]) {
      // The test avoids moving a string onto itself while nothing has been dropped yet.
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
  }
  items_.resize(kept);
  Changed();
  // Handlers get as many event pairs as single deletions would raise. Three marked items give one
  // pair around the change and two more here, when the list is already final.
  for (auto k = doomed; k > 1; --k) {
    Changing();
    Changed();
  }
}

// Checks no index and raises no event, as the sort calls it for each swap; Exchange adds both.
void TStringList::ExchangeItems(int32_t Index1, int32_t Index2) noexcept {
  std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

// Binary search, valid only while the items are in CompareStrings order. On a miss, Index is where
// S belongs: looking for d in a, c, e moves l to 2, then h to 1, and gives 2.
bool TStringList::Find(const AnsiString& S, int32_t& Index) const {
  bool found = false;
  int32_t l = 0;
  int32_t h = GetCount() - 1;
  while (l <= h) {
    // The sum is formed unsigned so that it cannot overflow int32_t.
    int32_t i = static_cast<int32_t>((static_cast<uint32_t>(l) + static_cast<uint32_t>(h)) >> 1);
    int32_t c = CompareStrings(items_[static_cast<size_t>(i)].String, S);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      // Unless duplicates are accepted, l = i ends the loop with Index on the match. With
      // dupAccept, b in a, b, b matches at 1, h becomes 0, a is smaller, and Index is 1.
      if (c == 0) {
        found = true;
        // With duplicates accepted the search goes on to the first equal item.
        if (dups_ != dupAccept) l = i;
      }
    }
  }
  Index = l;
  return found;
}

int32_t TStringList::IndexOf(const AnsiString& S) const {
  if (sorted_) {
    int32_t index = 0;
    // On a miss Find still sets index to an insertion point, so its return value decides.
    return Find(S, index) ? index : -1;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (CompareStrings(items_[i].String, S) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

void TStringList::Insert(int32_t Index, const AnsiString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int32_t Index, const AnsiString& S, TObject* Obj) {
  // The caller may not choose a position in a sorted list. AddObject goes to InsertItem directly,
  // with the place Find gave it.
  if (sorted_) Error(SSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, Obj);
}

void TStringList::InsertItem(int32_t Index, const AnsiString& S, TObject* Obj) {
  // Nothing is checked here: the caller must pass an Index from 0 to the count and, in a sorted
  // list, one that keeps the order.
  Changing();
  items_.insert(items_.begin() + Index, Item{S, Obj});
  Changed();
}

void TStringList::QuickSort(int32_t L, int32_t R, const TStringListSortCompare& Compare) {
  // Compare receives the list and two indexes, so no strings are copied for the sort. The events
  // are left to the callers.
  ListQuickSort(
      L, R, [&](int32_t I, int32_t P) { return Compare(this, I, P); },
      [this](int32_t I, int32_t J) { ExchangeItems(I, J); });
}

void TStringList::Sort() { CustomSort(&CompareItemStrings); }

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // A sorted list is left alone, since another order would break Find.
  if (sorted_ || GetCount() < 2) return;
  Changing();
  QuickSort(0, GetCount() - 1, Compare);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  // Sorting must come before the flag is set, because CustomSort returns at once on a sorted list.
  if (Value) Sort();
  sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (case_sensitive_ == Value) return;
  case_sensitive_ = Value;
  // A sorted list is put in the new order so that Find stays valid.
  if (sorted_ && GetCount() >= 2) {
    Changing();
    // Calls QuickSort directly, as Sort would do nothing while sorted_ is set.
    QuickSort(0, GetCount() - 1, &CompareItemStrings);
    Changed();
  }
}

int32_t TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  // With case, 0 means equal bytes; without it, strings that differ only in case count as
  // duplicates in a sorted list.
  return case_sensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int32_t TStringList::CompareItemStrings(TStringList* List, int32_t Index1, int32_t Index2) {
  return List->CompareStrings(List->items_[static_cast<size_t>(Index1)].String,
                              List->items_[static_cast<size_t>(Index2)].String);
}

}  // namespace zuv::rtl
