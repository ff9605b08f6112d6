#include "zuvedazaro/platform/win/window/window.h"
#include "zuvedazaro/platform/win/window/window_internal.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/kernel/sync.h"

namespace zuv::win {

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------
// Queues

struct ThreadQueue;

// A message sent to a window of another thread; the sender waits on its own queue.
struct SentMessage {
  MSG Msg;
  DWORD SenderPid = 0;
  std::shared_ptr<ThreadQueue> Waiter;
  // A copy-data record received from another process, and its bytes: Msg.lParam points at
  // Cds while the message lives, so it never carries a value of the peer's.
  COPYDATASTRUCT Cds;
  std::vector<char> Data;
  // Guarded by the waiter's queue lock.
  bool Done = false;
  bool Failed = false;
  bool Cancelled = false;
  LRESULT Result = 0;
};

struct ThreadQueue {
  DWORD Tid = 0;
  std::mutex Lock;
  std::condition_variable Cond;
  std::deque<MSG> Posted;
  std::deque<std::shared_ptr<SentMessage>> Sent;
  bool Quit = false;
  int QuitCode = 0;
  bool Closed = false;
  // An eventfd signalled as well when a message this queue waits for is done (the window
  // socket's server polls it instead of waiting on Cond); -1 for a thread's own queue.
  int WakeFd = -1;

  ThreadQueue() = default;
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;
  ~ThreadQueue() {
    if (WakeFd >= 0) ::close(WakeFd);
  }
};

void Complete(const std::shared_ptr<SentMessage>& Item, LRESULT Result, bool Failed) {
  std::lock_guard guard(Item->Waiter->Lock);
  Item->Result = Result;
  Item->Failed = Failed;
  Item->Done = true;
  Item->Waiter->Cond.notify_all();
  if (Item->Waiter->WakeFd >= 0) {
    const uint64_t one = 1;
    (void)!::write(Item->Waiter->WakeFd, &one, sizeof one);
  }
}

// ---------------------------------------------------------------------------------------
// The window table

struct Publisher;

struct Window {
  HWND Handle = 0;
  std::string Class;
  std::string Text;
  HWND Parent = 0;
  DWORD Tid = 0;
  WNDPROC Proc = nullptr;
  intptr_t UserData = 0;
  std::shared_ptr<ThreadQueue> Queue;
  std::shared_ptr<Publisher> Pub;
  // Why a top-level window is not published (0 while it is, or for a child window).
  DWORD PublishError = 0;
  // The client area (MoveWindow), the repaint requests and the owned region (0: none); under
  // the table's lock.
  rtl::TRect Client;
  std::vector<TInvalidation> Invalidations;
  HRGN Region = 0;
};

struct ClassRecord {
  std::string Name;
  WNDPROC Proc = nullptr;
};

// The process's window table. Never destroyed: detached publisher threads, and threads that
// end while the program exits, still use it after static destruction has begun.
struct WindowTable {
  std::mutex Lock;
  std::map<HWND, std::shared_ptr<Window>> Windows;
  std::vector<ClassRecord> Classes;
  std::map<DWORD, std::weak_ptr<ThreadQueue>> Queues;
  uint32_t NextWindow = 0;
  HWND Foreground = 0;
  // AttachThreadInput pairs (attached thread, attached-to thread) with their counts.
  std::map<std::pair<DWORD, DWORD>, int> Attached;
};

WindowTable& Table() {
  static WindowTable* const table = new WindowTable();
  return *table;
}

thread_local DWORD t_sending_pid = 0;

DWORD SelfPid() noexcept {
  static const DWORD pid = static_cast<DWORD>(::getpid());
  return pid;
}

DWORD PidOf(HWND H) noexcept { return static_cast<DWORD>(static_cast<uint64_t>(H) >> 32); }

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && rtl::CompareText(A, B) == 0;
}

std::shared_ptr<Window> FindLocal(HWND H) {
  std::lock_guard guard(Table().Lock);
  auto it = Table().Windows.find(H);
  return it == Table().Windows.end() ? nullptr : it->second;
}

void DestroyOwnedWindows(DWORD Tid);

// Owns the calling thread's queue; when the thread ends, its windows go and the messages
// still sent to it fail.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> Queue;
  ~QueueHolder() {
    if (!Queue) return;
    DestroyOwnedWindows(Queue->Tid);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard guard(Queue->Lock);
      Queue->Closed = true;
      pending.swap(Queue->Sent);
    }
    for (auto& item : pending) Complete(item, 0, true);
    std::lock_guard guard(Table().Lock);
    Table().Queues.erase(Queue->Tid);
  }
};
thread_local QueueHolder t_queue;

std::shared_ptr<ThreadQueue> MyQueue() {
  if (!t_queue.Queue) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->Tid = GetCurrentThreadId();
    std::lock_guard guard(Table().Lock);
    Table().Queues[queue->Tid] = queue;
    t_queue.Queue = queue;
  }
  return t_queue.Queue;
}

DWORD TickCount() {
  static const auto start = Clock::now();
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

LRESULT CallProc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard guard(Table().Lock);
    auto it = Table().Windows.find(H);
    if (it != Table().Windows.end()) proc = it->second->Proc;
  }
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return proc(H, Msg, W, L);
}

// Runs one sent message on the owning thread.
void HandleSent(const std::shared_ptr<SentMessage>& Item) {
  const DWORD saved = t_sending_pid;
  t_sending_pid = Item->SenderPid;
  LRESULT result = 0;
  bool failed = false;
  try {
    if (FindLocal(Item->Msg.hwnd)) {
      result = CallProc(Item->Msg.hwnd, Item->Msg.message, Item->Msg.wParam, Item->Msg.lParam);
    } else {
      failed = true;
    }
  } catch (...) {
    t_sending_pid = saved;
    Complete(Item, 0, true);
    throw;
  }
  t_sending_pid = saved;
  Complete(Item, result, failed);
}

