/*
 * Checks the COM entry points around the shell link object: per-thread initialisation, creation of
 * the object, and item lists handed out as numeric handles. The COM cases run on threads of their
 * own, because initialisation belongs to a thread and would otherwise carry over from one case to
 * the next. The item list cases go from raw bytes to a length, then from bytes to a handle that is
 * followed until it is freed, through the IL functions and IMalloc, which act on the same lists.
 */
#include "zuvedazaro/platform/win/shell/com.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::win {
namespace {

// The result of Fn on a thread of its own, so each case starts uninitialised.
template <class Fn>
auto OnNewThread(Fn F) {
  // The result type must be default constructible. The join ends the write to it before it is
  // read, and keeps the references captured by the lambda valid.
  decltype(F()) result{};
  std::thread([&] { result = F(); }).join();
  return result;
}

TEST(ComTest, CoInitializeIsPerThreadOkFirstFalseAfter) {
  const auto results = OnNewThread([] {
    const bool before = IsCoInitialized();
    const HRESULT first = CoInitialize(nullptr);
    const HRESULT second = CoInitialize(nullptr);
    return std::tuple(before, first, second, IsCoInitialized());
  });
  EXPECT_EQ(results, std::tuple(false, S_OK, S_FALSE, true));
  int reserved = 0;
  EXPECT_EQ(OnNewThread([&] { return CoInitialize(&reserved); }), E_INVALIDARG);
}

TEST(ComTest, CoCreateInstanceServesTheShellLinkClassOnly) {
  std::thread([] {
    // Starts non-null, so the null seen after the failed call shows that the call itself cleared
    // it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    CoInitialize(nullptr);
    EXPECT_EQ(CoCreateInstance(IID_IMalloc, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
              REGDB_E_CLASSNOTREG);
    // The class is the right one here and only the context differs, yet the answer is the same as
    // for an unknown class.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, 4, IID_IShellLinkA, &p),
              REGDB_E_CLASSNOTREG);
    IShellLinkA* outer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&outer)),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, outer, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IMalloc, &p),
              E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               nullptr),
              E_POINTER);
    // The link object answers its file interface, and the two share one object.
    IPersistFile* file = nullptr;
    ASSERT_EQ(outer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(file->IsDirty(), S_FALSE);
    outer->SetArguments("x");
    EXPECT_EQ(file->IsDirty(), S_OK);
    // Creation took one reference and QueryInterface a second. Releasing through the file
    // interface leaves 1 and through the link interface 0, so both count on one object.
    EXPECT_EQ(file->_Release(), 1);
    EXPECT_EQ(outer->_Release(), 0);
  }).join();
}

TEST(ComTest, ItemListLengthStopsOnZeroAndRefusesBadSizes) {
  using namespace std::string_literals;
  // An item starts with a two-byte size that counts itself, low byte first, and a size of 0 ends
  // the list. In "\x04\0ab\0\0" the item takes 4 bytes and the terminator 2, giving 6.
  struct Case {
    std::string bytes;
    std::optional<size_t> length;
  } cases[] = {
      {"\0\0"s, 2},
      {"\x04\0ab\0\0"s, 6},
      {"\x04\0ab\0\0trailing"s, 6},
      {"\x02\0\0\0"s, 4},        // an item without data
      {"\x01\0\0\0"s, {}},       // size 1
      {"\x09\0ab\0\0"s, {}},     // past the end
      {"\x04\0ab"s, {}},         // no terminator
      {"\x04\0ab\0"s, {}},       // half a terminator
      {""s, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ItemListLength(c.bytes), c.length) << c.bytes.size();
}

TEST(ComTest, ItemListHandlesAreRefusedOnceFreedAndNeverReused) {
  using namespace std::string_literals;
  const size_t live = ILLiveCount();
  // Ten bytes go in, but only the 6 up to and including the terminator are kept.
  const LPITEMIDLIST a = ILCreateFromBytes("\x04\0ab\0\0junk"s);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(ILLiveCount(), live + 1);
  std::string bytes;
  ASSERT_TRUE(ILGetBytes(a, bytes));
  EXPECT_EQ(bytes, "\x04\0ab\0\0"s);
  EXPECT_EQ(ILGetSize(a), 6u);
  EXPECT_EQ(ILCreateFromBytes("\x01\0"s), 0u);

  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
  EXPECT_EQ(malloc->DidAlloc(a), 1);
  EXPECT_EQ(malloc->GetSize(a), 6u);
  malloc->Free(a);
  EXPECT_EQ(ILLiveCount(), live);
  EXPECT_FALSE(ILGetBytes(a, bytes));
  EXPECT_EQ(malloc->DidAlloc(a), 0);
  EXPECT_EQ(malloc->GetSize(a), SIZE_MAX);
  ILFree(a);  // a second free is ignored
  ILFree(0);
  ILFree(0xDEADBEEF);
  // Made right after a was freed, when a recycled handle would be most likely to show up.
  const LPITEMIDLIST b = ILCreateFromBytes("\0\0"s);
  EXPECT_NE(b, a);
  ILFree(b);
  EXPECT_EQ(SHGetMalloc(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zuv::win
