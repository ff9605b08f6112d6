// Startup entries, browser buttons, component registration through the regsvr32 stand-in (a
// child process loading a fixture library made here with the C compiler), the Flash control
// path and the autorun file. On Windows the registry is the test program's sandbox
// (support/registry_sandbox.h), emptied before each test, and the files are the system's.
#include "zuvedazaro/system/registration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/hostfiles.h"
#include "support/hostsystem.h"
#include "support/registry_sandbox.h"
#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/process/process.h"
#include "zuvedazaro/platform/win/registry/profile.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/window/window.h"
#include "zuvedazaro/system/settings.h"
#ifndef _WIN32
// The Linux stand-ins: the program stand-ins and their start records.
#include "zuvedazaro/platform/win/process/programs.h"
#include "zuvedazaro/platform/win/process/programstarts.h"
#endif

namespace zuv::kelfunction {
namespace {

using namespace zuv::win;
using rtl::Variant;
namespace fs = std::filesystem;

#ifdef _WIN32
// Every test starts from an empty registry sandbox.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetRegistrySandbox(); }
  test::TempDrive drive_;
};
#else
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    static int count = 0;
    dir_ = test::Sandbox::Root() / ("registration-" + std::to_string(++count));
    SetRegistrySettings({dir_.string(), {}, {}});
    fs::create_directories(drive_.Host("windows"));
  }
  void TearDown() override { ReloadRegistrySettings(); }
  void NoAdmin() { SetRegistrySettings({dir_.string(), {}, false}); }
  fs::path dir_;
  test::TempDrive drive_;
};
#endif

// ---------------------------------------------------------------------------------------
// Startup entries

TEST_F(Registration, StartupEntriesAreQuotedWhenTheyHaveParamsOrABlank) {
  struct Case {
    const char* Name;
    const char* File;
    const char* Params;
    const char* Stored;
    const char* ReadFile;
    const char* ReadParams;
  };
  const Case cases[] = {
      {"params", "C:\\a b\\x.exe", "-min", "\"C:\\a b\\x.exe\" -min", "C:\\a b\\x.exe", "-min"},
      {"plain", "C:\\x.exe", "", "C:\\x.exe", "C:\\x.exe", ""},
      {"blank", "C:\\Program Files\\x.exe", "", "\"C:\\Program Files\\x.exe\"",
       "C:\\Program Files\\x.exe", ""},
      {"noblank", "C:\\x.exe", "/a /b", "\"C:\\x.exe\" /a /b", "C:\\x.exe", "/a /b"},
  };
  for (const Case& c : cases) {
    AddAutoRun(c.Name, c.File, c.Params);
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kRunKey, c.Name), c.Stored) << c.Name;
    EXPECT_TRUE(AutoRunExists(c.Name));
    AnsiString file = "x", params = "y";
    AutoRunInfo(c.Name, file, params);
    EXPECT_EQ(file, c.ReadFile) << c.Name;
    EXPECT_EQ(params, c.ReadParams) << c.Name;
  }
  // Values written by others.
  ASSERT_TRUE(WriteReg(HKEY_LOCAL_MACHINE, kRunKey, "open", Variant("\"C:\\x.exe -q")));
  ASSERT_TRUE(WriteReg(HKEY_LOCAL_MACHINE, kRunKey, "ctl", Variant("\"C:\\x.exe\"\t\x01 -q")));
  AnsiString file, params;
  AutoRunInfo("open", file, params);
  EXPECT_EQ(file, "");
  EXPECT_EQ(params, "C:\\x.exe -q");
  AutoRunInfo("ctl", file, params);
  EXPECT_EQ(params, "-q");
  AutoRunInfo("missing", file, params);
  EXPECT_EQ(file + params, "");
  DelAutoRun("plain");
  EXPECT_FALSE(AutoRunExists("plain"));
}

