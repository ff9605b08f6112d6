/*
 * Keeps the in-memory GDI's objects alive behind integer handles, in one locked table per kind.
 * AddObjectHandle draws a serial number, builds the handle from it and stores the shared object;
 * the other calls read the kind back from the value, pick the table and search it under its lock.
 * Removing an entry drops only the table's reference, so a caller that looked the object up
 * earlier can go on using it. Stock entries are left out of the live count and cannot be removed.
 */
#include "zuvedazaro/platform/win/gdi/handles.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::win {
namespace {

// Handle values: a serial number shifted left by 4 with the kind in the low bits, so a value
// names its table and no value repeats.
constexpr int kKindBits = 4;
// The kind has to fit in the low four bits, so at most 15 kinds are allowed before kKindBits must
// grow.
static_assert(hkKindCount < (1 << kKindBits));

struct Entry {
  std::shared_ptr<HandleObject> object;
  bool stock = false;
};

struct Table {
  std::mutex lock;
  std::unordered_map<intptr_t, Entry> entries;
  int64_t live = 0;
};

struct Tables {
  std::array<Table, hkKindCount> kinds;
  std::mutex serial_lock;
  intptr_t serial = 0;
};

Tables& AllTables() {
  static Tables* const tables = new Tables();  // never freed: handles may go at exit
  return *tables;
}

}  // namespace

intptr_t AddObjectHandle(THandleKind Kind, std::shared_ptr<HandleObject> Object, bool Stock) {
  Tables& t = AllTables();
  intptr_t serial;
  {
    std::lock_guard<std::mutex> g(t.serial_lock);
    serial = ++t.serial;
  }
  // The first handle, if it is a pen (kind 3), is (1 << 4) | 3 = 19; masking 19 with 15 gives back
  // 3. Serials start at 1, so no handle is 0.
  const intptr_t handle = (serial << kKindBits) | Kind;
  Table& table = t.kinds[Kind];
  std::lock_guard<std::mutex> g(table.lock);
  table.entries.emplace(handle, Entry{std::move(Object), Stock});
  if (!Stock) ++table.live;
  return handle;
}

// Decodes the value alone and consults no table, so a deleted handle still yields its kind.
// Whether it is open is settled by the search in the table.
THandleKind HandleKindOf(intptr_t Handle) noexcept {
  if (Handle <= 0) return hkKindCount;
  const auto kind = static_cast<unsigned>(Handle & ((1 << kKindBits) - 1));
  return kind < hkKindCount ? static_cast<THandleKind>(kind) : hkKindCount;
}

std::shared_ptr<HandleObject> LookupObject(THandleKind Kind, intptr_t Handle) {
  if (Kind >= hkKindCount || HandleKindOf(Handle) != Kind) return nullptr;
  Table& table = AllTables().kinds[Kind];
  std::lock_guard<std::mutex> g(table.lock);
  const auto it = table.entries.find(Handle);
  return it == table.entries.end() ? nullptr : it->second.object;
}

bool RemoveObjectHandle(THandleKind Kind, intptr_t Handle) {
  if (Kind >= hkKindCount || HandleKindOf(Handle) != Kind) return false;
  Table& table = AllTables().kinds[Kind];
  // Declared before the guard and therefore destroyed after it. An object whose destructor removes
  // other handles of the same kind would otherwise block on the lock already held.
  std::shared_ptr<HandleObject> last;  // released outside the lock
  std::lock_guard<std::mutex> g(table.lock);
  const auto it = table.entries.find(Handle);
  if (it == table.entries.end() || it->second.stock) return false;
  last = std::move(it->second.object);
  table.entries.erase(it);
  --table.live;
  return true;
}

bool IsStockHandle(intptr_t Handle) {
  const THandleKind kind = HandleKindOf(Handle);
  if (kind == hkKindCount) return false;
  Table& table = AllTables().kinds[kind];
  std::lock_guard<std::mutex> g(table.lock);
  const auto it = table.entries.find(Handle);
  return it != table.entries.end() && it->second.stock;
}

int64_t LiveHandleCount(THandleKind Kind) {
  if (Kind >= hkKindCount) return 0;
  if (Kind == hkResourceUpdate) return static_cast<int64_t>(LiveResourceUpdateCount());
  Table& table = AllTables().kinds[Kind];
  std::lock_guard<std::mutex> g(table.lock);
  return table.live;
}

BOOL DeleteObject(HGDIOBJ Object) {
  const THandleKind kind = HandleKindOf(Object);
  switch (kind) {
    case hkBitmap:
    case hkRegion:
    case hkPen:
    case hkBrush:
    case hkFont:
      // Asked first because RemoveObjectHandle answers false for a stock object, which would be
      // reported here as an invalid handle.
      if (IsStockHandle(Object)) return TRUE;
      if (RemoveObjectHandle(kind, Object)) return TRUE;
      break;
    default:
      break;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace zuv::win
