// Fuzzes the server of a published window's socket with raw requests, as any local peer of the
// user may write them: whatever arrives, the window's procedure only ever sees messages that
// may cross processes, every copy-data record it gets lies in memory the receiver built, and
// each connection is answered or closed within the request deadline.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "zuvedazaro/platform/win/kernel/sync.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace {

using namespace zuv::win;

volatile unsigned char g_sink = 0;

LRESULT Proc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_CREATE) return 0;
  if (Msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
    if (cds == nullptr || (cds->cbData != 0 && cds->lpData == nullptr)) std::abort();
    const auto* p = static_cast<const unsigned char*>(cds->lpData);
    for (DWORD i = 0; i < cds->cbData; ++i) g_sink = g_sink ^ p[i];  // all of it readable
    return 1;
  }
  // Pointer-carrying system messages never arrive from the socket.
  if (Msg == WM_SETTEXT || Msg == 0x000D /* WM_GETTEXT */ || Msg == 0x0024) std::abort();
  (void)H, (void)W;
  return 0;  // WM_CLOSE and the rest change nothing, so the window stays for the next input
}

struct Target {
  std::string Socket;
  Target() {
    char folder[] = "/tmp/zuv-windowsocket-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    setenv("XDG_RUNTIME_DIR", folder, 1);
    static const std::string created = folder;
    std::atexit([] { std::filesystem::remove_all(created); });
    HWND ready = 0;
    std::thread([&ready] {
      WNDCLASSA wc;
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = "ZuvFuzzWindow";
      RegisterClassA(&wc);
      const HWND h = CreateWindowExA(0, "ZuvFuzzWindow", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
      __atomic_store_n(&ready, h, __ATOMIC_RELEASE);
      MSG msg;
      for (;;) {
        // A posted WM_QUIT ends nothing here: the loop goes on for the next input.
        if (GetMessageA(&msg, 0, 0, 0) > 0) DispatchMessageA(&msg);
      }
    }).detach();
    while (__atomic_load_n(&ready, __ATOMIC_ACQUIRE) == 0) std::this_thread::yield();
    if (!IsWindowPublished(ready)) std::abort();
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(ready));
    Socket = UserRuntimeFolder("windows") + "/" + hex + ".sock";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static Target target;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", target.Socket.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  // Most inputs get the request's magic number in front, so that they reach past it; an odd
  // first byte sends the rest as it is.
  std::string bytes;
  if (Size > 0 && (Data[0] & 1) == 0) bytes.assign("\x5A\x57\x4D\x31", 4);
  if (Size > 0) bytes.append(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server refused the request and closed
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // An answer of 16 bytes, or the end: never a connection left hanging past the deadline.
  char reply[64];
  std::size_t got = 0;
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 10000) != 1) std::abort();
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != 0 && got != 16) std::abort();
  ::close(fd);
  return 0;
}