#ifndef _WIN32
// Linux (host): the rights are the Linux store's setting (ZUV_ADMIN), which a test switches;
// a Windows test process cannot drop the rights of its account.
TEST_F(Registration, WithoutAdministrativeRightsStartupEntriesNeitherChangeNorExist) {
  AddAutoRun("x", "C:\\x.exe", "");
  NoAdmin();
  EXPECT_FALSE(AutoRunExists("x"));  // the full-access open fails
  AddAutoRun("y", "C:\\y.exe", "");
  DelAutoRun("x");
  SetRegistrySettings({dir_.string(), {}, {}});
  EXPECT_TRUE(AutoRunExists("x"));
  EXPECT_FALSE(AutoRunExists("y"));
}
#else
// Windows: the rights are the account's. Startup entries live in the machine hive, which
// takes a full-access open; the test asks the system's own hive what it grants (and writes
// nothing there).
TEST_F(Registration, StartupEntriesTakeTheRightsTheMachineHiveGrants) {
  const test::RealMachineHive real;
  HKEY key = 0;
  const LONG full = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &key);
  if (full == ERROR_SUCCESS) RegCloseKey(key);
  if (test::UnderWine()) {
    // Wine 8.0: the machine hive is writable by every user.
    EXPECT_EQ(full, ERROR_SUCCESS);
  } else {
    // Windows: full access for administrators only; any other account is refused.
    EXPECT_TRUE(full == ERROR_SUCCESS || full == ERROR_ACCESS_DENIED) << full;
  }
  // A name that is not there does not exist, with the rights or without them.
  EXPECT_FALSE(AutoRunExists("zuv-test-" + std::to_string(GetCurrentProcessId())));
}
#endif  // _WIN32

TEST_F(Registration, DeletingAnEntryMakesAMissingRunKey) {
  EXPECT_FALSE(IsKeyExists(HKEY_LOCAL_MACHINE, kRunKey));
  DelAutoRun("none");
  EXPECT_TRUE(IsKeyExists(HKEY_LOCAL_MACHINE, kRunKey));
}

// ---------------------------------------------------------------------------------------
// Browser buttons

constexpr const char* kGuid = "{0A1b2C3d-4E5F-6789-ABCD-ef0123456789}";

class Buttons : public Registration {
 protected:
  void SetUp() override {
    Registration::SetUp();
    ASSERT_TRUE(
        WriteReg(HKEY_LOCAL_MACHINE,
                 std::string(kBrowserExtensionsKey) + "\\{11111111-2222-3333-4444-555555555555}",
                 "ButtonText", Variant("another program's")));
    drive_.Put("icon.ico", "i");
    icon_ = drive_.Name("icon.ico");
  }
  std::string Button(const char* Name) {
    return ReadRegString(HKEY_LOCAL_MACHINE, std::string(kBrowserExtensionsKey) + "\\" + kGuid,
                         Name);
  }
  std::string icon_;  // the Windows name of an existing icon file
};

TEST_F(Buttons, AButtonIsWrittenWhole) {
  ASSERT_TRUE(RegNewIEButton(kGuid, "Go", "C:\\go.exe", icon_, "", false));
  EXPECT_EQ(Button("CLSID"), kToolbarButtonClass);
  EXPECT_EQ(Button("ButtonText"), "Go");
  EXPECT_EQ(Button("Exec"), "C:\\go.exe");
  EXPECT_EQ(Button("Icon"), icon_);
  EXPECT_EQ(Button("HotIcon"), icon_);
  EXPECT_EQ(Button("Default Visible"), "yes");
  rtl::TStringList names;
  ReadRegNames(HKEY_LOCAL_MACHINE, std::string(kBrowserExtensionsKey) + "\\" + kGuid, &names);
  EXPECT_EQ(names.Count(), 6);
  // Not over an existing button, unless asked; then nothing of the old one stays.
  EXPECT_FALSE(RegNewIEButton(kGuid, "Again", "", icon_, "C:\\hot.ico", false));
  EXPECT_EQ(Button("ButtonText"), "Go");
  ASSERT_TRUE(RegNewIEButton(kGuid, "Again", "", icon_, "C:\\hot.ico", true));
  EXPECT_EQ(Button("ClsidExtension"), kGuid);
  EXPECT_EQ(Button("Exec"), "");
  EXPECT_FALSE(
      IsValueExists(HKEY_LOCAL_MACHINE, std::string(kBrowserExtensionsKey) + "\\" + kGuid, "Exec"));
  EXPECT_EQ(Button("HotIcon"), "C:\\hot.ico");
  EXPECT_TRUE(UnRegNewIEButton(kGuid));
  EXPECT_FALSE(IsKeyExists(HKEY_LOCAL_MACHINE, std::string(kBrowserExtensionsKey) + "\\" + kGuid));
  EXPECT_TRUE(UnRegNewIEButton(kGuid));  // already gone
}

