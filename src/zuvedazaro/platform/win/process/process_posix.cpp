/*
 * Starts, waits for, queries and ends host processes behind Windows-style calls. CreateProcessA
 * and WinExec go through StartProcess, which turns a command line into a LaunchPlan; ShellExecuteA
 * makes its own plan, and StartPlan then either spawns the host program or takes over the result
 * of one carried out in-process. The handles of a started process share one ProcessState, which
 * notices the end, reaps the child and keeps the exit code. A table of weak references lets
 * OpenProcess find that state again by pid. Waits ask objects whether they are signaled and sleep
 * in poll between looks. RunHostProgram stands apart: it spawns and reaps its child directly,
 * without handles or a recorded start.
 */
#include "zuvedazaro/platform/win/process/process_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/process/cmdline.h"
#include "zuvedazaro/platform/win/process/process_internal.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_posix.h"
#include "zuvedazaro/platform/win/process/pipes_posix.h"
#include "zuvedazaro/platform/win/process/programs.h"
#include "zuvedazaro/platform/win/process/programstarts.h"

// Children get this environment unchanged; StartProcess refuses a caller's own environment block.
extern char** environ;

namespace zuv::win {

namespace {

// Gives a descriptor that becomes readable when the process ends and keeps meaning that process
// even if its pid is reused. On -1 the callers fall back to waitpid, kill and timed looks.
int PidfdOpen(pid_t Pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
#else
  (void)Pid;
  errno = ENOSYS;
  return -1;
#endif
}

// What every handle of one process shares: its host id, whether it has ended, and how.
class ProcessState {
 public:
  // A host process; Child when this process started it (and so reaps it).
  ProcessState(pid_t Pid, bool Child) : pid_(Pid), child_(Child), pidfd_(PidfdOpen(Pid)) {
    if (pidfd_ >= 0) ::fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
  }
  // A program carried out in-process: it has ended already.
  explicit ProcessState(DWORD ExitCode) : ended_(true), code_(ExitCode) {}
  ~ProcessState() {
    // The destructor runs when the last handle object sharing this state is gone, so no other
    // thread still needs the descriptor.
    if (pidfd_ >= 0) ::close(pidfd_);
    // A child whose end was already seen has been reaped; a second waitpid could hit a new child
    // that got the same pid.
    if (child_ && !ended_ && pid_ > 0) {
      const pid_t pid = pid_;
      // Zero means the child still runs; if it has ended, this very call reaps it and no thread is
      // needed. The thread gets a copy of the pid because this object is about to vanish.
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        // Nobody waits for it any more: reap it when it ends so it leaves no zombie.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
      }
    }
  }
  ProcessState(const ProcessState&) = delete;
  ProcessState& operator=(const ProcessState&) = delete;

  pid_t Pid() const noexcept { return pid_; }
  // The number of this start in the record of program starts (0: not recorded).
  uint64_t StartNumber() const noexcept { return start_; }
  void SetStartNumber(uint64_t Number) noexcept { start_ = Number; }
  int WaitFd() const noexcept { return ended_ ? -1 : pidfd_; }

  // Looks without blocking and, for a child, reaps it. The lock keeps two threads from both
  // calling waitpid, where the loser would get ECHILD and the status could be lost. Once true, the
  // answer stays true.
  bool Ended() {
    std::lock_guard<std::mutex> guard(lock_);
    if (ended_) return true;
    if (child_) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        // After Kill the code given there stands, as TerminateProcess promises; the wait status
        // would give 128 + 9 = 137 instead. Otherwise an exit with 3 gives 3, and an end by
        // SIGTERM (15) gives 143.
        if (!killedWith_) {
          code_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                    : 128u + static_cast<DWORD>(WTERMSIG(status));
        }
      } else if (r < 0 && errno == ECHILD) {
        ended_ = true;  // reaped elsewhere; the status is lost
      }
    } else if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      // Only a parent can use waitpid, so another process is watched through its pidfd; the zero
      // timeout makes this a mere look. Its exit status is not available here, so code_ stays 0
      // unless Kill set it.
      if (::poll(&p, 1, 0) > 0) ended_ = true;
    } else if (::kill(pid_, 0) != 0 && errno == ESRCH) {
      // Only ESRCH means that the process is gone; EPERM would mean that it exists but may not be
      // signalled.
      ended_ = true;
    }
    return ended_;
  }

  DWORD ExitCode() {
    // Ended() takes lock_ itself, so it must be called before the guard below: the mutex is not
    // recursive.
    if (!Ended()) return STILL_ACTIVE;
    std::lock_guard<std::mutex> guard(lock_);
    return code_;
  }

  // False with the last error when the process has ended or cannot be signalled.
  bool Kill(UINT Code) {
    // A program carried out in-process also stops here, so the pid 0 it carries never reaches
    // kill(), where it would mean the caller's whole process group.
    if (Ended()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    int r = -1;
#ifdef SYS_pidfd_send_signal
    if (pidfd_ >= 0)
      r = static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0));
