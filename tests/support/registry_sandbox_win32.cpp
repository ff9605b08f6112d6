/*
 * Redirects the process's predefined registry roots to subkeys of one sandbox key, so ordinary
 * registry calls land there. EnterRegistrySandbox runs Enter once, which adopts the key named in
 * the environment or makes a new one, registers Leave for exit and calls Redirect.
 * ResetRegistrySandbox and RealMachineHive enter first, then work through sandboxRoot, a handle
 * that stays on the real key whatever HKEY_CURRENT_USER currently means. A failed step in creating
 * or redirecting keys ends the process through Fatal instead of returning.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "support/registry_sandbox.h"

namespace zuv::test {

namespace {

constexpr const wchar_t* kParent = L"Software\\zuvedazaro-tests";
constexpr const wchar_t* kVariable = L"ZUV_TEST_REGISTRY_SANDBOX";

std::wstring sandboxPath;  // below the real HKEY_CURRENT_USER
bool owner = false;        // made by this process (not inherited from a parent test)

[[noreturn]] void Fatal(const char* What, LONG Rc) {
  std::fprintf(stderr, "registry sandbox: %s failed (%ld); no test may use the real registry\n",
               What, static_cast<long>(Rc));
  std::fflush(stderr);
  // _Exit skips the atexit handlers, so Leave does not run and a key this process made stays until
  // a later RemoveStale.
  std::_Exit(1);
}

// Opens the key when it already exists and keeps its contents; missing parents in Path are created
// too.
HKEY CreateKey(HKEY Root, const std::wstring& Path) {
  HKEY key = nullptr;
  const LONG rc = ::RegCreateKeyExW(Root, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) Fatal("creating a sandbox key", rc);
  return key;
}

// Removes the sandboxes of test processes that are gone ("<pid>-<ticks>" names).
void RemoveStale() {
  HKEY parent = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kParent, 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;;) {
    wchar_t name[256];
    DWORD len = 256;
    if (::RegEnumKeyExW(parent, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    // Parsing stops at the dash: "1234-98765" gives process 1234.
    const DWORD pid = static_cast<DWORD>(std::wcstoul(name, nullptr, 10));
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    bool alive = process != nullptr;
    if (process != nullptr) {
      // A process handle is signalled once the process has ended, so a timeout at zero wait means
      // it still runs.
      alive = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      ::CloseHandle(process);
    }
    if (!alive && ::RegDeleteTreeW(parent, name) == ERROR_SUCCESS &&
        ::RegDeleteKeyW(parent, name) == ERROR_SUCCESS) {
      continue;  // the next one has this index now
    }
    ++i;
  }
  ::RegCloseKey(parent);
}

HKEY sandboxRoot = nullptr;  // opened before HKEY_CURRENT_USER was redirected

void Leave() {
  // sandboxPath is relative to the real HKEY_CURRENT_USER, so the redirections must go before the
  // deletes below.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT}) {
    ::RegOverridePredefKey(root, nullptr);
  }
  if (sandboxRoot != nullptr) ::RegCloseKey(sandboxRoot);
  // A child that inherited the sandbox leaves the keys alone, as its parent may still use them.
  if (!owner) return;
  ::RegDeleteTreeW(HKEY_CURRENT_USER, sandboxPath.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, sandboxPath.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, kParent);  // only when no other sandbox is left in it
}

// The four keys below the sandbox's root, made anew (Fresh: emptied first), and the
// predefined keys redirected to them.
void Redirect(HKEY Root, bool Fresh) {
  if (Fresh) {
    // The redirections go first: they hold handles to the keys about to be deleted.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT}) {
      ::RegOverridePredefKey(root, nullptr);
    }
    // A null subkey empties Root but keeps the key itself, so sandboxRoot stays valid.
    const LONG rc = ::RegDeleteTreeW(Root, nullptr);
    if (rc != ERROR_SUCCESS) Fatal("emptying the sandbox", rc);
  }
  const struct {
    HKEY Predefined;
    const wchar_t* Below;
  } redirects[] = {{HKEY_CURRENT_USER, L"CurrentUser"},
                   {HKEY_LOCAL_MACHINE, L"LocalMachine"},
                   {HKEY_USERS, L"Users"},
                   {HKEY_CLASSES_ROOT, L"LocalMachine\\Software\\Classes"}};
  for (const auto& r : redirects) {
    const HKEY key = CreateKey(Root, r.Below);
    const LONG rc = ::RegOverridePredefKey(r.Predefined, key);
    if (rc != ERROR_SUCCESS) Fatal("RegOverridePredefKey", rc);
    ::RegCloseKey(key);  // the redirection holds a handle of its own
  }
}

void Enter() {
  wchar_t inherited[512];
  const DWORD n = ::GetEnvironmentVariableW(kVariable, inherited, 512);
  // A result of 0 means no value, and one of 512 or more means it did not fit; both lead to a new
  // sandbox, as does a key that no longer opens.
  if (n > 0 && n < 512 &&
      ::RegOpenKeyExW(HKEY_CURRENT_USER, inherited, 0, KEY_ALL_ACCESS, &sandboxRoot) ==
          ERROR_SUCCESS) {
    sandboxPath = inherited;
  } else {
    RemoveStale();
    sandboxPath = std::wstring(kParent) + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                  std::to_wstring(::GetTickCount64());
    owner = true;
    sandboxRoot = CreateKey(HKEY_CURRENT_USER, sandboxPath);
    if (!::SetEnvironmentVariableW(kVariable, sandboxPath.c_str())) {
      Fatal("naming the sandbox for child processes", static_cast<LONG>(::GetLastError()));
    }
  }
  std::atexit(Leave);
  Redirect(sandboxRoot, false);
}

}  // namespace

void EnterRegistrySandbox() {
  static std::once_flag once;
  std::call_once(once, Enter);
}

void ResetRegistrySandbox() {
  EnterRegistrySandbox();
  Redirect(sandboxRoot, true);
}

RealMachineHive::RealMachineHive() {
  EnterRegistrySandbox();
  const LONG rc = ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (rc != ERROR_SUCCESS) Fatal("lifting the redirection of HKEY_LOCAL_MACHINE", rc);
}

RealMachineHive::~RealMachineHive() {
  // CreateKey opens LocalMachine again if it is still there, so what tests wrote earlier is
  // visible again.
  const HKEY key = CreateKey(sandboxRoot, L"LocalMachine");
  const LONG rc = ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key);
  if (rc != ERROR_SUCCESS) Fatal("RegOverridePredefKey", rc);
  ::RegCloseKey(key);
}

std::wstring RegistrySandboxPath() { return sandboxPath; }

}  // namespace zuv::test
