#include "zuvedazaro/platform/win/kernel/handles.h"

#include <mutex>
#include <unordered_map>

namespace zuv::win {

namespace {
struct HandleTable {
  std::mutex Lock;
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> Objects;
  // Multiples of 4 as on Windows; 64 bits never wrap in practice, so values are not reused.
  HANDLE Next = 4;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable();  // outlives static destructors of users
  return *table;
}
}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> Object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  const HANDLE handle = table.Next;
  table.Next += 4;
  table.Objects.emplace(handle, std::move(Object));
  return handle;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE Handle) {
  HandleTable& table = Table();
  {
    std::lock_guard<std::mutex> guard(table.Lock);
    const auto it = table.Objects.find(Handle);
    if (it != table.Objects.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL CloseHandle(HANDLE Handle) {
  HandleTable& table = Table();
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> guard(table.Lock);
    const auto it = table.Objects.find(Handle);
    if (it == table.Objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    table.Objects.erase(it);
  }
  // The object's destructor (closing a descriptor, say) runs outside the table lock.
  object.reset();
  return TRUE;
}

}  // namespace zuv::win
