#include "zuvedazaro/platform/win/kernel/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/win/process/process_posix.h"

namespace zuv::win {

namespace {

using Clock = std::chrono::steady_clock;

// How long a waiter spins for an owner of its own process before it sleeps: a few microseconds.
constexpr int kSpins = 2000;

inline void SpinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Checks that Path is a real folder of this user that nobody else may enter, making it when
// it is missing. Our own folder with wider rights is narrowed.
bool EnsurePrivateFolder(const std::string& Path) {
  if (::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno();
    return false;
  }
  struct stat st {};
  if (::lstat(Path.c_str(), &st) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(Path.c_str(), 0700) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

// Lock-file name of a mutex name: safe bytes kept, the rest as %XX; very long names are cut
// and made unique by a hash of the whole name.
std::string LockFileName(std::string_view Name) {
  std::string out;
  for (unsigned char c : Name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || (c == '.' && !out.empty())) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  if (out.size() > 200) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : Name) hash = (hash ^ c) * 1099511628211ull;
    char buf[24];
    std::snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(hash));
    out.resize(160);
    out += buf;
  }
  return out;
}

class MutexState;
void ForgetHeld(MutexState* State);
void RememberHeld(const std::shared_ptr<MutexState>& State);

// The named mutexes this process has open. Never destroyed: handles and threads that go while
// the program exits still look into it.
struct Registry {
  std::mutex Lock;
  std::unordered_map<std::string, std::weak_ptr<MutexState>> Names;
};

Registry& Named() {
  static Registry* const registry = new Registry();
  return *registry;
}

// One per name and process, shared by every handle of the process that opened the name. The
// in-process part decides which thread owns it; the flock on the lock file decides which
// process does. Byte 0 of the lock file is '1' while a process owns it, so an owner that
// dies leaves the mark for the next one. The byte is read and written through a shared
// mapping of the file, so taking and giving up the mutex cost one flock call each and
// nothing more; where the file cannot be mapped, pread and pwrite do the same.
class MutexState : public std::enable_shared_from_this<MutexState> {
 public:
  MutexState(std::string Name, int Fd) : name_(std::move(Name)), fd_(Fd) {
    if (fd_ < 0) return;
    struct stat st {};
    // A lock file made by an older writer may be empty; one byte makes the mark addressable
    // and changes nothing that is there.
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_size >= 1 || ::ftruncate(fd_, 1) == 0)) {
      void* map = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
      if (map != MAP_FAILED) mark_ = static_cast<volatile char*>(map);
    }
  }
  ~MutexState() {
    if (mark_ != nullptr) ::munmap(const_cast<char*>(mark_), 1);
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) {
      std::lock_guard guard(Named().Lock);
      auto it = Named().Names.find(name_);
      if (it != Named().Names.end() && it->second.expired()) Named().Names.erase(it);
    }
  }

  DWORD Acquire(DWORD Milliseconds) {
    const uint32_t me = rtl::CurrentThreadId();
    const auto deadline = Clock::now() + std::chrono::milliseconds(Milliseconds);
    std::unique_lock lock(mutex_);
    if (owner_ == me) {
      ++count_;
      return WAIT_OBJECT_0;
    }
    auto free = [this] { return owner_ == 0; };
    // An owner in this process usually holds the mutex for a few microseconds: look again
    // for a moment before sleeping, which saves a wake-up through the scheduler per hand-over.
    if (!free() && Milliseconds != 0) {
      lock.unlock();
      for (int spin = 0; spin < kSpins && owner_seen_.load(std::memory_order_relaxed) != 0;
           ++spin) {
        SpinPause();
      }
      lock.lock();
    }
    if (Milliseconds == INFINITE) {
      cond_.wait(lock, free);
    } else if (!cond_.wait_until(lock, deadline, free)) {
      return WAIT_TIMEOUT;
    }
    owner_ = me;  // reserves the in-process part while the process lock is taken
    owner_seen_.store(me, std::memory_order_relaxed);
    lock.unlock();
    bool abandoned_by_process = false;
    if (fd_ >= 0 && !LockProcess(Milliseconds, deadline, abandoned_by_process)) {
      const DWORD error = GetLastError();
      lock.lock();
      owner_ = 0;
      owner_seen_.store(0, std::memory_order_relaxed);
      cond_.notify_one();
      if (error == WAIT_TIMEOUT) return WAIT_TIMEOUT;
      SetLastError(error);
      return WAIT_FAILED;
    }
    lock.lock();
    count_ = 1;
    const bool abandoned = abandoned_ || abandoned_by_process;
    abandoned_ = false;
    lock.unlock();
    RememberHeld(shared_from_this());
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
  }

  BOOL Release() {
    std::unique_lock lock(mutex_);
    if (owner_ != rtl::CurrentThreadId() || count_ == 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--count_ > 0) return TRUE;
    UnlockProcess(false);
    owner_ = 0;
    owner_seen_.store(0, std::memory_order_relaxed);
    cond_.notify_one();
    lock.unlock();
    ForgetHeld(this);
    return TRUE;
  }

  // The owning thread Tid has ended: the next owner gets WAIT_ABANDONED.
  void Abandon(uint32_t Tid) {
    std::lock_guard guard(mutex_);
    if (owner_ != Tid) return;
    UnlockProcess(true);
    owner_ = 0;
    owner_seen_.store(0, std::memory_order_relaxed);
    count_ = 0;
    abandoned_ = true;
    cond_.notify_one();
  }

 private:
  bool LockProcess(DWORD Milliseconds, Clock::time_point Deadline, bool& Abandoned) {
    if (Milliseconds == INFINITE) {
      while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
          SetLastErrorFromErrno();
          return false;
        }
      }
    } else {
      // flock has no time limit: poll the non-blocking form until the deadline.
      while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
          SetLastErrorFromErrno();
          return false;
        }
        if (Clock::now() >= Deadline) {
          SetLastError(WAIT_TIMEOUT);
          return false;
        }
        rtl::Sleep(1);
      }
    }
    if (mark_ != nullptr) {
      Abandoned = *mark_ == '1';
      *mark_ = '1';
    } else {
      char mark = '0';
      Abandoned = ::pread(fd_, &mark, 1, 0) == 1 && mark == '1';
      (void)!::pwrite(fd_, "1", 1, 0);
    }
    return true;
  }

  void UnlockProcess(bool Abandoning) {
    if (fd_ < 0) return;
    if (!Abandoning) {
      if (mark_ != nullptr) {
        *mark_ = '0';
      } else {
        (void)!::pwrite(fd_, "0", 1, 0);
      }
    }
    ::flock(fd_, LOCK_UN);
  }

  std::string name_;
  int fd_;
  volatile char* mark_ = nullptr;  // byte 0 of the lock file, mapped
  std::mutex mutex_;
  std::condition_variable cond_;
  uint32_t owner_ = 0;
  std::atomic<uint32_t> owner_seen_{0};  // owner_, for the spin outside the lock
  uint32_t count_ = 0;
  bool abandoned_ = false;
};

