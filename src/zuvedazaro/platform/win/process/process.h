// Processes: CreateProcessA, WinExec, ShellExecuteA, waits with time-outs, exit codes,
// OpenProcess and TerminateProcess over host processes.
//
// On Linux a command line follows the Windows rules (cmdline.h). The program is first looked up in
// the table of stand-ins for the Windows programs the library starts (programs.h), which win over
// any file of the same name; otherwise it is a Windows path resolved through the drive map, without
// a folder searched in the current folder and then in the host folders of PATH, with ".exe"
// optional both ways. The arguments reach the host program as split.
//
// Decisions: show states and the priority class mean nothing here and are ignored. A child
// gets the caller's standard streams, except under CREATE_NEW_CONSOLE or DETACHED_PROCESS
// (a console of its own, which nobody sees: /dev/null) and with STARTF_USESTDHANDLES, where
// each given handle (a file or pipe end) becomes the stream and a missing one (0) is
// /dev/null, so a child reading its input sees an empty, closed input. Only the standard
// handles are passed on; every other descriptor is closed across the start.
//
// On Windows these are the system's calls (names and command lines converted from the ANSI
// code page to UTF-16): the system finds the program, runs it, and reports its errors, exit
// codes and show states; there are no stand-ins and no record of starts. What the library
// promises beyond the system holds on both: with STARTF_USESTDHANDLES and bInheritHandles the
// three given handles reach the child whether or not they are inheritable (a missing one is
// NUL) and no other handle does; the waits take a pipe's read end; ShellExecuteA takes only
// the verb "open"; lpEnvironment must be null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

using UINT = uint32_t;
using WORD = uint16_t;
using HWND = intptr_t;
using HINSTANCE = intptr_t;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr DWORD DEBUG_PROCESS = 0x1;
inline constexpr DWORD DETACHED_PROCESS = 0x8;
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x10;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
inline constexpr DWORD STARTF_USESHOWWINDOW = 0x1;
inline constexpr DWORD STARTF_USESTDHANDLES = 0x100;

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;

// ShellExecuteA's results of 32 or less.
inline constexpr uint32_t SE_ERR_FNF = 2;
inline constexpr uint32_t SE_ERR_PNF = 3;
inline constexpr uint32_t SE_ERR_ACCESSDENIED = 5;
inline constexpr uint32_t SE_ERR_OOM = 8;
inline constexpr uint32_t SE_ERR_NOASSOC = 31;

struct SECURITY_ATTRIBUTES {
  DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
  void* lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};

struct STARTUPINFOA {
  DWORD cb = sizeof(STARTUPINFOA);
  char* lpReserved = nullptr;
  char* lpDesktop = nullptr;
  char* lpTitle = nullptr;
  DWORD dwX = 0, dwY = 0, dwXSize = 0, dwYSize = 0;
  DWORD dwXCountChars = 0, dwYCountChars = 0, dwFillAttribute = 0;
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
  WORD cbReserved2 = 0;
  uint8_t* lpReserved2 = nullptr;
  HANDLE hStdInput = 0;
  HANDLE hStdOutput = 0;
  HANDLE hStdError = 0;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess = 0;
  HANDLE hThread = 0;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

// Starts lpCommandLine (lpApplicationName, when given, names the program instead of the first
// token). Only the handles of STARTF_USESTDHANDLES are inherited, and only with
// bInheritHandles. lpCurrentDirectory is a Windows folder (null: the caller's current
// folder). lpEnvironment must be null (the caller's environment is passed on). Fails with
// ERROR_FILE_NOT_FOUND (no such program), ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (not
// executable), ERROR_DIRECTORY (bad working folder), ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE
// (a standard handle that is not open). The caller closes both returned handles.
BOOL CreateProcessA(const char* lpApplicationName, char* lpCommandLine,
                    SECURITY_ATTRIBUTES* lpProcessAttributes,
                    SECURITY_ATTRIBUTES* lpThreadAttributes, BOOL bInheritHandles,
                    DWORD dwCreationFlags, void* lpEnvironment, const char* lpCurrentDirectory,
                    STARTUPINFOA* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation);

// Starts lpCmdLine without waiting. Returns 33 on success, otherwise 0 (out of memory),
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_BAD_FORMAT.
UINT WinExec(const char* lpCmdLine, UINT uCmdShow);

// Opens lpFile (a name in double quotes counts as the name inside them) with the verb
// lpOperation (null, "" and "open"; anything else gives SE_ERR_NOASSOC): a program is started with
// lpParameters as its arguments, a web address or an existing document opens with xdg-open. Returns
// a value above 32 on success, else SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED or SE_ERR_NOASSOC.
// Does not wait.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int32_t nShowCmd);

// WAIT_OBJECT_0 when hHandle (a process, its thread, or a pipe's read end: signaled while it
// has bytes or no writer is left) is signaled, WAIT_TIMEOUT after dwMilliseconds, WAIT_FAILED
// with the last error for a handle that cannot be waited for.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// WAIT_OBJECT_0 + the index of the first signaled handle (bWaitAll false) or WAIT_OBJECT_0
// once all are (bWaitAll true); WAIT_TIMEOUT, WAIT_FAILED as above.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);

// STILL_ACTIVE while the process runs; then its exit status (for a process ended by a
// signal 128 + the signal, for one ended by TerminateProcess the code given there). A process
// opened with OpenProcess that is not a child of this one reports STILL_ACTIVE and then 0.
BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode);
DWORD GetProcessIdOfHandle(HANDLE hProcess);

// Opens the process dwProcessId with the rights dwDesiredAccess. Fails with
// ERROR_INVALID_PARAMETER when no such process runs and ERROR_ACCESS_DENIED when the host
// refuses to let this process signal it.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// Kills the process; needs PROCESS_TERMINATE (else ERROR_ACCESS_DENIED). uExitCode is what
// GetExitCodeProcess reports afterwards.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);

// The host program a command line would start: its host path, or empty with the last error
// set. A stand-in answers with its name in angle brackets ("<cmd>"). On Windows the path the
// system's search finds (".exe" added when the name has no extension).
std::string FindProgram(std::string_view Program);

// Runs the host program Argv[0] (a host path; on Windows a Windows path) with the arguments
// Argv[1..] and waits for it:
// its standard input is empty, its standard output goes to Output (when given, else to the
// caller's), its standard error is the caller's. The exit code, or -1 when it cannot start.
int RunHostProgram(const std::vector<std::string>& Argv, std::string* Output);

}  // namespace zuv::win