TEST_F(Buttons, NothingIsWrittenWithoutIconExtensionsKeyOrRights) {
  EXPECT_FALSE(RegNewIEButton(kGuid, "Go", "", drive_.Name("missing.ico"), "", false));
  EXPECT_FALSE(IsKeyExists(HKEY_LOCAL_MACHINE, std::string(kBrowserExtensionsKey) + "\\" + kGuid));
#ifndef _WIN32
  // Linux (host): the Linux store's rights setting; Windows keeps the account's rights.
  NoAdmin();
  EXPECT_FALSE(RegNewIEButton(kGuid, "Go", "", icon_, "", false));  // every write fails
  SetRegistrySettings({dir_.string(), {}, {}});
  EXPECT_FALSE(IsKeyExists(HKEY_LOCAL_MACHINE, std::string(kBrowserExtensionsKey) + "\\" + kGuid));
#endif
  ASSERT_TRUE(DeleteRegKey(HKEY_LOCAL_MACHINE, kBrowserExtensionsKey));
  EXPECT_FALSE(RegNewIEButton(kGuid, "Go", "", icon_, "", false));
}

TEST_F(Buttons, OnlyAGuidNamesAButtonKey) {
  const std::string bad[] = {"",
                             "\\",
                             "{11111111-2222-3333-4444-555555555555}\\sub",
                             "..",
                             "{11111111-2222-3333-4444-55555555555}",
                             "{11111111-2222-3333-4444-55555555555G}",
                             "11111111-2222-3333-4444-555555555555",
                             "{11111111_2222-3333-4444-555555555555}"};
  for (const std::string& g : bad) {
    EXPECT_FALSE(RegNewIEButton(g, "Go", "", icon_, "", true)) << g;
    EXPECT_FALSE(UnRegNewIEButton(g)) << g;
  }
  EXPECT_EQ(
      ReadRegString(HKEY_LOCAL_MACHINE,
                    std::string(kBrowserExtensionsKey) + "\\{11111111-2222-3333-4444-555555555555}",
                    "ButtonText"),
      "another program's");
  rtl::TStringList names;
  ReadRegNames(HKEY_LOCAL_MACHINE, kBrowserExtensionsKey, &names);
  EXPECT_EQ(names.Count(), 0);  // nothing was written into Extensions itself
  EXPECT_TRUE(IsGuidText(kGuid));
}

// ---------------------------------------------------------------------------------------
// Component registration

#ifndef _WIN32
// Linux (host): these run the regsvr32 stand-in on libraries made with the host's C compiler
// and read the stand-in's start records; none of them exists on Windows, where a test has no
// compiler to make a library with the registration entry points.

class Components : public Registration {
 protected:
  void SetUp() override {
    Registration::SetUp();
    marker_ = drive_.Host("marker.txt");
    setenv("ZUV_TEST_MARKER", marker_.c_str(), 1);
    ClearProgramStarts();
    ClearStandInRuns();
  }
  void TearDown() override {
    unsetenv("ZUV_TEST_MARKER");
    Registration::TearDown();
  }
  // Compiles a library whose entry points write "register"/"unregister" to the marker and
  // return Result; its Windows name.
  std::string Fixture(const char* Name, int Result = 0, bool Entries = true) {
    const fs::path src = drive_.Host(std::string(Name) + ".c");
    const fs::path lib = drive_.Host(Name);
    std::string code =
        "#include <stdio.h>\n#include <stdlib.h>\n"
        "static int mark(const char* what) { FILE* f = fopen(getenv(\"ZUV_TEST_MARKER\"), "
        "\"w\"); if (f) { fputs(what, f); fclose(f); } return " +
        std::to_string(Result) + "; }\n";
    if (Entries) {
      code +=
          "int DllRegisterServer(void) { return mark(\"register\"); }\n"
          "int DllUnregisterServer(void) { return mark(\"unregister\"); }\n";
    } else {
      code += "int Other(void) { return mark(\"other\"); }\n";
    }
    test::WriteHostFile(src, code);
    const std::string cmd = "cc -shared -fPIC -o '" + lib.string() + "' '" + src.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return HostToWinPath(lib.string());
  }
  // Runs CmdLine and waits: its exit code.
  DWORD ExitCodeOf(const std::string& CmdLine) {
    std::string line = CmdLine;
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
      return 9999;
    }
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }
  fs::path marker_;
};