#endif
    // Reached with r still -1 when there is no pidfd or no such system call, and also when
    // signalling through the pidfd failed.
    if (r != 0) r = ::kill(pid_, SIGKILL);
    if (r != 0) {
      SetLastError(errno == ESRCH ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
      return false;
    }
    // ended_ is left alone: the signal is only sent, and handles become signaled once Ended() sees
    // the real end. Both values are set under lock_, so Ended() cannot reap in between and store
    // the signal's code.
    killedWith_ = true;
    code_ = Code;
    return true;
  }

 private:
  std::mutex lock_;
  pid_t pid_ = 0;
  // Decides whether the end is found by waitpid, which also reaps, or only by watching from
  // outside.
  bool child_ = false;
  int pidfd_ = -1;
  bool ended_ = false;
  bool killedWith_ = false;
  // Means something only once ended_ is set; until then ExitCode() answers STILL_ACTIVE.
  DWORD code_ = 0;
  std::atomic<uint64_t> start_{0};
};

// A process handle or the handle of its (only) thread; both wait for the process's end.
class ProcessObject : public WaitableObject {
 public:
  ProcessObject(std::shared_ptr<ProcessState> State, DWORD Access)
      : state_(std::move(State)), access_(Access) {}
  bool Signaled() override { return state_->Ended(); }
  int WaitFd() const override { return state_->WaitFd(); }
  ProcessState& State() { return *state_; }
  DWORD Access() const noexcept { return access_; }

 private:
  std::shared_ptr<ProcessState> state_;
  // The rights asked for when the handle was made; TerminateProcess checks them. They belong to
  // the handle, not to the shared state.
  DWORD access_;
};

class ThreadObject : public ProcessObject {
 public:
  using ProcessObject::ProcessObject;
};

// The children this process started, so that OpenProcess of one shares its state.
struct ChildTable {
  std::mutex Lock;
  // Weak, so that the table does not keep a state alive: its destructor must run when the last
  // handle goes, to see to the reaping.
  std::unordered_map<pid_t, std::weak_ptr<ProcessState>> Children;
};

ChildTable& Children() {
  // Never freed, so the table still works for code that runs while static objects are destroyed.
  static ChildTable* table = new ChildTable();
  return *table;
}

void RememberChild(const std::shared_ptr<ProcessState>& State) {
  ChildTable& table = Children();
  std::lock_guard<std::mutex> guard(table.Lock);
  // Each start first drops the entries whose states are gone, so the table does not grow with
  // every program ever started.
  for (auto it = table.Children.begin(); it != table.Children.end();) {
    it = it->second.expired() ? table.Children.erase(it) : std::next(it);
  }
  // Assignment replaces an older entry when the host has given the same pid to a new child.
  table.Children[State->Pid()] = State;
}

std::shared_ptr<ProcessState> FindChild(pid_t Pid) {
  ChildTable& table = Children();
  std::lock_guard<std::mutex> guard(table.Lock);
  const auto it = table.Children.find(Pid);
  // lock() gives null for a state that is already gone, which callers treat like an unknown pid.
  return it == table.Children.end() ? nullptr : it->second.lock();
}

bool EndsWithExe(const std::string& Name) {
  // More than four characters are needed, so a bare ".exe" does not count and taking the ending
  // away never leaves an empty name.
  return Name.size() > 4 && rtl::SameText(std::string_view(Name).substr(Name.size() - 4), ".exe");
}