// Takes one sent message for this thread that is still wanted; Lock must be held.
std::shared_ptr<SentMessage> TakeSent(ThreadQueue& Q) {
  while (!Q.Sent.empty()) {
    auto item = Q.Sent.front();
    Q.Sent.pop_front();
    bool cancelled;
    if (item->Waiter.get() == &Q) {
      cancelled = item->Cancelled;
    } else {
      std::lock_guard guard(item->Waiter->Lock);
      cancelled = item->Cancelled;
    }
    if (!cancelled) return item;
  }
  return nullptr;
}

// Sends to a window of this process owned by another thread and waits (Timeout in ms, or
// INFINITE), handling messages sent to the calling thread meanwhile.
bool SendToThread(const std::shared_ptr<Window>& W, const MSG& Msg, DWORD SenderPid, DWORD Timeout,
                  LRESULT& Result) {
  auto me = MyQueue();
  auto item = std::make_shared<SentMessage>();
  item->Msg = Msg;
  item->SenderPid = SenderPid;
  item->Waiter = me;
  {
    std::lock_guard guard(W->Queue->Lock);
    if (W->Queue->Closed) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    W->Queue->Sent.push_back(item);
    W->Queue->Cond.notify_all();
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout);
  std::unique_lock lock(me->Lock);
  for (;;) {
    if (item->Done) break;
    if (auto incoming = TakeSent(*me)) {
      lock.unlock();
      HandleSent(incoming);
      lock.lock();
      continue;
    }
    auto ready = [&] { return item->Done || !me->Sent.empty(); };
    if (Timeout == INFINITE) {
      me->Cond.wait(lock, ready);
    } else if (!me->Cond.wait_until(lock, deadline, ready)) {
      item->Cancelled = true;
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
  }
  if (item->Failed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  Result = item->Result;
  return true;
}

bool SendLocal(HWND H, UINT Msg, WPARAM W, LPARAM L, DWORD SenderPid, DWORD Timeout,
               LRESULT& Result) {
  auto window = FindLocal(H);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (window->Tid == GetCurrentThreadId()) {
    const DWORD saved = t_sending_pid;
    t_sending_pid = SenderPid;
    try {
      Result = CallProc(H, Msg, W, L);
    } catch (...) {
      t_sending_pid = saved;
      throw;
    }
    t_sending_pid = saved;
    return true;
  }
  MSG msg;
  msg.hwnd = H;
  msg.message = Msg;
  msg.wParam = W;
  msg.lParam = L;
  msg.time = TickCount();
  return SendToThread(window, msg, SenderPid, Timeout, Result);
}

bool PostLocal(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  std::shared_ptr<ThreadQueue> queue;
  if (H == 0) {
    queue = MyQueue();
  } else {
    auto window = FindLocal(H);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    queue = window->Queue;
  }
  MSG msg;
  msg.hwnd = H;
  msg.message = Msg;
  msg.wParam = W;
  msg.lParam = L;
  msg.time = TickCount();
  std::lock_guard guard(queue->Lock);
  if (queue->Closed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  queue->Posted.push_back(msg);
  queue->Cond.notify_all();
  return true;
}

// ---------------------------------------------------------------------------------------
// Publishing top-level windows to other processes

constexpr uint32_t kMagic = 0x314D575A;  // "ZWM1"
constexpr uint32_t kPosted = 1;
// The largest copy-data record one request may carry, and all requests being read or waiting
// for the window together.
constexpr uint32_t kMaxCopyData = 16u << 20;
constexpr std::size_t kMaxBufferedData = std::size_t{64} << 20;
// Connections served at once; a peer beyond them waits in the listening queue, or pushes out
// the connection that has been reading its request longest.
constexpr std::size_t kMaxConnections = 32;
// The time a peer has to deliver its whole request, from its connection on.
constexpr auto kRequestDeadline = std::chrono::milliseconds(5000);

// Whether a message may come from another process. Their parameters arrive as numbers, so
// only messages whose parameters are numbers are taken, and WM_COPYDATA, whose record the
// receiver rebuilds from the bytes it reads. Messages of the system's range that carry
// pointers (WM_CREATE, WM_SETTEXT, WM_GETTEXT, ...) and those not known here are refused.
// WM_USER and above belong to the application and travel as numbers.
bool AcceptedFromOtherProcesses(UINT Msg) {
  if (Msg >= WM_USER) return true;
  switch (Msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_COPYDATA:
    case 0x0111:  // WM_COMMAND: an identifier and a window handle
    case 0x0112:  // WM_SYSCOMMAND
    case 0x0312:  // WM_HOTKEY
      return true;
  }
  return Msg >= 0x0100 && Msg <= 0x0109;  // key messages: key codes and flags
}

struct WireRequest {
  uint32_t Magic;
  uint32_t Flags;
  uint32_t Msg;
  uint32_t CbData;
  uint64_t WParam;
  int64_t LParam;
  uint64_t DwData;
};
static_assert(sizeof(WireRequest) == 40);

struct WireReply {
  uint32_t Error;  // 0, or the Win32 error of the receiving side
  uint32_t Pad;
  int64_t Result;
};
static_assert(sizeof(WireReply) == 16);

std::string HexHandle(HWND H) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(H));
  return buf;
}

std::string HexText(std::string_view S) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(S.size() * 2);
  for (unsigned char c : S) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> UnhexText(std::string_view S) {
  if (S.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < S.size(); i += 2) {
    const int hi = value(S[i]);
    const int lo = value(S[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Milliseconds left until Deadline for poll (0 once it passed), or -1 without one.
int MsUntil(const std::optional<Clock::time_point>& Deadline) {
  if (!Deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*Deadline - Clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
}

// Waits until Fd is ready for Events; false with TimedOut when Deadline passes first.
bool WaitReady(int Fd, short Events, const std::optional<Clock::time_point>& Deadline,
               bool& TimedOut) {
  for (;;) {
    pollfd pfd{Fd, Events, 0};
    const int r = ::poll(&pfd, 1, MsUntil(Deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) TimedOut = true;
    return r > 0;
  }
}

// Writes Size bytes to the non-blocking socket Fd by Deadline (none: no limit).
bool WriteAll(int Fd, const void* Data, std::size_t Size,
              const std::optional<Clock::time_point>& Deadline, bool& TimedOut) {
  const char* p = static_cast<const char*>(Data);
  TimedOut = false;
  while (Size > 0) {
    const ssize_t n = ::send(Fd, p, Size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(Fd, POLLOUT, Deadline, TimedOut)) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads Size bytes from the non-blocking socket Fd by Deadline (none: no limit).
bool ReadAll(int Fd, void* Data, std::size_t Size,
             const std::optional<Clock::time_point>& Deadline, bool& TimedOut) {
  char* p = static_cast<char*>(Data);
  TimedOut = false;
  while (Size > 0) {
    const ssize_t n = ::recv(Fd, p, Size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(Fd, POLLIN, Deadline, TimedOut)) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeSocketAddress(const std::string& Path, sockaddr_un& Addr) {
  std::memset(&Addr, 0, sizeof Addr);
  Addr.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Addr.sun_path) return false;
  std::memcpy(Addr.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

struct WindowInfo {
  HWND Handle = 0;
  DWORD Pid = 0;
  DWORD Tid = 0;
  std::string Class;
  std::string Text;
};

bool WriteInfoFile(const std::string& Folder, const WindowInfo& Info) {
  std::ostringstream text;
  text << "zuvwin1\n"
       << Info.Pid << "\n"
       << Info.Tid << "\n"
       << HexText(Info.Class) << "\n"
       << HexText(Info.Text) << "\n";
  const std::string content = text.str();
  auto writer = AtomicFileWriter::OpenHost(Folder + "/" + HexHandle(Info.Handle) + ".info");
  return writer && writer->Write(content.data(), content.size()) && writer->Commit();
}

std::optional<WindowInfo> ReadInfoFile(const std::string& Path, HWND Handle) {
  std::ifstream in(Path);
  std::string magic, pid, tid, cls, text;
  if (!std::getline(in, magic) || magic != "zuvwin1" || !std::getline(in, pid) ||
      !std::getline(in, tid) || !std::getline(in, cls) || !std::getline(in, text)) {
    return std::nullopt;
  }
  WindowInfo info;
  info.Handle = Handle;
  info.Pid = static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10));
  info.Tid = static_cast<DWORD>(std::strtoul(tid.c_str(), nullptr, 10));
  auto c = UnhexText(cls);
  auto t = UnhexText(text);
  if (!c || !t || info.Pid == 0 || PidOf(Handle) != info.Pid) return std::nullopt;
  info.Class = std::move(*c);
  info.Text = std::move(*t);
  return info;
}

bool ProcessAlive(DWORD Pid) { return ::kill(static_cast<pid_t>(Pid), 0) == 0 || errno == EPERM; }

void RemoveEntry(const std::string& Folder, HWND H) {
  const std::string base = Folder + "/" + HexHandle(H);
  ::unlink((base + ".info").c_str());
  ::unlink((base + ".sock").c_str());
}

// The listening socket of one published window and the thread that serves it. Connections are
// served side by side: the thread polls them all, reads what each has sent so far, and hands a
// complete request to the window's thread as a message, answering once it is handled. A peer
// that stalls, trickles or stays silent holds only its own connection, and only until its
// request's deadline.
struct Publisher : std::enable_shared_from_this<Publisher> {
  HWND Handle = 0;
  std::string Folder;
  int ListenFd = -1;
  int StopFd = -1;
  // The queue that the messages of this server wait on; its WakeFd wakes the poll.
  std::shared_ptr<ThreadQueue> Waiter;

  struct Connection {
    int Fd = -1;
    DWORD Pid = 0;
    Clock::time_point Deadline;
    WireRequest Req{};
    std::size_t HeaderRead = 0;
    std::vector<char> Data;
    std::size_t DataRead = 0;
    std::size_t Budget = 0;  // bytes of kMaxBufferedData it holds
    std::shared_ptr<SentMessage> Pending;  // handed to the window, not answered yet
  };
  std::vector<std::unique_ptr<Connection>> Connections;
  std::size_t Buffered = 0;

  ~Publisher() {
    for (auto& c : Connections) ::close(c->Fd);
    if (ListenFd >= 0) ::close(ListenFd);
    if (StopFd >= 0) ::close(StopFd);
  }

  void Serve() {
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;  // the connection of fds[3 + i]
    bool stopping = false;
    for (;;) {
      fds.clear();
      fds.push_back({stopping ? -1 : StopFd, POLLIN, 0});
      fds.push_back({Waiter->WakeFd, POLLIN, 0});
      const bool accepting =
          !stopping && (Connections.size() < kMaxConnections || OldestReading() != nullptr);
      fds.push_back({accepting ? ListenFd : -1, POLLIN, 0});
      std::optional<Clock::time_point> next;
      polled.clear();
      for (auto& c : Connections) {
        if (c->Pending) continue;  // waits for the window, not for its peer
        fds.push_back({c->Fd, POLLIN, 0});
        polled.push_back(c.get());
        if (!next || c->Deadline < *next) next = c->Deadline;
      }
      if (::poll(fds.data(), fds.size(), MsUntil(next)) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Reading connections first, while polled still matches fds.
      const auto now = Clock::now();
      std::vector<Connection*> finished;
      for (std::size_t i = 0; i < polled.size(); ++i) {
        if (fds[3 + i].revents != 0) {
          if (!Read(*polled[i])) finished.push_back(polled[i]);
        } else if (now >= polled[i]->Deadline) {
          finished.push_back(polled[i]);
        }
      }
      for (Connection* c : finished) Close(c);
      if (fds[1].revents != 0) AnswerHandled();
      if (fds[0].revents != 0) {
        // The window is gone: drop the requests still arriving, but answer those it has
        // taken (the one that closed it is finishing now; the rest fail at once).
        stopping = true;
        std::vector<Connection*> reading;
        for (auto& c : Connections) {
          if (!c->Pending) reading.push_back(c.get());
        }
        for (Connection* c : reading) Close(c);
      }
      if (stopping) {
        if (Connections.empty()) return;
        continue;
      }
      if ((fds[2].revents & POLLIN) != 0) AcceptNew();
    }
  }

  // The connection that has been reading its request longest, or null.
  Connection* OldestReading() {
    Connection* oldest = nullptr;
    for (auto& c : Connections) {
      if (!c->Pending && (oldest == nullptr || c->Deadline < oldest->Deadline)) oldest = c.get();
    }
    return oldest;
  }

  void AcceptNew() {
    for (;;) {
      if (Connections.size() >= kMaxConnections) {
        Connection* oldest = OldestReading();
        if (oldest == nullptr) return;  // the rest wait in the listening queue
        Close(oldest);
      }
      const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
          cred.uid != ::geteuid()) {
        ::close(fd);
        continue;
      }
      auto c = std::make_unique<Connection>();
      c->Fd = fd;
      c->Pid = static_cast<DWORD>(cred.pid);
      c->Deadline = Clock::now() + kRequestDeadline;
      Connections.push_back(std::move(c));
    }
  }

  void Close(Connection* C) {
    auto it = std::find_if(Connections.begin(), Connections.end(),
                           [&](const auto& p) { return p.get() == C; });
    if (it == Connections.end()) return;
    ::close(C->Fd);
    Buffered -= C->Budget;
    Connections.erase(it);
  }

  // Sends the reply without waiting: sixteen bytes fit in any socket buffer, and a peer that
  // went away gets nothing.
  static void Reply(const Connection& C, DWORD Error, LRESULT Result = 0) {
    WireReply reply{};
    reply.Error = Error;
    reply.Result = Result;
    (void)!::send(C.Fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  // Reads what the peer has sent; false when the connection is done with (answered, refused,
  // closed by the peer or broken).
  bool Read(Connection& C) {
    for (;;) {
      char* into;
      std::size_t want;
      if (C.HeaderRead < sizeof C.Req) {
        into = reinterpret_cast<char*>(&C.Req) + C.HeaderRead;
        want = sizeof C.Req - C.HeaderRead;
      } else if (C.DataRead < C.Data.size()) {
        into = C.Data.data() + C.DataRead;
        want = C.Data.size() - C.DataRead;
      } else {
        return Dispatch(C);
      }
      const ssize_t n = ::recv(C.Fd, into, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      if (C.HeaderRead < sizeof C.Req) {
        C.HeaderRead += static_cast<std::size_t>(n);
        if (C.HeaderRead == sizeof C.Req) {
          if (C.Req.Magic != kMagic) return false;
          if (const DWORD error = CheckRequest(C.Req); error != 0) {
            Reply(C, error);
            return false;
          }
          if (Buffered + C.Req.CbData > kMaxBufferedData) {
            Reply(C, ERROR_NOT_ENOUGH_MEMORY);
            return false;
          }
          C.Budget = C.Req.CbData;
          Buffered += C.Budget;
          C.Data.resize(C.Req.CbData);
        }
      } else {
        C.DataRead += static_cast<std::size_t>(n);
      }
    }
  }

  // 0 when the request may be delivered, else the error to answer it with.
  static DWORD CheckRequest(const WireRequest& Req) {
    const bool posted = (Req.Flags & kPosted) != 0;
    if (!AcceptedFromOtherProcesses(Req.Msg)) return ERROR_INVALID_PARAMETER;
    if (Req.Msg == WM_COPYDATA) {
      // Its record is rebuilt here, which only a sent message allows.
      if (posted || Req.CbData > kMaxCopyData) return ERROR_INVALID_PARAMETER;
    } else if (Req.CbData != 0) {
      return ERROR_INVALID_PARAMETER;
    }
    return 0;
  }

  // Hands a complete request to the window; false when it is answered already.
  bool Dispatch(Connection& C) {
    const WireRequest& req = C.Req;
    const WPARAM wparam = static_cast<WPARAM>(req.WParam);
    if ((req.Flags & kPosted) != 0) {
      const bool ok = PostLocal(Handle, req.Msg, wparam, static_cast<LPARAM>(req.LParam));
      Reply(C, ok ? 0 : GetLastError());
      return false;
    }
    auto window = FindLocal(Handle);
    if (!window) {
      Reply(C, ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    auto item = std::make_shared<SentMessage>();
    item->Msg.hwnd = Handle;
    item->Msg.message = req.Msg;
    item->Msg.wParam = wparam;
    item->Msg.lParam = static_cast<LPARAM>(req.LParam);
    item->Msg.time = TickCount();
    item->SenderPid = C.Pid;
    item->Waiter = Waiter;
    if (req.Msg == WM_COPYDATA) {
      item->Data = std::move(C.Data);
      item->Cds.dwData = static_cast<uintptr_t>(req.DwData);
      item->Cds.cbData = req.CbData;
      item->Cds.lpData = item->Data.empty() ? nullptr : item->Data.data();
      item->Msg.lParam = reinterpret_cast<LPARAM>(&item->Cds);
    }
    {
      std::lock_guard guard(window->Queue->Lock);
      if (window->Queue->Closed) {
        Reply(C, ERROR_INVALID_WINDOW_HANDLE);
        return false;
      }
      window->Queue->Sent.push_back(item);
      window->Queue->Cond.notify_all();
    }
    C.Pending = std::move(item);
    return true;
  }

  // Answers the connections whose messages the window has handled.
  void AnswerHandled() {
    uint64_t count = 0;
    while (::read(Waiter->WakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<Connection*> done;
    {
      std::lock_guard guard(Waiter->Lock);
      for (auto& c : Connections) {
        if (c->Pending && c->Pending->Done) done.push_back(c.get());
      }
    }
    for (Connection* c : done) {
      // Done is final: the fields are not written again once it is set.
      if (c->Pending->Failed) {
        Reply(*c, ERROR_INVALID_WINDOW_HANDLE);
      } else {
        Reply(*c, 0, c->Pending->Result);
      }
      Close(c);
    }
  }

  void Stop() {
    const uint64_t one = 1;
    (void)!::write(StopFd, &one, sizeof one);
    RemoveEntry(Folder, Handle);
  }
};

// Publishes W; null (the window stays private, the reason in the last error) when there is
// no usable runtime folder or the socket cannot be made.
std::shared_ptr<Publisher> Publish(const Window& W) {
  const std::string folder = UserRuntimeFolder("windows");
  if (folder.empty()) return nullptr;
  auto pub = std::make_shared<Publisher>();
  pub->Handle = W.Handle;
  pub->Folder = folder;
  pub->Waiter = std::make_shared<ThreadQueue>();
  const std::string path = folder + "/" + HexHandle(W.Handle) + ".sock";
  sockaddr_un addr;
  if (!MakeSocketAddress(path, addr)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  pub->ListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  pub->StopFd = ::eventfd(0, EFD_CLOEXEC);
  pub->Waiter->WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (pub->ListenFd < 0 || pub->StopFd < 0 || pub->Waiter->WakeFd < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  ::unlink(path.c_str());
  if (::bind(pub->ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(pub->ListenFd, 64) != 0) {
    SetLastErrorFromErrno();
    ::unlink(path.c_str());
    return nullptr;
  }
  WindowInfo info{W.Handle, SelfPid(), W.Tid, W.Class, W.Text};
  if (!WriteInfoFile(folder, info)) {
    SetLastErrorFromErrno();
    ::unlink(path.c_str());
    return nullptr;
  }
  // The thread keeps the publisher alive until it has seen the stop signal.
  std::thread([pub] { pub->Serve(); }).detach();
  return pub;
}

std::optional<WindowInfo> RemoteInfo(HWND H) {
  if (PidOf(H) == 0 || PidOf(H) == SelfPid()) return std::nullopt;
  const std::string folder = UserRuntimeFolder("windows");
  if (folder.empty()) return std::nullopt;
  auto info = ReadInfoFile(folder + "/" + HexHandle(H) + ".info", H);
  if (!info) return std::nullopt;
  if (!ProcessAlive(info->Pid)) {
    RemoveEntry(folder, H);
    return std::nullopt;
  }
  return info;
}

// Delivers a message to a window of another process. Timeout in ms or INFINITE; it bounds the
// whole exchange (connecting, sending the request, waiting for the answer).
bool SendRemote(HWND H, UINT Msg, WPARAM W, LPARAM L, bool Posted, DWORD Timeout, LRESULT& Result) {
  std::optional<Clock::time_point> deadline;
  if (Timeout != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(Timeout);
  // The receiver refuses these as well; refusing them here answers at once.
  if (!AcceptedFromOtherProcesses(Msg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::string folder = UserRuntimeFolder("windows");
  if (folder.empty()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  WireRequest req{kMagic, Posted ? kPosted : 0, Msg, 0, W, L, 0};
  const void* data = nullptr;
  if (Msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
    if (Posted || cds == nullptr || cds->cbData > kMaxCopyData ||
        (cds->cbData != 0 && cds->lpData == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    req.DwData = cds->dwData;
    req.CbData = cds->cbData;
    req.LParam = 0;
    data = cds->lpData;
  }
  const std::string path = folder + "/" + HexHandle(H) + ".sock";
  struct stat st {};
  sockaddr_un addr;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() ||
      !MakeSocketAddress(path, addr)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{fd};
  // A local socket whose listening queue is full refuses a non-blocking connection with
  // EAGAIN: try again until the deadline.
  while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN && MsUntil(deadline) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (errno == ECONNREFUSED || errno == ENOENT) RemoveEntry(folder, H);
    SetLastError(errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  bool timed_out = false;
  if (!WriteAll(fd, &req, sizeof req, deadline, timed_out) ||
      (req.CbData != 0 && !WriteAll(fd, data, req.CbData, deadline, timed_out))) {
    SetLastError(timed_out ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  WireReply reply{};
  if (!ReadAll(fd, &reply, sizeof reply, deadline, timed_out)) {
    SetLastError(timed_out ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (reply.Error != 0) {
    SetLastError(reply.Error);
    return false;
  }
  Result = static_cast<LRESULT>(reply.Result);
  return true;
}

// Removes a window and its children from the table; with Notify, each gets WM_DESTROY first.
void RemoveWindow(HWND H, bool Notify) {
  if (Notify) CallProc(H, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard guard(Table().Lock);
    for (auto& [h, w] : Table().Windows) {
      if (w->Parent == H) children.push_back(h);
    }
  }
  for (HWND child : children) RemoveWindow(child, Notify);
  std::shared_ptr<Window> window;
  {
    std::lock_guard guard(Table().Lock);
    auto it = Table().Windows.find(H);
    if (it == Table().Windows.end()) return;
    window = it->second;
    Table().Windows.erase(it);
    if (Table().Foreground == H) Table().Foreground = 0;
  }
  if (window->Region != 0) DeleteObject(window->Region);
  if (window->Pub) window->Pub->Stop();
  // Messages already sent to the window fail instead of waiting for ever.
  std::vector<std::shared_ptr<SentMessage>> orphaned;
  {
    std::lock_guard guard(window->Queue->Lock);
    auto& sent = window->Queue->Sent;
    for (auto it = sent.begin(); it != sent.end();) {
      if ((*it)->Msg.hwnd == H) {
        orphaned.push_back(*it);
        it = sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& item : orphaned) Complete(item, 0, true);
}

void DestroyOwnedWindows(DWORD Tid) {
  std::vector<HWND> owned;
  {
    std::lock_guard guard(Table().Lock);
    for (auto& [h, w] : Table().Windows) {
      if (w->Tid == Tid && w->Parent == 0) owned.push_back(h);
    }
  }
  for (HWND h : owned) RemoveWindow(h, false);
}

bool Matches(const MSG& M, HWND H, UINT Min, UINT Max) {
  if (H != 0 && M.hwnd != H) return false;
  if (Min == 0 && Max == 0) return true;
  return M.message >= Min && M.message <= Max;
}

// Handles the sent messages, then looks for a posted one; Wait blocks until there is one.
// Returns false when there is none (only without Wait).
bool NextMessage(MSG* Out, HWND H, UINT Min, UINT Max, bool Remove, bool Wait) {
  auto q = MyQueue();
  std::unique_lock lock(q->Lock);
  for (;;) {
    if (auto item = TakeSent(*q)) {
      lock.unlock();
      HandleSent(item);
      lock.lock();
      continue;
    }
    auto it = std::find_if(q->Posted.begin(), q->Posted.end(),
                           [&](const MSG& m) { return Matches(m, H, Min, Max); });
    if (it != q->Posted.end()) {
      *Out = *it;
      if (Remove) q->Posted.erase(it);
      return true;
    }
    if (q->Quit) {
      *Out = MSG{};
      Out->message = WM_QUIT;
      Out->wParam = static_cast<WPARAM>(q->QuitCode);
      if (Remove) q->Quit = false;
      return true;
    }
    if (!Wait) return false;
    q->Cond.wait(lock);
  }
}

}  // namespace

DWORD GetCurrentThreadId() noexcept { return rtl::CurrentThreadId(); }
DWORD GetCurrentProcessId() noexcept { return SelfPid(); }
DWORD GetSendingProcessId() noexcept { return t_sending_pid; }

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
      lpWndClass->lpszClassName[0] == '\0' || lpWndClass->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard guard(Table().Lock);
  for (auto& c : Table().Classes) {
    if (SameText(c.Name, lpWndClass->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  Table().Classes.push_back({lpWndClass->lpszClassName, lpWndClass->lpfnWndProc});
  return static_cast<ATOM>(0xC000 + Table().Classes.size());
}

BOOL UnregisterClassA(const char* lpClassName, HINSTANCE hInstance) {
  (void)hInstance;
  if (lpClassName == nullptr) return FALSE;
  std::lock_guard guard(Table().Lock);
  auto it = std::find_if(Table().Classes.begin(), Table().Classes.end(),
                         [&](const ClassRecord& c) { return SameText(c.Name, lpClassName); });
  if (it == Table().Classes.end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  Table().Classes.erase(it);
  return TRUE;
}

HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                     DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                     HANDLE hMenu, HINSTANCE hInstance, void* lpParam) {
  (void)dwStyle, (void)hMenu;
  if (lpClassName == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  auto window = std::make_shared<Window>();
  window->Tid = GetCurrentThreadId();
  window->Text = lpWindowName != nullptr ? lpWindowName : "";
  window->Queue = MyQueue();
  window->Client = {X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
  {
    std::lock_guard guard(Table().Lock);
    auto cls = std::find_if(Table().Classes.begin(), Table().Classes.end(),
                            [&](const ClassRecord& c) { return SameText(c.Name, lpClassName); });
    if (cls == Table().Classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    if (hWndParent != 0 && Table().Windows.find(hWndParent) == Table().Windows.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    window->Class = cls->Name;
    window->Proc = cls->Proc;
    window->Parent = hWndParent;
    window->Handle =
        static_cast<HWND>((static_cast<uint64_t>(SelfPid()) << 32) | ++Table().NextWindow);
    Table().Windows[window->Handle] = window;
  }
  CREATESTRUCTA cs{lpParam, hInstance, hWndParent, lpWindowName, window->Class.c_str()};
  if (CallProc(window->Handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    RemoveWindow(window->Handle, false);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (hWndParent == 0 && (dwExStyle & WS_EX_PROCESSLOCAL) == 0 && FindLocal(window->Handle)) {
    auto pub = Publish(*window);
    DWORD error = 0;
    if (!pub) error = GetLastError() != 0 ? GetLastError() : ERROR_ACCESS_DENIED;
    std::lock_guard guard(Table().Lock);
    window->Pub = std::move(pub);
    window->PublishError = error;
  }
  SetLastError(ERROR_SUCCESS);
  return window->Handle;
}

BOOL DestroyWindow(HWND hWnd) {
  auto window = FindLocal(hWnd);
  if (!window) {
    SetLastError(PidOf(hWnd) != SelfPid() && IsWindow(hWnd) ? ERROR_ACCESS_DENIED
                                                            : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->Tid != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  RemoveWindow(hWnd, true);
  return TRUE;
}

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  (void)wParam, (void)lParam;
  if (Msg == WM_CLOSE) DestroyWindow(hWnd);
  return 0;
}

BOOL IsWindowPublished(HWND hWnd) {
  auto w = FindLocal(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard guard(Table().Lock);
  if (w->Pub) return TRUE;
  SetLastError(w->Parent != 0 ? ERROR_INVALID_PARAMETER : w->PublishError);
  return FALSE;
}

BOOL IsWindow(HWND hWnd) {
  if (hWnd == 0) return FALSE;
  if (PidOf(hWnd) == SelfPid()) return FindLocal(hWnd) ? TRUE : FALSE;
  return RemoteInfo(hWnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  DWORD pid = 0;
  DWORD tid = 0;
  if (auto w = FindLocal(hWnd)) {
    pid = SelfPid();
    tid = w->Tid;
  } else if (auto info = RemoteInfo(hWnd)) {
    pid = info->Pid;
    tid = info->Tid;
  } else {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  if (lpdwProcessId != nullptr) *lpdwProcessId = pid;
  return tid;
}

HWND FindWindowA(const char* lpClassName, const char* lpWindowName) {
  auto wanted = [&](const std::string& Class, const std::string& Text) {
    return (lpClassName == nullptr || SameText(Class, lpClassName)) &&
           (lpWindowName == nullptr || Text == lpWindowName);
  };
  {
    std::lock_guard guard(Table().Lock);
    for (auto& [h, w] : Table().Windows) {
      if (w->Parent == 0 && wanted(w->Class, w->Text)) return h;
    }
  }
  const std::string folder = UserRuntimeFolder("windows");
  if (folder.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() == 21 && name.compare(16, 5, ".info") == 0) names.push_back(name.substr(0, 16));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const auto& hex : names) {
    const HWND h = static_cast<HWND>(std::strtoull(hex.c_str(), nullptr, 16));
    if (PidOf(h) == SelfPid()) continue;
    auto info = ReadInfoFile(folder + "/" + hex + ".info", h);
    if (!info || !wanted(info->Class, info->Text)) continue;
    if (!ProcessAlive(info->Pid)) {
      RemoveEntry(folder, h);
      continue;
    }
    return h;
  }
  return 0;
}

HWND GetParent(HWND hWnd) {
  auto w = FindLocal(hWnd);
  return w ? w->Parent : 0;
}

using detail::CopyWindowText;

int GetClassNameA(HWND hWnd, char* lpClassName, int nMaxCount) {
  if (auto w = FindLocal(hWnd)) return CopyWindowText(w->Class, lpClassName, nMaxCount);
  if (auto info = RemoteInfo(hWnd)) return CopyWindowText(info->Class, lpClassName, nMaxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  CopyWindowText("", lpClassName, nMaxCount);
  return 0;
}

int GetWindowTextA(HWND hWnd, char* lpString, int nMaxCount) {
  if (auto w = FindLocal(hWnd)) {
    std::string text;
    {
      std::lock_guard guard(Table().Lock);
      text = w->Text;
    }
    return CopyWindowText(text, lpString, nMaxCount);
  }
  if (auto info = RemoteInfo(hWnd)) return CopyWindowText(info->Text, lpString, nMaxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  CopyWindowText("", lpString, nMaxCount);
  return 0;
}

BOOL SetWindowTextA(HWND hWnd, const char* lpString) {
  auto w = FindLocal(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WindowInfo info;
  std::shared_ptr<Publisher> pub;
  {
    std::lock_guard guard(Table().Lock);
    w->Text = lpString != nullptr ? lpString : "";
    info = WindowInfo{w->Handle, SelfPid(), w->Tid, w->Class, w->Text};
    pub = w->Pub;
  }
  if (pub) WriteInfoFile(pub->Folder, info);
  return TRUE;
}

intptr_t GetWindowLongPtrA(HWND hWnd, int nIndex) {
  std::lock_guard guard(Table().Lock);
  auto it = Table().Windows.find(hWnd);
  if (it == Table().Windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex == GWLP_USERDATA) return it->second->UserData;
  if (nIndex == GWLP_WNDPROC) return reinterpret_cast<intptr_t>(it->second->Proc);
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

intptr_t SetWindowLongPtrA(HWND hWnd, int nIndex, intptr_t dwNewLong) {
  std::lock_guard guard(Table().Lock);
  auto it = Table().Windows.find(hWnd);
  if (it == Table().Windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex == GWLP_USERDATA) return std::exchange(it->second->UserData, dwNewLong);
  if (nIndex == GWLP_WNDPROC && dwNewLong != 0) {
    return reinterpret_cast<intptr_t>(
        std::exchange(it->second->Proc, reinterpret_cast<WNDPROC>(dwNewLong)));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  const bool ok = PidOf(hWnd) == SelfPid()
                      ? SendLocal(hWnd, Msg, wParam, lParam, SelfPid(), INFINITE, result)
                      : SendRemote(hWnd, Msg, wParam, lParam, false, INFINITE, result);
  return ok ? result : 0;
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                            UINT uTimeout, DWORD_PTR* lpdwResult) {
  (void)fuFlags;
  LRESULT result = 0;
  const bool ok = PidOf(hWnd) == SelfPid()
                      ? SendLocal(hWnd, Msg, wParam, lParam, SelfPid(), uTimeout, result)
                      : SendRemote(hWnd, Msg, wParam, lParam, false, uTimeout, result);
  if (lpdwResult != nullptr) *lpdwResult = ok ? static_cast<DWORD_PTR>(result) : 0;
  return ok ? 1 : 0;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_COPYDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hWnd == 0 || PidOf(hWnd) == SelfPid()) return PostLocal(hWnd, Msg, wParam, lParam);
  LRESULT ignored = 0;
  return SendRemote(hWnd, Msg, wParam, lParam, true, 5000, ignored) ? TRUE : FALSE;
}

void PostQuitMessage(int nExitCode) {
  auto q = MyQueue();
  std::lock_guard guard(q->Lock);
  q->Quit = true;
  q->QuitCode = nExitCode;
  q->Cond.notify_all();
}

BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  NextMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return NextMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0,
                     false)
             ? TRUE
             : FALSE;
}

BOOL TranslateMessage(const MSG* lpMsg) {
  (void)lpMsg;
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == 0) return 0;
  const DWORD saved = t_sending_pid;
  t_sending_pid = 0;
  const LRESULT result = CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  t_sending_pid = saved;
  return result;
}


// ---------------------------------------------------------------------------------------
// Geometry, repaint requests, regions and the foreground

namespace {
// Runs Fn on the window under the table's lock; FALSE (ERROR_INVALID_WINDOW_HANDLE) for a
// handle that is not a window of this process.
template <class Fn>
BOOL WithWindow(HWND H, Fn&& F) {
  std::lock_guard guard(Table().Lock);
  auto it = Table().Windows.find(H);
  if (it == Table().Windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  F(*it->second);
  return TRUE;
}

rtl::TRect ClientOf(const Window& W) {
  return {0, 0, W.Client.Right - W.Client.Left, W.Client.Bottom - W.Client.Top};
}
}  // namespace

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return WithWindow(hWnd, [&](Window& W) {
    W.Client = {X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
    if (bRepaint) W.Invalidations.push_back({ClientOf(W), true});
  });
}

BOOL GetClientRect(HWND hWnd, rtl::TRect* lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(hWnd, [&](Window& W) { *lpRect = ClientOf(W); });
}

BOOL InvalidateRect(HWND hWnd, const rtl::TRect* lpRect, BOOL bErase) {
  return WithWindow(hWnd, [&](Window& W) {
    W.Invalidations.push_back({lpRect != nullptr ? *lpRect : ClientOf(W), bErase != FALSE});
  });
}

std::vector<TInvalidation> GetInvalidations(HWND hWnd) {
  std::vector<TInvalidation> out;
  WithWindow(hWnd, [&](Window& W) { out = W.Invalidations; });
  return out;
}

void ClearInvalidations(HWND hWnd) {
  WithWindow(hWnd, [&](Window& W) { W.Invalidations.clear(); });
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  std::lock_guard guard(Table().Lock);
  auto& all = Table().Windows;
  auto self = all.find(hWnd);
  if (self == all.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Handles grow with creation, so the map's order is the creation order.
  const HWND parent = uCmd == GW_CHILD ? hWnd : self->second->Parent;
  auto sibling = [&](const std::shared_ptr<Window>& w) { return w->Parent == parent; };
  switch (uCmd) {
    case GW_CHILD:
    case GW_HWNDFIRST:
      for (auto& [h, w] : all) {
        if (sibling(w)) return h;
      }
      return 0;
    case GW_HWNDLAST:
      for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (sibling(it->second)) return it->first;
      }
      return 0;
    case GW_HWNDNEXT:
      for (auto it = std::next(self); it != all.end(); ++it) {
        if (sibling(it->second)) return it->first;
      }
      return 0;
    case GW_HWNDPREV:
      for (auto it = std::make_reverse_iterator(self); it != all.rend(); ++it) {
        if (sibling(it->second)) return it->first;
      }
      return 0;
    default:
      return 0;
  }
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  HRGN old = 0;
  const BOOL ok = WithWindow(hWnd, [&](Window& W) {
    old = W.Region;
    W.Region = hRgn;
    if (bRedraw) W.Invalidations.push_back({ClientOf(W), true});
  });
  if (ok && old != 0 && old != hRgn) DeleteObject(old);
  return ok;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  HRGN own = 0;
  if (!WithWindow(hWnd, [&](Window& W) { own = W.Region; }) || own == 0) return RGN_ERROR;
  return CombineRgn(hRgn, own, 0, RGN_COPY);
}

HWND GetForegroundWindow() {
  std::lock_guard guard(Table().Lock);
  return Table().Foreground;
}

BOOL SetForegroundWindow(HWND hWnd) {
  std::lock_guard guard(Table().Lock);
  if (Table().Windows.find(hWnd) == Table().Windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Table().Foreground = hWnd;
  return TRUE;
}

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach) {
  if (idAttach == 0 || idAttachTo == 0 || idAttach == idAttachTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(Table().Lock);
  auto& pairs = Table().Attached;
  const auto key = std::make_pair(idAttach, idAttachTo);
  if (fAttach) {
    ++pairs[key];
    return TRUE;
  }
  auto it = pairs.find(key);
  if (it == pairs.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (--it->second == 0) pairs.erase(it);
  return TRUE;
}

bool IsThreadInputAttached(DWORD idAttach, DWORD idAttachTo) {
  std::lock_guard guard(Table().Lock);
  return Table().Attached.count({idAttach, idAttachTo}) != 0;
}

}  // namespace zuv::win
