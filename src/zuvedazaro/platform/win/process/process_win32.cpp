#include "zuvedazaro/platform/win/process/process.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/host/win32_api.h"
#include "zuvedazaro/platform/win/process/cmdline.h"
#include "zuvedazaro/platform/win/process/process_internal.h"
#include "zuvedazaro/platform/win/process/pipes.h"

// Processes on Windows are the system's: names, command lines and folders go to the W calls in
// UTF-16 (from the library's ANSI code page), and the handles, exit codes, waits and errors are
// the system's own. What the library promises beyond the system is kept here: the standard
// handles of STARTF_USESTDHANDLES reach the child whether or not they were made inheritable,
// a missing one is NUL, and nothing else is inherited; a wait takes pipe read ends.
namespace zuv::win {

namespace {

::HANDLE Sys(HANDLE Handle) { return reinterpret_cast<::HANDLE>(Handle); }
HANDLE Lib(::HANDLE Handle) { return reinterpret_cast<HANDLE>(Handle); }

std::wstring Wide(std::string_view Text) {
  const rtl::WideString wide = locale::MultiByteToWide(locale::CP_ACP, Text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Ansi(std::wstring_view Text) {
  return locale::WideToMultiByte(
      locale::CP_ACP,
      std::u16string_view(reinterpret_cast<const char16_t*>(Text.data()), Text.size()));
}

// A W string for an optional A argument: null stays null.
struct OptionalWide {
  explicit OptionalWide(const char* Text) : given(Text != nullptr) {
    if (given) text = Wide(Text);
  }
  wchar_t* Get() { return given ? text.data() : nullptr; }
  bool given;
  std::wstring text;
};

// Starts are made one at a time: the inheritable copies of one start's standard handles must
// not leak into a child another thread starts at the same moment.
std::mutex& StartLock() {
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

// The inheritable handles one start passes on; closed in this process once the child has
// its own.
class StartHandles {
 public:
  StartHandles() = default;
  StartHandles(const StartHandles&) = delete;
  StartHandles& operator=(const StartHandles&) = delete;
  ~StartHandles() {
    for (::HANDLE h : owned_) ::CloseHandle(h);
  }

  // An inheritable handle for Given: a copy of it, or NUL for a missing one (0 or -1).
  // Null with the last error when Given is not open.
  ::HANDLE Inheritable(HANDLE Given, bool Input) {
    ::HANDLE h = nullptr;
    if (Given == 0 || Given == INVALID_HANDLE_VALUE) {
      ::SECURITY_ATTRIBUTES sa{sizeof(::SECURITY_ATTRIBUTES), nullptr, TRUE};
      h = ::CreateFileW(L"NUL", Input ? GENERIC_READ : GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
      if (h == Sys(INVALID_HANDLE_VALUE)) return nullptr;
    } else if (!::DuplicateHandle(::GetCurrentProcess(), Sys(Given), ::GetCurrentProcess(), &h, 0,
                                  TRUE, DUPLICATE_SAME_ACCESS)) {
      return nullptr;
    }
    owned_.push_back(h);
    return h;
  }
  const std::vector<::HANDLE>& List() const { return owned_; }

 private:
  std::vector<::HANDLE> owned_;
};

// A thread attribute list that lets a child inherit the given handles and no others.
class InheritList {
 public:
  explicit InheritList(const std::vector<::HANDLE>& Handles) : handles_(Handles) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<::LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(::HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~InheritList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ::LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<::HANDLE> handles_;
  std::vector<char> storage_;
  ::LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

BOOL CreateProcessA(const char* lpApplicationName, char* lpCommandLine,
                    SECURITY_ATTRIBUTES* lpProcessAttributes,
                    SECURITY_ATTRIBUTES* lpThreadAttributes, BOOL bInheritHandles,
                    DWORD dwCreationFlags, void* lpEnvironment, const char* lpCurrentDirectory,
                    STARTUPINFOA* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation) {
  if (lpProcessInformation != nullptr) *lpProcessInformation = PROCESS_INFORMATION{};
  if (lpStartupInfo == nullptr || lpProcessInformation == nullptr || lpEnvironment != nullptr ||
      ((lpCommandLine == nullptr || *lpCommandLine == '\0') &&
       (lpApplicationName == nullptr || *lpApplicationName == '\0'))) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OptionalWide application(
      lpApplicationName != nullptr && *lpApplicationName != '\0' ? lpApplicationName : nullptr);
  // CreateProcessW may write into its command line: a copy of its own.
  OptionalWide commandLine(lpCommandLine);
  OptionalWide folder(
      lpCurrentDirectory != nullptr && *lpCurrentDirectory != '\0' ? lpCurrentDirectory : nullptr);
  OptionalWide desktop(lpStartupInfo->lpDesktop);
  OptionalWide title(lpStartupInfo->lpTitle);

  ::STARTUPINFOEXW info{};
  ::STARTUPINFOW& si = info.StartupInfo;
  si.cb = sizeof(::STARTUPINFOW);
  si.lpDesktop = desktop.Get();
  si.lpTitle = title.Get();
  si.dwX = lpStartupInfo->dwX;
  si.dwY = lpStartupInfo->dwY;
  si.dwXSize = lpStartupInfo->dwXSize;
  si.dwYSize = lpStartupInfo->dwYSize;
  si.dwXCountChars = lpStartupInfo->dwXCountChars;
  si.dwYCountChars = lpStartupInfo->dwYCountChars;
  si.dwFillAttribute = lpStartupInfo->dwFillAttribute;
  si.dwFlags = lpStartupInfo->dwFlags;
  si.wShowWindow = lpStartupInfo->wShowWindow;

  ::SECURITY_ATTRIBUTES processSa{};
  ::SECURITY_ATTRIBUTES threadSa{};
  auto systemSa = [](const SECURITY_ATTRIBUTES* Given, ::SECURITY_ATTRIBUTES& Out) {
    if (Given == nullptr) return static_cast<::SECURITY_ATTRIBUTES*>(nullptr);
    Out = {sizeof(::SECURITY_ATTRIBUTES), Given->lpSecurityDescriptor, Given->bInheritHandle};
    return &Out;
  };

  std::lock_guard<std::mutex> guard(StartLock());
  StartHandles handles;
  DWORD flags = dwCreationFlags;
  BOOL inherit = bInheritHandles;
  std::unique_ptr<InheritList> inheritList;
  if ((lpStartupInfo->dwFlags & STARTF_USESTDHANDLES) != 0) {
    // Without bInheritHandles the child gets no handle of this process: NUL for all three.
    const bool pass = bInheritHandles != FALSE;
    si.hStdInput = handles.Inheritable(pass ? lpStartupInfo->hStdInput : 0, true);
    si.hStdOutput = handles.Inheritable(pass ? lpStartupInfo->hStdOutput : 0, false);
    si.hStdError = handles.Inheritable(pass ? lpStartupInfo->hStdError : 0, false);
    if (si.hStdInput == nullptr || si.hStdOutput == nullptr || si.hStdError == nullptr) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    inherit = TRUE;
    inheritList = std::make_unique<InheritList>(handles.List());
    if (inheritList->Get() != nullptr) {
      info.lpAttributeList = inheritList->Get();
      si.cb = sizeof(::STARTUPINFOEXW);
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
  }
  ::PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(application.Get(), commandLine.Get(),
                        systemSa(lpProcessAttributes, processSa),
                        systemSa(lpThreadAttributes, threadSa), inherit, flags, nullptr,
                        folder.Get(), &si, &pi)) {
    return FALSE;
  }
  lpProcessInformation->hProcess = Lib(pi.hProcess);
  lpProcessInformation->hThread = Lib(pi.hThread);
  lpProcessInformation->dwProcessId = pi.dwProcessId;
  lpProcessInformation->dwThreadId = pi.dwThreadId;
  ::SetLastError(ERROR_SUCCESS);
  return TRUE;
}

UINT WinExec(const char* lpCmdLine, UINT uCmdShow) {
  if (lpCmdLine == nullptr) return ERROR_FILE_NOT_FOUND;
  std::string line(lpCmdLine);
  STARTUPINFOA si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(uCmdShow);
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return detail::WinExecFailure(::GetLastError());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return detail::kWinExecStarted;
}

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int32_t nShowCmd) {
  std::string file;
  if (const HINSTANCE refused = detail::ShellExecuteFile(lpOperation, lpFile, file)) return refused;
  const std::wstring wideFile = Wide(file);
  OptionalWide parameters(lpParameters != nullptr && *lpParameters != '\0' ? lpParameters
                                                                           : nullptr);
  OptionalWide folder(lpDirectory != nullptr && *lpDirectory != '\0' ? lpDirectory : nullptr);
  ::HINSTANCE result = ::ShellExecuteW(reinterpret_cast<::HWND>(hwnd), L"open", wideFile.c_str(),
                                       parameters.Get(), folder.Get(), nShowCmd);
  return reinterpret_cast<HINSTANCE>(result);
}

namespace {

// An anonymous pipe's end: the system never signals one, so a wait looks at it itself.
bool IsPipe(HANDLE Handle) { return ::GetFileType(Sys(Handle)) == FILE_TYPE_PIPE; }

// A pipe's read end is signaled while it holds bytes or has no writer left; a write end
// always is (nothing a wait could wait for).
bool PipeSignaled(HANDLE Handle) {
  ::DWORD avail = 0;
  if (!::PeekNamedPipe(Sys(Handle), nullptr, 0, nullptr, &avail, nullptr)) return true;
  return avail > 0;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<::HANDLE> system(nCount);
  std::vector<bool> pipe(nCount);
  bool anyPipe = false;
  for (DWORD i = 0; i < nCount; ++i) {
    system[i] = Sys(lpHandles[i]);
    pipe[i] = IsPipe(lpHandles[i]);
    anyPipe = anyPipe || pipe[i];
  }
  if (!anyPipe) {
    return ::WaitForMultipleObjects(nCount, system.data(), bWaitAll, dwMilliseconds);
  }
  // With a pipe among them, the wait looks at the pipes itself and waits for the other objects
  // in slices of a few milliseconds.
  constexpr DWORD kAbandoned = 0x80;  // WAIT_ABANDONED_0
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  const bool all = bWaitAll != FALSE;
  std::vector<::HANDLE> others;
  std::vector<DWORD> index;  // the caller's index of each of others
  for (DWORD i = 0; i < nCount; ++i) {
    if (!pipe[i]) {
      others.push_back(system[i]);
      index.push_back(i);
    }
  }
  // The caller's result for a result of the system's wait on others.
  auto result = [&](DWORD r) -> DWORD {
    if (r >= kAbandoned && r < kAbandoned + others.size()) {
      return kAbandoned + (all ? 0 : index[r - kAbandoned]);
    }
    return WAIT_OBJECT_0 + (all ? 0 : index[r - WAIT_OBJECT_0]);
  };
  while (true) {
    bool pipesReady = true;
    for (DWORD i = 0; i < nCount; ++i) {
      if (!pipe[i]) continue;
      if (PipeSignaled(lpHandles[i])) {
        if (!all) return WAIT_OBJECT_0 + i;
      } else {
        pipesReady = false;
      }
    }
    DWORD slice = 10;
    if (dwMilliseconds != INFINITE) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      slice = static_cast<DWORD>(std::clamp<int64_t>(left, 0, 10));
    }
    // Waiting for all: the other objects are taken only once the pipes are ready, so that a
    // mutex among them is not owned while the wait goes on.
    if (!others.empty() && (!all || pipesReady)) {
      const DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(others.size()), others.data(),
                                               bWaitAll, slice);
      if (r == WAIT_FAILED) return WAIT_FAILED;
      if (r != WAIT_TIMEOUT) return result(r);
    } else if (all && pipesReady) {
      return WAIT_OBJECT_0;
    } else if (slice > 0) {
      ::Sleep(slice);
    }
    if (slice == 0) return WAIT_TIMEOUT;
  }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode) {
  if (lpExitCode == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::DWORD code = 0;
  if (!::GetExitCodeProcess(Sys(hProcess), &code)) return FALSE;
  *lpExitCode = code;
  ::SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetProcessIdOfHandle(HANDLE hProcess) { return ::GetProcessId(Sys(hProcess)); }

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  return Lib(::OpenProcess(dwDesiredAccess, bInheritHandle, dwProcessId));
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  return ::TerminateProcess(Sys(hProcess), uExitCode);
}

std::string FindProgram(std::string_view Program) {
  if (Program.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  const std::wstring name = Wide(Program);
  std::wstring found(260, L'\0');
  for (;;) {
    const DWORD n = ::SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(found.size()),
                                  found.data(), nullptr);
    if (n == 0) return {};
    if (n < found.size()) {
      found.resize(n);
      break;
    }
    found.resize(n);
  }
  const DWORD attributes = ::GetFileAttributesW(found.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  return Ansi(found);
}

int RunHostProgram(const std::vector<std::string>& Argv, std::string* Output) {
  if (Argv.empty()) return -1;
  std::string line = ArgvToCommandLine(Argv);
  HANDLE readEnd = 0;
  HANDLE writeEnd = 0;
  if (Output != nullptr && !CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return -1;
  STARTUPINFOA si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = 0;
  si.hStdOutput =
      Output != nullptr ? writeEnd : reinterpret_cast<HANDLE>(::GetStdHandle(STD_OUTPUT_HANDLE));
  si.hStdError = reinterpret_cast<HANDLE>(::GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION pi;
  const std::string program = Argv[0];
  const bool started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &si, &pi) != FALSE;
  if (writeEnd != 0) CloseHandle(writeEnd);
  if (readEnd != 0) {
    char buffer[4096];
    ::DWORD n = 0;
    while (::ReadFile(Sys(readEnd), buffer, sizeof buffer, &n, nullptr) && n > 0) {
      Output->append(buffer, n);
    }
    CloseHandle(readEnd);
  }
  if (!started) return -1;
  ::WaitForSingleObject(Sys(pi.hProcess), INFINITE);
  ::DWORD code = 0;
  const bool got = ::GetExitCodeProcess(Sys(pi.hProcess), &code) != FALSE;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return got ? static_cast<int>(code) : -1;
}

}  // namespace zuv::win