TEST_F(Components, RegistrationRunsTheLibraryInAChildProcess) {
  const std::string lib = Fixture("good.so");
  RegistDllEx(lib);
  EXPECT_EQ(test::ReadHostFile(marker_), "register");  // there when the call returns
  UnRegistDllEx(lib);
  EXPECT_EQ(test::ReadHostFile(marker_), "unregister");
  fs::remove(marker_);
  RegistDll(lib);
  EXPECT_EQ(test::AwaitHostFile(marker_), "register");
  const auto starts = ProgramStarts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].CommandLine, "RegSvr32 /s \"" + lib + "\"");
  EXPECT_EQ(starts[1].CommandLine, "RegSvr32 /u /s \"" + lib + "\"");
  EXPECT_TRUE(starts[0].Waited);
  EXPECT_EQ(starts[2].Api, "WinExec");
  EXPECT_EQ(starts[2].ShowCmd, SW_HIDE);
  EXPECT_FALSE(starts[2].Waited);
  for (const auto& s : starts) {
    EXPECT_NE(s.ProcessId, 0u);
    EXPECT_NE(s.ProcessId, static_cast<DWORD>(::getpid()));
  }
  const auto runs = StandInRuns();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].Program, "regsvr32");
  EXPECT_EQ(runs[1].Arguments, (std::vector<std::string>{"/u", "/s", lib}));
  EXPECT_EQ(runs[1].HostArgv.back(), drive_.Host("good.so").string());
}

TEST_F(Components, TheToolReportsLoadEntryAndCallFailures) {
  const std::string failing = Fixture("failing.so", -2147467259);  // E_FAIL
  const std::string noEntry = Fixture("noentry.so", 0, false);
  drive_.Put("notalib.so", "text");
  EXPECT_EQ(ExitCodeOf("regsvr32 /s \"" + Fixture("ok.so") + "\""), 0u);
  EXPECT_EQ(ExitCodeOf("regsvr32 /s \"" + failing + "\""), 5u);
  EXPECT_EQ(ExitCodeOf("regsvr32 /s \"" + noEntry + "\""), 4u);
  EXPECT_EQ(ExitCodeOf("regsvr32 /s \"C:\\notalib.so\""), 3u);
  EXPECT_EQ(ExitCodeOf("regsvr32 /s \"C:\\missing.so\""), 3u);
}

TEST_F(Components, ANameCannotBecomeASwitchOrLeaveItsQuotes) {
  const std::string lib = Fixture("good.so");
  RegistDllEx("/u");  // the full path C:\u, a missing library, never the switch
  EXPECT_EQ(ProgramStarts().back().CommandLine, "RegSvr32 /s \"C:\\u\"");
  EXPECT_EQ(StandInRuns().back().HostArgv[1], "/s");
  EXPECT_EQ(StandInRuns().back().HostArgv[2], "--missing");
  ClearProgramStarts();
  ClearStandInRuns();
  for (const std::string& name : {lib + "\" /u \"x", std::string("a\"b")}) {
    RegistDll(name);
    RegistDllEx(name);
    UnRegistDll(name);
    UnRegistDllEx(name);
  }
  EXPECT_TRUE(ProgramStarts().empty());
  EXPECT_TRUE(StandInRuns().empty());
  EXPECT_FALSE(fs::exists(marker_));
  // A relative name is passed as its full path.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  RegistDllEx("good.so");
  EXPECT_EQ(ProgramStarts().back().CommandLine, "RegSvr32 /s \"C:\\good.so\"");
  EXPECT_EQ(test::ReadHostFile(marker_), "register");
}

