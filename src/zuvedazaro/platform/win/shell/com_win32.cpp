#include <atomic>

#include "zuvedazaro/platform/win/shell/com.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the component library is the system's: CoInitialize and CoUninitialize are its
// own calls, and a thread is initialised when the system says it is in an apartment.
// CoUninitialize takes back only counts that this interface's CoInitialize added on the
// thread, so one too many changes nothing, as on Linux. The main thread, the one that loaded the
// library, joins a single-threaded apartment the first time it asks, so that it counts as
// initialised from the start as the interface promises; that apartment lasts as long as the
// process.
namespace zuv::win {

namespace {

const ::DWORD g_main_thread = ::GetCurrentThreadId();
std::atomic<bool> g_main_initialised{false};
thread_local int t_counts = 0;  // successful CoInitialize calls not yet taken back

void JoinOnMainThread() noexcept {
  if (::GetCurrentThreadId() != g_main_thread || g_main_initialised.load()) return;
  // RPC_E_CHANGED_MODE means the program chose a multi-threaded apartment: initialised too.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  g_main_initialised.store(true);
}

}  // namespace

HRESULT CoInitialize(void* pvReserved) {
  if (pvReserved != nullptr) return E_INVALIDARG;
  JoinOnMainThread();
  const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) ++t_counts;
  return hr;
}

void CoUninitialize() {
  if (t_counts == 0) return;
  --t_counts;
  ::CoUninitialize();
}

bool IsCoInitialized() noexcept {
  JoinOnMainThread();
  ::APTTYPE type;
  ::APTTYPEQUALIFIER qualifier;
  if (::CoGetApartmentType(&type, &qualifier) != S_OK) return false;
  // A thread that never initialised sits in the implicit multi-threaded apartment when another
  // thread made one; it may not use objects.
  return qualifier != APTTYPEQUALIFIER_IMPLICIT_MTA;
}

}  // namespace zuv::win