// The mutexes the current thread owns, so that its end abandons them.
struct HeldMutexes {
  uint32_t Tid = rtl::CurrentThreadId();
  std::vector<std::weak_ptr<MutexState>> States;
  ~HeldMutexes() {
    for (auto& weak : States) {
      if (auto state = weak.lock()) state->Abandon(Tid);
    }
  }
};
thread_local HeldMutexes t_held;

void RememberHeld(const std::shared_ptr<MutexState>& State) { t_held.States.push_back(State); }

void ForgetHeld(MutexState* State) {
  auto& v = t_held.States;
  auto it = std::find_if(v.begin(), v.end(), [State](const std::weak_ptr<MutexState>& w) {
    auto s = w.lock();
    return !s || s.get() == State;
  });
  if (it != v.end()) v.erase(it);
}

// A waitable object for the process layer's waits: "signaled" means the calling thread could
// take it, and then owns it.
class MutexObject : public WaitableObject {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> State) : state_(std::move(State)) {}
  bool Signaled() override {
    const DWORD r = state_->Acquire(0);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  int WaitFd() const override { return -1; }
  DWORD Wait(DWORD Milliseconds) { return state_->Acquire(Milliseconds); }
  BOOL Release() { return state_->Release(); }

 private:
  std::shared_ptr<MutexState> state_;
};

// The state of a named mutex, opening its lock file when this process has not got it yet.
// Existed tells whether the name was known already.
std::shared_ptr<MutexState> OpenNamed(const std::string& Name, bool Create, bool& Existed) {
  std::lock_guard guard(Named().Lock);
  if (auto state = Named().Names[Name].lock()) {
    Existed = true;
    return state;
  }
  const std::string folder = UserRuntimeFolder("mutex");
  if (folder.empty()) return nullptr;
  const std::string path = folder + "/" + LockFileName(Name);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  Existed = fd >= 0;
  if (fd < 0 && errno == ENOENT && Create) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  if (fd < 0) {
    if (errno == ENOENT) {
      SetLastError(ERROR_FILE_NOT_FOUND);
    } else {
      SetLastErrorFromErrno();
    }
    return nullptr;
  }
  auto state = std::make_shared<MutexState>(Name, fd);
  Named().Names[Name] = state;
  return state;
}

HANDLE AddMutex(std::shared_ptr<MutexState> State, BOOL InitialOwner) {
  auto object = std::make_shared<MutexObject>(std::move(State));
  if (InitialOwner) object->Wait(INFINITE);
  return AddHandle(std::move(object));
}

}  // namespace

std::string UserRuntimeFolder(std::string_view Sub) {
  std::string base;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    base = std::string(xdg) + "/zuvedazaro";
  } else {
    base = "/tmp/zuvedazaro-" + std::to_string(::geteuid());
  }
  const std::string full = Sub.empty() ? base : base + "/" + std::string(Sub);
  struct stat st {};
  if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077) == 0 && ::lstat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
    return full;
  }
  if (!EnsurePrivateFolder(base)) return {};
  if (full != base && !EnsurePrivateFolder(full)) return {};
  return full;
}

HANDLE CreateMutexA(void* lpMutexAttributes, BOOL bInitialOwner, const char* lpName) {
  (void)lpMutexAttributes;
  if (lpName == nullptr || lpName[0] == '\0') {
    SetLastError(ERROR_SUCCESS);
    return AddMutex(std::make_shared<MutexState>(std::string(), -1), bInitialOwner);
  }
  bool existed = false;
  auto state = OpenNamed(lpName, true, existed);
  if (!state) return 0;
  const HANDLE handle = AddMutex(std::move(state), bInitialOwner);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, const char* lpName) {
  (void)dwDesiredAccess;
  (void)bInheritHandle;
  if (lpName == nullptr || lpName[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool existed = false;
  auto state = OpenNamed(lpName, false, existed);
  if (!state) return 0;
  SetLastError(ERROR_SUCCESS);
  return AddMutex(std::move(state), FALSE);
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = LookupHandleAs<MutexObject>(hMutex);
  if (!mutex) return FALSE;
  return mutex->Release();
}

DWORD WaitForMutex(HANDLE hMutex, DWORD dwMilliseconds) {
  auto mutex = LookupHandleAs<MutexObject>(hMutex);
  if (!mutex) return WAIT_FAILED;
  return mutex->Wait(dwMilliseconds);
}

}  // namespace zuv::win