TEST_F(Components, APlantedRegsvr32NeverRunsInsteadOfTheStandIn) {
  const std::string lib = Fixture("good.so");
  const fs::path planted = drive_.Host("planted.txt");
  const fs::path bin = drive_.Host("bin");
  for (const fs::path& p :
       {drive_.Host("regsvr32"), drive_.Host("RegSvr32.exe"), bin / "regsvr32", bin / "RegSvr32"}) {
    test::WriteHostScript(p, "echo planted > '" + planted.string() + "'");
  }
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  RegistDllEx(lib);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(test::ReadHostFile(marker_), "register");
  EXPECT_FALSE(fs::exists(planted));
}
#endif  // _WIN32

// ---------------------------------------------------------------------------------------
// Flash control and autorun file

TEST_F(Registration, TheFlashControlPathIsTheKeysDefaultValue) {
  EXPECT_EQ(GetFlashPlayerAXFile(), "");
  ASSERT_TRUE(WriteReg(HKEY_CLASSES_ROOT, kFlashControlKey, "", Variant("C:\\flash.ocx")));
  EXPECT_EQ(GetFlashPlayerAXFile(), "C:\\flash.ocx");
  EXPECT_EQ(
      ReadRegString(HKEY_LOCAL_MACHINE, std::string("Software\\Classes\\") + kFlashControlKey, ""),
      "C:\\flash.ocx");
}

TEST_F(Registration, TheAutorunFileIsReplacedWholeOrNotAtAll) {
  const std::string inf = drive_.Name("cd/autorun.inf");
  drive_.Put("cd/autorun.inf", "[Other]\r\nx=1\r\n[AutoRun]\r\nlabel=old\r\nicon=old.ico\r\n");
  MakeCDAutoRunInf(inf, "setup.exe /x", "");
  EXPECT_EQ(drive_.Get("cd/autorun.inf"), "[AutoRun]\r\nopen=setup.exe /x\r\n");
  MakeCDAutoRunInf(inf, "run.exe", "cd.ico");
  EXPECT_EQ(drive_.Get("cd/autorun.inf"), "[AutoRun]\r\nopen=run.exe\r\nicon=cd.ico\r\n");
  const std::string before = drive_.Get("cd/autorun.inf");
  EXPECT_THROW(MakeCDAutoRunInf(inf, "x.exe\r\nicon=evil.ico", ""), rtl::EIniFileException);
  EXPECT_THROW(MakeCDAutoRunInf(inf, std::string("x\0y", 3), ""), rtl::EIniFileException);
  ASSERT_TRUE(SetFileAttributesA(inf.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(MakeCDAutoRunInf(inf, "new.exe", ""), rtl::EIniFileException);
  EXPECT_EQ(drive_.Get("cd/autorun.inf"), before);
  ASSERT_TRUE(SetFileAttributesA(inf.c_str(), FILE_ATTRIBUTE_NORMAL));  // so that it can go
  EXPECT_THROW(MakeCDAutoRunInf(drive_.Name("nofolder/autorun.inf"), "new.exe", ""),
               rtl::EIniFileException);
  // A bare name: the Windows folder (C:\windows of the drive on Linux; on Windows the
  // system's own, shared with other test programs, so the name is this process's and goes
  // after).
#ifdef _WIN32
  char windows[1024];
  const uint32_t n = GetWindowsDirectoryA(windows, sizeof windows);
  ASSERT_GT(n, 0u);
  const std::string bare = "autorun-" + std::to_string(GetCurrentProcessId()) + ".inf";
  const fs::path host = fs::path(std::string(windows, n)) / bare;
#else
  const std::string bare = "autorun.inf";
  const fs::path host = drive_.Host("windows/autorun.inf");
#endif
  const test::RemovedAtEnd remove(host);
  MakeCDAutoRunInf(bare, "a.exe", "");
  EXPECT_EQ(test::ReadHostFile(host), "[AutoRun]\r\nopen=a.exe\r\n");
}

}  // namespace
}  // namespace zuv::kelfunction
