/*
 * Logs each parameter call in a process-wide list and then hands it to the host's ApplyParameters,
 * whose result is returned. The entry is added first, so a call the host refuses is in the list
 * too.
 */
#include "zuvedazaro/platform/win/system/parameters.h"

#include <cstring>
#include <mutex>

#include "zuvedazaro/platform/win/system/parameters_internal.h"

namespace zuv::win {

namespace {

struct Record {
  std::mutex Lock;
  std::vector<TParameterCall> Calls;
};

Record& TheRecord() {
  static Record* record = new Record();
  return *record;
}

}  // namespace

BOOL SystemParametersInfoA(uint32_t uiAction, uint32_t uiParam, void* pvParam, uint32_t fWinIni) {
  TParameterCall call;
  call.Action = uiAction;
  call.Param = uiParam;
  call.Flags = fWinIni;
  call.HasPointer = pvParam != nullptr;
  if (uiAction == SPI_SETDESKWALLPAPER && pvParam != nullptr) {
    const char* text = static_cast<const char*>(pvParam);
    call.Text.assign(text, ::strnlen(text, 260));
  }
  Record& r = TheRecord();
  {
    // The lock covers the append alone, so readers of the list don't wait while the host carries
    // the call out.
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Calls.push_back(std::move(call));
  }
  return host::ApplyParameters(uiAction, uiParam, pvParam, fWinIni);
}

std::vector<TParameterCall> ParameterCalls() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.Lock);
  // The copy is made while the guard is still held, so the caller gets a snapshot that later calls
  // don't alter.
  return r.Calls;
}

void ClearParameterCalls() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Calls.clear();
}

}  // namespace zuv::win
