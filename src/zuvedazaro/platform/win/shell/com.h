// Component objects: the per-thread initialisation of the component library, the creation of
// in-process objects by class identifier, HRESULT codes, and the shell allocator that owns
// item identifier lists.
//
// Item identifier lists (the shell's names for objects, a run of items each led by its 16-bit
// size and ended by a 16-bit zero) are kept in the shell allocator's table and handed out as
// 32-bit handles (LPITEMIDLIST), never as pointers: a record that carries one keeps its
// 32-bit layout on every host, and a handle that was freed, or never handed out, is refused
// instead of being read. Freed values are not handed out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

using CLSID = rtl::TGUID;
using IID = rtl::TGUID;

inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = rtl::E_NOINTERFACE;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);

inline constexpr bool SUCCEEDED(HRESULT hr) noexcept { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) noexcept { return hr < 0; }
// The HRESULT of a Win32 error code (0 stays S_OK).
inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD Code) noexcept {
  return Code == 0 ? S_OK : static_cast<HRESULT>((Code & 0xFFFF) | 0x80070000u);
}

inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;

// {00021401-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_ShellLink{0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000002-0000-0000-C000-000000000046}
inline constexpr IID IID_IMalloc{0x00000002, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Component-library initialisation is counted per thread: CoInitialize gives S_OK when the
// calling thread was not initialised and S_FALSE when it was (each call counts);
// CoUninitialize takes one count back (one too many changes nothing). pvReserved must be null
// (E_INVALIDARG otherwise). The process's main thread, the user-interface thread of an
// application, counts as initialised from the start. On Windows these are the system's calls
// (a single-threaded apartment; the main thread, the one that loaded the library, joins one
// when it first asks, and RPC_E_CHANGED_MODE comes back on a thread in the multi-threaded
// one); on Linux the library counts.
HRESULT CoInitialize(void* pvReserved);
void CoUninitialize();
// Whether the calling thread may use component objects now.
bool IsCoInitialized() noexcept;

// Creates an object of class rclsid and hands out its interface riid in *ppv (with a reference
// for the caller). The only class is CLSID_ShellLink, served in process (on Windows by the
// system's object behind the library's interface, shelllink.h). Errors:
// CO_E_NOTINITIALIZED before CoInitialize on this thread, REGDB_E_CLASSNOTREG for another
// class or a context without CLSCTX_INPROC_SERVER, CLASS_E_NOAGGREGATION with an outer
// object, E_NOINTERFACE when the object lacks riid, E_POINTER for a null ppv.
HRESULT CoCreateInstance(const CLSID& rclsid, rtl::IInterface* pUnkOuter, DWORD dwClsContext,
                         const IID& riid, void** ppv);

// A handle of an item identifier list in the shell allocator's table; 0 is none.
using LPITEMIDLIST = uint32_t;

// The length of the item list at the start of Bytes up to and including its terminating
// 16-bit zero; nothing when an item's size is 1, an item runs past the end of Bytes, or no
// terminator comes before the end.
std::optional<size_t> ItemListLength(std::string_view Bytes) noexcept;

// A new item list holding a copy of the well-formed list at the start of Bytes (see
// ItemListLength); 0 when the bytes are no item list.
LPITEMIDLIST ILCreateFromBytes(std::string_view Bytes);
// The bytes of a live list (with its terminator); false for 0, an unknown or a freed handle.
bool ILGetBytes(LPITEMIDLIST pidl, std::string& Bytes);
// The size of a live list in bytes with its terminator; 0 for an unknown or freed handle.
uint32_t ILGetSize(LPITEMIDLIST pidl);
// Frees a list; 0, unknown and already freed handles are ignored.
void ILFree(LPITEMIDLIST pidl);
// How many item lists are alive, so tests can see that a caller freed what it was handed.
size_t ILLiveCount();

// The shell's allocator as its interface. The object is the process's one allocator; its
// reference count has no effect on its life.
class IMalloc : public rtl::IInterface {
 public:
  // ILFree.
  virtual void Free(LPITEMIDLIST pv) = 0;
  // ILGetSize, or SIZE_MAX (as (SIZE_T)-1) for a handle the allocator does not hold.
  virtual size_t GetSize(LPITEMIDLIST pv) = 0;
  // 1 when pv is a live list of this allocator, 0 otherwise.
  virtual int32_t DidAlloc(LPITEMIDLIST pv) = 0;

 protected:
  ~IMalloc() = default;
};

// The shell allocator, with a reference for the caller; E_POINTER for a null ppMalloc.
HRESULT SHGetMalloc(IMalloc** ppMalloc);

}  // namespace zuv::win