// The names a program may have: as given, and with ".exe" added or taken away.
std::vector<std::string> ProgramNames(const std::string& Program) {
  // The name as given comes first and so wins: "tool" is tried as "tool", then "tool.exe";
  // "tool.EXE" as "tool.EXE", then "tool".
  std::vector<std::string> names{Program};
  if (EndsWithExe(Program)) {
    names.push_back(Program.substr(0, Program.size() - 4));
  } else {
    names.push_back(Program + ".exe");
  }
  return names;
}

// Checks a found host file: a regular file this process may execute.
bool Executable(const std::string& Path, DWORD& Error) {
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // access() may grant a privileged user execution of a file without any execute bit, so the mode
  // bits are checked as well. Error changes only here; a missing file leaves the caller's value.
  if (::access(Path.c_str(), X_OK) != 0 || (st.st_mode & 0111) == 0) {
    Error = ERROR_ACCESS_DENIED;
    return false;
  }
  return true;
}

// The host path of the program Program names, or empty with Error set.
std::string ResolveProgram(const std::string& Program, DWORD& Error) {
  // The default when nothing better is known. Names with a folder or drive are looked up only
  // there; a bare name is tried in the current folder first and then on the host's search path.
  Error = ERROR_FILE_NOT_FOUND;
  if (Program.empty()) return {};
  const bool hasFolder = Program.find_first_of("\\/") != std::string::npos ||
                         (Program.size() >= 2 && Program[1] == ':');
  for (const std::string& name : ProgramNames(Program)) {
    HostPath found;
    const std::string full = hasFolder ? name : GetCurrentDir() + "\\" + name;
    if (ResolvePath(full, found)) {
      // A match that cannot be run does not end the search; the other spelling is still tried, and
      // Error remembers a refused access.
      if (found.Exists && !found.Directory && Executable(found.Path, Error)) return found.Path;
    } else if (hasFolder && GetLastError() == ERROR_PATH_NOT_FOUND &&
               Error == ERROR_FILE_NOT_FOUND) {
      // Replaces only the default, so a refused access found under the first spelling is not
      // hidden by the second.
      Error = ERROR_PATH_NOT_FOUND;
    }
  }
  if (hasFolder) return {};
  for (const std::string& name : ProgramNames(Program)) {
    const std::string host = FindOnHostPath(name);
    if (!host.empty()) return host;
  }
  return {};
}

// The host folder of a Windows working folder (null: the current folder), or empty with the
// last error set.
std::string HostFolder(const char* Folder) {
  // An empty folder name counts as none, just like null.
  const std::string name = Folder != nullptr && *Folder != '\0' ? Folder : GetCurrentDir();
  HostPath found;
  if (!ResolvePath(name, found)) return {};
  if (!found.Exists) {
    SetLastError(ERROR_DIRECTORY);
    return {};
  }
  if (!found.Directory || found.Path.empty()) {
    SetLastError(ERROR_DIRECTORY);
    return {};
  }
  return found.Path;
}

// Where a child's standard streams come from: a host descriptor (kept open by Holders), or
// -1 for /dev/null, or -2 to keep the caller's.
struct StdStreams {
  int Fd[3] = {-2, -2, -2};
  std::vector<std::shared_ptr<KernelObject>> Holders;
};

