// The tests' registry on Windows. The test process's HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_USERS and HKEY_CLASSES_ROOT are redirected (RegOverridePredefKey) to the keys
// CurrentUser, LocalMachine, Users and LocalMachine\Software\Classes of a fresh key below the
// real HKEY_CURRENT_USER\Software\zuvedazaro-tests, so that no test reads or writes the
// user's real keys. The fresh key is removed at the end of the process; one left by a killed
// process is removed by the next test process. A child process that a test starts shares its
// parent's keys (the environment variable ZUV_TEST_REGISTRY_SANDBOX names them).
//
// The redirection holds for the registry calls of the process (advapi32); what the system
// reads through the native layer itself (Wine's drivers, for one) still sees the real keys.
#pragma once

#ifdef _WIN32
#include <string>

namespace zuv::test {

// Installs the redirection once per process; later calls do nothing. Fails the test program
// (message and exit code 1) when the keys cannot be made: a test must never fall through to
// the real registry.
void EnterRegistrySandbox();
// Empties the sandbox: every key of the four roots goes, the roots are made anew (a test that
// starts from an empty registry, as each Linux test gets fresh databases).
void ResetRegistrySandbox();
// While it lives, HKEY_LOCAL_MACHINE is the system's own again, for a test that only asks
// which rights the system grants there (it must write nothing); the sandbox's key after.
class RealMachineHive {
 public:
  RealMachineHive();
  ~RealMachineHive();
  RealMachineHive(const RealMachineHive&) = delete;
  RealMachineHive& operator=(const RealMachineHive&) = delete;
};

// The sandbox's path below the real HKEY_CURRENT_USER (after EnterRegistrySandbox).
std::wstring RegistrySandboxPath();

}  // namespace zuv::test
#endif
