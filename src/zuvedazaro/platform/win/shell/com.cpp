/*
 * Creates shell links for threads that are initialised, and keeps item lists as byte strings in
 * one process-wide table, addressed by number. ItemListLength checks the bytes before
 * ILCreateFromBytes stores them, so the table holds terminated lists. ShellMalloc is a thin
 * interface over the same IL functions, and the table's mutex covers calls from several threads.
 */
#include "zuvedazaro/platform/win/shell/com.h"

#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::win {

namespace {

uint16_t Le16(std::string_view B, size_t Off) noexcept {
  return static_cast<uint16_t>(static_cast<uint8_t>(B[Off]) |
                               (static_cast<uint8_t>(B[Off + 1]) << 8));
}

// The allocator's table. Handles count up and skip values in use after a wrap, so a freed
// handle stays invalid for the next four billion lists.
class ItemListTable {
 public:
  LPITEMIDLIST Add(std::string Bytes) {
    std::lock_guard lock(mutex_);
    do {
      // 0 means no list, so after 0xFFFFFFFF the counter passes over 0 and tries 1.
      ++next_;
    } while (next_ == 0 || lists_.count(next_) != 0);
    lists_.emplace(next_, std::move(Bytes));
    return next_;
  }
  bool Get(LPITEMIDLIST Pidl, std::string& Bytes) {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(Pidl);
    if (it == lists_.end()) return false;
    // The copy is made under the lock, so the caller's bytes outlast a Free from another thread.
    Bytes = it->second;
    return true;
  }
  uint32_t Size(LPITEMIDLIST Pidl) {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(Pidl);
    return it == lists_.end() ? 0 : static_cast<uint32_t>(it->second.size());
  }
  void Free(LPITEMIDLIST Pidl) {
    std::lock_guard lock(mutex_);
    lists_.erase(Pidl);
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return lists_.size();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<LPITEMIDLIST, std::string> lists_;
  LPITEMIDLIST next_ = 0;
};

ItemListTable& Table() {
  static ItemListTable* table = new ItemListTable;  // lives to the end, for late frees
  return *table;
}

class ShellMalloc final : public IMalloc {
 public:
  HRESULT QueryInterface(const rtl::TGUID& Iid, void** Obj) override {
    if (Obj == nullptr) return E_POINTER;
    if (Iid == IID_IMalloc || Iid == rtl::IID_IInterface) {
      *Obj = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void Free(LPITEMIDLIST pv) override { ILFree(pv); }
  size_t GetSize(LPITEMIDLIST pv) override {
    const uint32_t size = ILGetSize(pv);
    // A live list has at least its 2-byte terminator, so size 0 can stand for an unknown handle
    // here and in DidAlloc.
    return size == 0 ? SIZE_MAX : size;
  }
  int32_t DidAlloc(LPITEMIDLIST pv) override { return ILGetSize(pv) != 0 ? 1 : 0; }
};

}  // namespace

HRESULT CoCreateInstance(const CLSID& rclsid, rtl::IInterface* pUnkOuter, DWORD dwClsContext,
                         const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsCoInitialized()) return CO_E_NOTINITIALIZED;
  // Other context bits may accompany the in-process one: 5 passes, 4 does not.
  if (!(rclsid == CLSID_ShellLink) || (dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
    return REGDB_E_CLASSNOTREG;
  }
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  return CreateShellLinkObject(riid, ppv);
}

// The bytes 04 00 AA BB 00 00 hold one item of 4 bytes, then a zero size at offset 4, so the
// length is 6.
std::optional<size_t> ItemListLength(std::string_view Bytes) noexcept {
  size_t pos = 0;
  while (true) {
    // Each step is checked against the bytes left, so pos stays within the size and this
    // subtraction cannot wrap.
    if (Bytes.size() - pos < 2) return std::nullopt;
    const uint16_t size = Le16(Bytes, pos);
    if (size == 0) return pos + 2;
    // An item's size includes its own 2-byte size field, which rules out 1.
    if (size == 1 || size > Bytes.size() - pos) return std::nullopt;
    pos += size;  // at least 2, so the walk always moves on
  }
}

LPITEMIDLIST ILCreateFromBytes(std::string_view Bytes) {
  const auto length = ItemListLength(Bytes);
  if (!length) return 0;
  // Bytes behind the terminator are not stored.
  return Table().Add(std::string(Bytes.substr(0, *length)));
}

bool ILGetBytes(LPITEMIDLIST pidl, std::string& Bytes) {
  return pidl != 0 && Table().Get(pidl, Bytes);
}

uint32_t ILGetSize(LPITEMIDLIST pidl) { return pidl == 0 ? 0 : Table().Size(pidl); }

void ILFree(LPITEMIDLIST pidl) {
  if (pidl != 0) Table().Free(pidl);
}

size_t ILLiveCount() { return Table().Count(); }

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
  if (ppMalloc == nullptr) return E_POINTER;
  static ShellMalloc malloc;
  *ppMalloc = &malloc;
  return S_OK;
}

}  // namespace zuv::win