bool HandleFd(HANDLE Handle, StdStreams& Streams, int Slot) {
  // A missing handle is no failure: the child gets /dev/null in that slot.
  if (Handle == 0 || Handle == INVALID_HANDLE_VALUE) {
    Streams.Fd[Slot] = -1;
    return true;
  }
  const auto object = LookupHandle(Handle);
  if (const auto pipe = std::dynamic_pointer_cast<PipeEnd>(object)) {
    Streams.Fd[Slot] = pipe->Fd();
  } else if (const auto file = std::dynamic_pointer_cast<FileObject>(object)) {
    Streams.Fd[Slot] = file->Fd();
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Holding the object keeps its descriptor valid until the spawn, even if another thread closes
  // the handle meanwhile.
  Streams.Holders.push_back(object);
  return true;
}

// Writes a stand-in's message where the program's standard error would go.
void WriteError(const std::string& Text, const StdStreams& Streams) {
  int fd = Streams.Fd[2];
  if (Text.empty() || fd == -1) return;
  if (fd == -2) fd = STDERR_FILENO;
  std::size_t done = 0;
  while (done < Text.size()) {
    // A write may take only part of the text, so the loop goes on from done. An interrupted write
    // is repeated; any other failure drops the rest, since the message is not worth failing the
    // start.
    const ssize_t n = WriteWithoutSignal(fd, Text.data() + done, Text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Starts the host program of Plan; false with the last error when the host refuses.
bool SpawnHost(const std::vector<std::string>& Argv, const std::string& Folder,
               const StdStreams& Streams, pid_t& Pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int slot = 0; slot < 3; ++slot) {
    if (Streams.Fd[slot] >= 0) {
      // The copy made by dup2 is not close-on-exec, so a descriptor opened with O_CLOEXEC still
      // reaches the child in its slot. Slots at -2 get no action and stay the caller's.
      posix_spawn_file_actions_adddup2(&actions, Streams.Fd[slot], slot);
    } else if (Streams.Fd[slot] == -1) {
      posix_spawn_file_actions_addopen(&actions, slot, "/dev/null", slot == 0 ? O_RDONLY : O_WRONLY,
                                       0);
    }
  }
  // File actions run in the order they were added: this must follow the copies above, whose
  // sources may be 3 or higher. It keeps every other descriptor of this process out of the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec; the reset lets a host program end on a broken
  // pipe as usual. The empty mask likewise undoes whatever this thread has blocked.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.reserve(Argv.size() + 1);
  // The pointers refer into Argv's strings, which must stay unchanged until the spawn has
  // returned.
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Argv must not be empty, and its first element is used as a path without a search. The call
  // returns its error number rather than setting errno, hence the use of rc below.
  const int rc = ::posix_spawn(&Pid, Argv[0].c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == ENOENT    ? ERROR_FILE_NOT_FOUND
                 : rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                                 : ErrorFromErrno(rc));
    return false;
  }
  return true;
}

// Carries out Plan with Streams in Folder and fills Info; false with the last error set.
bool StartPlan(const LaunchPlan& Plan, const std::string& Folder, const StdStreams& Streams,
               PROCESS_INFORMATION* Info, TProgramStart Start) {
  if (Plan.StartError != 0) {
    SetLastError(Plan.StartError);
    return false;
  }
  std::shared_ptr<ProcessState> state;
  if (Plan.Done) {
    WriteError(Plan.ErrorText, Streams);
    // This state has pid 0 and is signaled from the start, so a wait on its handles returns at
    // once with the exit code ready.
    state = std::make_shared<ProcessState>(Plan.ExitCode);
  } else {
    pid_t pid = 0;
    if (!SpawnHost(Plan.HostArgv, Folder, Streams, pid)) return false;
    state = std::make_shared<ProcessState>(pid, true);
    RememberChild(state);
  }
  const auto pid = static_cast<DWORD>(state->Pid());
  Start.ProcessId = Plan.Done ? 0 : pid;
  // Failed starts have returned above and are not recorded here. The number lets a later wait on
  // either handle mark this start as waited for.
  state->SetStartNumber(RecordProgramStart(std::move(Start)));
  if (Info != nullptr) {
    // Two handles over one state; the caller must close both before the state can go.
    Info->hProcess = AddHandle(std::make_shared<ProcessObject>(state, PROCESS_ALL_ACCESS));
    Info->hThread = AddHandle(std::make_shared<ThreadObject>(state, PROCESS_ALL_ACCESS));
    Info->dwProcessId = pid;
    Info->dwThreadId = pid;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

// The plan of a command line: a stand-in, or the program found as a Windows path.
LaunchPlan PlanCommandLine(const char* ApplicationName, std::string_view CmdLine,
                           const std::string& Folder) {
  std::vector<std::string> argv = CommandLineToArgv(CmdLine);
  const std::string program = ApplicationName != nullptr && *ApplicationName != '\0'
                                  ? std::string(ApplicationName)
                                  : (argv.empty() ? std::string() : argv[0]);
  LaunchPlan plan;
  if (program.empty()) {
    plan.StartError = ERROR_FILE_NOT_FOUND;
    return plan;
  }
  if (IsStandIn(program)) {
    // A given application name takes the place of the line's first word, and only the tail of the
    // line is kept as arguments.
    const std::string line =
        ApplicationName != nullptr && *ApplicationName != '\0'
            ? QuoteArgument(program) + " " + std::string(CommandLineTail(CmdLine))
            : std::string(CmdLine);
    return PlanStandIn(line, Folder);
  }
  DWORD error = 0;
  std::string host = ResolveProgram(program, error);
  if (host.empty()) {
    plan.StartError = error;
    return plan;
  }
  // With an application name and no command line there are no words yet, and the assignment below
  // needs a first one.
  if (argv.empty()) argv.push_back(program);
  // SpawnHost executes the first element, so it must be the host path; the child also sees that
  // path as its own name.
  argv[0] = std::move(host);
  plan.HostArgv = std::move(argv);
  return plan;
}

// ShellExecuteA's result for a failed start with the last error Error.
HINSTANCE ShellError(DWORD Error) {
  switch (Error) {
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
      return SE_ERR_OOM;
    default:
      // Covers, for example, ERROR_BAD_EXE_FORMAT, which SpawnHost sets for a file the host cannot
      // execute.
      return SE_ERR_NOASSOC;
  }
}

// "http://...", "mailto:..." and the like: a scheme of two or more letters, so that a drive
// letter is never taken for one.
bool IsWebAddress(std::string_view Text) {
  const std::size_t colon = Text.find(':');
  // In "C:\x" the colon is at 1, so it is refused; in "mailto:a" it is at 6 and the letters before
  // it are checked.
  if (colon == std::string_view::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const auto c = static_cast<unsigned char>(Text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return std::isalpha(static_cast<unsigned char>(Text[0])) != 0;
}

}  // namespace

namespace {

// CreateProcessA, recorded as Start says.
BOOL StartProcess(const char* lpApplicationName, char* lpCommandLine, BOOL bInheritHandles,
                  DWORD dwCreationFlags, void* lpEnvironment, const char* lpCurrentDirectory,
                  STARTUPINFOA* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation,
                  TProgramStart Start) {
  // Cleared before any check, so a failed start leaves no stale handles in the caller's structure.
  if (lpProcessInformation != nullptr) *lpProcessInformation = PROCESS_INFORMATION{};
  if (lpStartupInfo == nullptr || lpProcessInformation == nullptr || lpEnvironment != nullptr ||
      ((lpCommandLine == nullptr || *lpCommandLine == '\0') &&
       (lpApplicationName == nullptr || *lpApplicationName == '\0'))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string folder = HostFolder(lpCurrentDirectory);
  if (folder.empty()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  StdStreams streams;
  // A child with a console of its own, or none, must not use the caller's streams. Explicit
  // standard handles below still override this.
  if ((dwCreationFlags & (CREATE_NEW_CONSOLE | DETACHED_PROCESS)) != 0) {
    streams.Fd[0] = streams.Fd[1] = streams.Fd[2] = -1;
  }
  if ((lpStartupInfo->dwFlags & STARTF_USESTDHANDLES) != 0) {
    if (!bInheritHandles) {
      streams.Fd[0] = streams.Fd[1] = streams.Fd[2] = -1;
    } else if (!HandleFd(lpStartupInfo->hStdInput, streams, 0) ||
               !HandleFd(lpStartupInfo->hStdOutput, streams, 1) ||
               !HandleFd(lpStartupInfo->hStdError, streams, 2)) {
      return FALSE;
    }
  }
  const std::string_view cmdLine = lpCommandLine != nullptr ? lpCommandLine : "";
  const LaunchPlan plan = PlanCommandLine(lpApplicationName, cmdLine, folder);
  if (Start.CommandLine.empty()) {
    // An empty command line means that the application name is set, or the check at the top would
    // have refused the call, so it is not null here.
    Start.CommandLine = cmdLine.empty() ? std::string(lpApplicationName) : std::string(cmdLine);
  }
  return StartPlan(plan, folder, streams, lpProcessInformation, std::move(Start)) ? TRUE : FALSE;
}

}  // namespace

BOOL CreateProcessA(const char* lpApplicationName, char* lpCommandLine,
                    SECURITY_ATTRIBUTES* /*lpProcessAttributes*/,
                    SECURITY_ATTRIBUTES* /*lpThreadAttributes*/, BOOL bInheritHandles,
                    DWORD dwCreationFlags, void* lpEnvironment, const char* lpCurrentDirectory,
                    STARTUPINFOA* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation) {
  TProgramStart start;
  start.Api = "CreateProcessA";
  start.ShowCmd = lpStartupInfo != nullptr && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0
                      ? lpStartupInfo->wShowWindow
                      : SW_SHOWNORMAL;
  return StartProcess(lpApplicationName, lpCommandLine, bInheritHandles, dwCreationFlags,
                      lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation,
                      std::move(start));
}

UINT WinExec(const char* lpCmdLine, UINT uCmdShow) {
  if (lpCmdLine == nullptr) return ERROR_FILE_NOT_FOUND;
  std::string line(lpCmdLine);
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  TProgramStart start;
  start.Api = "WinExec";
  start.CommandLine = line;
  start.ShowCmd = static_cast<int32_t>(uCmdShow);
  if (!StartProcess(nullptr, line.data(), FALSE, 0, nullptr, nullptr, &si, &pi,
                    std::move(start))) {
    return detail::WinExecFailure(GetLastError());
  }
  // Nobody will wait for this program through these handles; closing both lets the state's
  // destructor arrange the reaping.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return detail::kWinExecStarted;
}

HINSTANCE ShellExecuteA(HWND /*hwnd*/, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int32_t nShowCmd) {
  std::string file;
  if (const HINSTANCE refused = detail::ShellExecuteFile(lpOperation, lpFile, file)) return refused;
  const std::string params = lpParameters != nullptr ? lpParameters : "";
  const std::string folder = HostFolder(lpDirectory);
  if (folder.empty()) return SE_ERR_PNF;
  StdStreams streams;
  LaunchPlan plan;
  if (IsStandIn(file)) {
    plan = PlanStandIn(QuoteArgument(file) + (params.empty() ? "" : " " + params), folder);
  } else if (IsWebAddress(file)) {
    plan = PlanOpenWithDesktop(file);
  } else {
    HostPath found;
    std::string name = file;
    const bool relative =
        name.find_first_of("\\/") == std::string::npos && !(name.size() >= 2 && name[1] == ':');
    // A bare name is looked for in the given working folder, not in the caller's current one.
    if (relative && lpDirectory != nullptr && *lpDirectory != '\0') {
      name = std::string(lpDirectory) + "\\" + name;
    }
    DWORD error = 0;
    if (ResolvePath(name, found) && found.Exists &&
        (found.Directory || !Executable(found.Path, error))) {
      // A folder or a document: the desktop opens it with its associated program.
      plan = PlanOpenWithDesktop(found.Path);
    } else {
      // Quoting keeps a name with spaces together as the first word, which PlanCommandLine takes
      // as the program.
      const std::string line = QuoteArgument(name) + (params.empty() ? "" : " " + params);
      plan = PlanCommandLine(nullptr, line, folder);
    }
  }
  TProgramStart start;
  start.Api = "ShellExecuteA";
  // lpFile cannot be null here: ShellExecuteFile has already refused a null or empty name.
  start.CommandLine = std::string(lpFile) + (params.empty() ? "" : " " + params);
  start.ShowCmd = nShowCmd;
  PROCESS_INFORMATION pi;
  if (!StartPlan(plan, folder, streams, &pi, std::move(start))) {
    return ShellError(plan.StartError != 0 ? plan.StartError : GetLastError());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // ShellExecute reports success by any value above 32.
  return 42;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<WaitableObject>> objects;
  objects.reserve(nCount);
  for (DWORD i = 0; i < nCount; ++i) {
    auto object = LookupHandleAs<WaitableObject>(lpHandles[i]);
    if (!object) return WAIT_FAILED;
    if (auto* process = dynamic_cast<ProcessObject*>(object.get())) {
      MarkProgramWaited(process->State().StartNumber());
    }
    // The references keep the objects alive through the wait, even if their handles are closed
    // meanwhile.
    objects.push_back(std::move(object));
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  std::vector<pollfd> fds;
  while (true) {
    fds.clear();
    bool all = true;
    bool blind = false;
    for (DWORD i = 0; i < nCount; ++i) {
      if (objects[i]->Signaled()) {
        // When waiting for any, the lowest index among the signaled objects wins.
        if (!bWaitAll) return WAIT_OBJECT_0 + i;
        continue;
      }
      all = false;
      const int fd = objects[i]->WaitFd();
      if (fd >= 0) {
        fds.push_back(pollfd{fd, POLLIN, 0});
      } else {
        blind = true;
      }
    }
    if (bWaitAll && all) return WAIT_OBJECT_0;
    int timeout = -1;
    if (dwMilliseconds != INFINITE) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Checked only after a full look at the objects, so a timeout of 0 is a plain test of their
      // state.
      if (left <= 0) return WAIT_TIMEOUT;
      // Keeps the value within int: 1 << 30 ms is about 12 days, after which the loop simply goes
      // round again.
      timeout = static_cast<int>(std::min<int64_t>(left, 1 << 30));
    }
    // An object without a descriptor cannot wake poll, so the sleep is capped at 10 ms: -1 becomes
    // 10, 250 becomes 10, and 3 stays 3.
    if (blind || bWaitAll) timeout = timeout < 0 ? 10 : std::min(timeout, 10);
    // The result only ends the sleep; the next pass asks the objects themselves. An interrupted
    // poll is just an early pass, and with no descriptors poll serves as a timer.
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      SetLastErrorFromErrno();
      return WAIT_FAILED;
    }
  }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode) {
  const auto process = LookupHandleAs<ProcessObject>(hProcess);
  if (!process) return FALSE;
  if (lpExitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = process->State().ExitCode();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetProcessIdOfHandle(HANDLE hProcess) {
  const auto process = LookupHandleAs<ProcessObject>(hProcess);
  // Zero stands both for a bad handle and for a program carried out in-process.
  return process ? static_cast<DWORD>(process->State().Pid()) : 0;
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL /*bInheritHandle*/, DWORD dwProcessId) {
  const auto pid = static_cast<pid_t>(dwProcessId);
  // Zero and negative pids would address process groups in kill(). Ids above the range of pid_t
  // turn negative in the cast and are refused here too.
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Sharing the state of a known child keeps its exit code available and leaves the reaping to one
  // place.
  std::shared_ptr<ProcessState> state = FindChild(pid);
  if (!state) {
    // Signal 0 sends nothing and only tests that the process exists and may be signalled.
    if (::kill(pid, 0) != 0) {
      SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
      return 0;
    }
    state = std::make_shared<ProcessState>(pid, false);
  }
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::make_shared<ProcessObject>(std::move(state), dwDesiredAccess));
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  const auto process = LookupHandleAs<ProcessObject>(hProcess);
  if (!process) return FALSE;
  if ((process->Access() & PROCESS_TERMINATE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // True means that the signal was sent; the process may still run for a moment, so a caller that
  // needs its end must wait for it.
  if (!process->State().Kill(uExitCode)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

std::string FindProgram(std::string_view Program) {
  const std::string program(Program);
  if (IsStandIn(program)) {
    std::string name = program.substr(program.find_last_of("\\/") + 1);
    name = rtl::LowerCase(name);
    if (EndsWithExe(name)) name.resize(name.size() - 4);
    return "<" + name + ">";
  }
  DWORD error = 0;
  std::string host = ResolveProgram(program, error);
  if (host.empty()) SetLastError(error);
  return host;
}

int RunHostProgram(const std::vector<std::string>& Argv, std::string* Output) {
  if (Argv.empty()) return -1;
  StdStreams streams;
  streams.Fd[0] = -1;
  int fds[2] = {-1, -1};
  if (Output != nullptr) {
    // Close-on-exec keeps the write end out of programs started elsewhere at the same time; one
    // that held it would delay the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    streams.Fd[1] = fds[1];
  }
  pid_t pid = 0;
  const bool started = SpawnHost(Argv, {}, streams, pid);
  // This process must drop its own write end, or the read loop would never see the end of the
  // output. After a failed start it makes the loop end at once.
  if (fds[1] >= 0) ::close(fds[1]);
  if (fds[0] >= 0) {
    char buffer[4096];
    ssize_t n;
    // The output is read to its end before waiting: a child that fills the pipe would block, and
    // waitpid with it.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (started) Output->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
  }
  if (!started) return -1;
  int status = 0;
  // Repeated when a signal interrupts it, so that the child is still reaped and its status is not
  // lost.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zuv::win
