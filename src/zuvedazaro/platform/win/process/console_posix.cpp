#include "zuvedazaro/platform/win/process/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace zuv::win {

namespace {

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Never destroyed: a signal may arrive while the program exits.
struct Handlers {
  std::mutex Lock;
  std::vector<PHANDLER_ROUTINE> Routines;
  bool IgnoreCtrlC = false;
};

Handlers& State() {
  static Handlers* const state = new Handlers();
  return *state;
}

int g_pipe[2] = {-1, -1};

DWORD EventOf(int Signal) {
  switch (Signal) {
    case SIGINT:
      return CTRL_C_EVENT;
    case SIGQUIT:
      return CTRL_BREAK_EVENT;
    default:
      return CTRL_CLOSE_EVENT;
  }
}

// Only what is safe in a signal handler: the signal number goes down the pipe.
void OnSignal(int Signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(Signal);
  (void)!::write(g_pipe[1], &byte, 1);
  errno = saved;
}

// Ends the process as the signal itself would have.
[[noreturn]] void DieOf(int Signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(Signal, &dfl, nullptr);
  ::raise(Signal);
  ::_exit(128 + Signal);
}

void Dispatch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const int signal = byte;
    std::vector<PHANDLER_ROUTINE> handlers;
    bool ignored = false;
    {
      std::lock_guard guard(State().Lock);
      handlers = State().Routines;
      ignored = State().IgnoreCtrlC && signal == SIGINT;
    }
    if (ignored) continue;
    bool handled = false;
    for (auto it = handlers.rbegin(); it != handlers.rend() && !handled; ++it) {
      handled = (*it)(EventOf(signal)) != FALSE;
    }
    if (!handled) DieOf(signal);
  }
}

// Installs the signal handlers and the dispatching thread once; the caller holds the lock.
bool Install() {
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // A flood of signals must never block the handler.
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  std::thread(&Dispatch).detach();
  struct sigaction sa {};
  sa.sa_handler = &OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
  return true;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  std::lock_guard guard(State().Lock);
  if (!Install()) return FALSE;
  if (HandlerRoutine == nullptr) {
    State().IgnoreCtrlC = Add != FALSE;
    return TRUE;
  }
  if (Add != FALSE) {
    State().Routines.push_back(HandlerRoutine);
    return TRUE;
  }
  auto it = std::find(State().Routines.rbegin(), State().Routines.rend(), HandlerRoutine);
  if (it == State().Routines.rend()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State().Routines.erase(std::next(it).base());
  return TRUE;
}

}  // namespace zuv::win
