// The sysinfo, key, sqlservers and connstr sub-commands.
#include <gtest/gtest.h>

#include <string>

#include "tools/cli.h"
#ifndef _WIN32
#include "support/udpresponder.h"
#endif

namespace {

using zuv::test::RunCli;

bool Has(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// The system facts set through the stand-in's settings (ZUV_WINDOWS_VERSION, ...): Linux only,
// Windows reports its own.
#ifndef _WIN32
TEST(SysInfoCli, ShowsTheSystemFactsAsSet) {
  // Each setting has to surface in its own line: of the version setting, 6.1.7601 becomes Windows
  // 7 with build 7601, and the text after the last colon is carried over as it stands.
  const auto r = RunCli("sysinfo", {},
                        "ZUV_WINDOWS_VERSION='2:6.1.7601:Service Pack 1' ZUV_COMPUTERNAME=box.lan "
                        "ZUV_PROCESSOR_ARCHITECTURE=0 ZUV_TASKBAR=top,30,autohide ZUV_DISK_SERIAL=SN9");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "version:        Windows 7 Service Pack 1 Build: 7601 (osWindows7)")) << r.out;
  EXPECT_TRUE(Has(r.out, "architecture:   0 (32-bit)")) << r.out;
  // The line break in the expected text matters: it proves that box.lan lost everything from the
  // dot on, where a bare BOX would also match BOX.LAN.
  EXPECT_TRUE(Has(r.out, "computer name:  BOX\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "disk serial:    SN9")) << r.out;
  EXPECT_TRUE(Has(r.out, "windows folder: C:\\windows\\")) << r.out;
  EXPECT_TRUE(Has(r.out, "taskbar:        top, 30 high, auto-hide yes, always on top no")) << r.out;
  EXPECT_TRUE(Has(r.out, "decimal:        ")) << r.out;
  // Run again with none of the settings, so the fallback texts for a missing taskbar and disk
  // serial are covered as well.
  const auto plain = RunCli("sysinfo");
  EXPECT_TRUE(Has(plain.out, "taskbar:        none")) << plain.out;
  EXPECT_TRUE(Has(plain.out, "(no identify data)")) << plain.out;
  EXPECT_EQ(RunCli("sysinfo extra").code, 2);
}
#endif

TEST(KeyCli, NamesCodesAndHotkeys) {
  // A hotkey has its key in the low byte and its modifiers in the top three bits: 0x2000 Shift,
  // 0x4000 Ctrl, 0x8000 Alt. The printed modifier set numbers them the other way round, Alt 1,
  // Ctrl 2, Shift 4. So 0x6041 is Shift and Ctrl, set 4 + 2 = 6, with key 0x41 = 65, and 49222 is
  // 0xC046, set 2 + 1 = 3 with key 70.
  struct Case {
    const char* Args;
    const char* Out;
  } cases[] = {
      {"key 65", "65 A\n"},
      {"key 'page up'", "33 Page Up\n"},
      {"key f12", "123 F12\n"},
      {"key 144", "144 (no name)\n"},
      {"key 0x6041", "hotkey 0x6041: \"Ctrl + Shift + A\" (modifier set 6, key 65)\n"},
      {"key 49222", "hotkey 0xC046: \"Ctrl + Alt + F\" (modifier set 3, key 70)\n"},
      {"key Ctrl+Alt+Del", "hotkey 0xC02E: \"Ctrl + Alt + Del\" (modifier set 3, key 46)\n"},
      {"key 'shift + num +'", "hotkey 0x206B: \"Shift + Num +\" (modifier set 4, key 107)\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunCli(c.Args);
    EXPECT_EQ(r.code, 0) << c.Args << ": " << r.err;
    EXPECT_EQ(r.out, c.Out) << c.Args;
  }
  // An unknown name, a modifier without a key, a modifier after the key and a number beyond 16
  // bits. The argument count is right, so these fail with 1, not with the usage code 2, and leave
  // standard output empty.
  for (const char* bad : {"key nosuch", "key Ctrl+", "key A+Ctrl", "key 70000"}) {
    const auto r = RunCli(bad);
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_EQ(r.out, "") << bad;
  }
  EXPECT_EQ(RunCli("key").code, 2);
  EXPECT_EQ(RunCli("key a b").code, 2);
}

// The servers are asked through the stand-in's list of hosts (ZUV_SQLSERVERS) and answered by a
// POSIX-socket responder: Linux only.
#ifndef _WIN32
TEST(SqlServersCli, ListsTheInstancesOfTheConfiguredHosts) {
  // Port 0 lets the system pick a free port, which Port() then hands to the program. The reply
  // names two instances on DB: the default one, MSSQLSERVER, is listed as the bare server name, HR
  // as DB\HR.
  zuv::test::UdpResponder responder(
      "127.0.0.1", 0,
      zuv::test::SsrpReply("ServerName;DB;InstanceName;MSSQLSERVER;;ServerName;DB;InstanceName;HR;;"));
  ASSERT_TRUE(responder.Ok());
  const auto r =
      RunCli("sqlservers", {}, "ZUV_SQLSERVERS=127.0.0.1:" + std::to_string(responder.Port()));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "DB\nDB\\HR\n");
  // Getting no answer is not a failure: the exit code stays 0 and the remark goes to standard
  // error, so standard output holds server names only. A malformed list does fail.
  const auto none = RunCli("sqlservers", {}, "ZUV_SQLSERVERS=");
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(Has(none.err, "no SQL Server answered")) << none.err;
  const auto bad = RunCli("sqlservers", {}, "ZUV_SQLSERVERS='a b'");
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(Has(bad.err, "malformed")) << bad.err;
}
#endif

TEST(ConnStrCli, ThePasswordComesFromStandardInputAndIsMasked) {
  const auto r = RunCli("connstr --kind 0 --server srv --database db --user sa", "s3cr;et\n");
  ASSERT_EQ(r.code, 0) << r.err;
  // The mask has eight asterisks for a seven-character password and no quotes, so it gives away
  // neither the length nor the semicolon.
  EXPECT_EQ(r.out,
            "Provider=SQLOLEDB.1;Password=********;Persist Security Info=False;User ID=sa;"
            "Initial Catalog=db;Data Source=srv\n");
  // Searches both streams for the part before the semicolon, which would show up even if the
  // password had been cut or quoted there.
  EXPECT_FALSE(Has(r.out + r.err, "s3cr"));
  // The whole "\r\n" must go, or a stray "\r" would end up inside the value. The semicolon forces
  // the quotes, since it would otherwise end the Password field.
  const auto shown =
      RunCli("connstr --kind 1 --server srv --user sa --show-password", "s3cr;et\r\n");
  EXPECT_EQ(shown.out,
            "Provider=OraOLEDB.Oracle.1;Password=\"s3cr;et\";Persist Security Info=False;"
            "User ID=sa;Initial Catalog=;Data Source=srv\n");
}

TEST(ConnStrCli, ThePasswordMayComeFromTheEnvironment) {
  // Both sources are filled with different texts to show that the variable wins over standard
  // input.
  const auto r = RunCli("connstr --kind 7 --server s --show-password", "ignored\n",
                        "ZUV_PASSWORD=fromenv");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Password=fromenv;Persist Security Info=False;User ID=;Initial Catalog=;Data Source=s\n");
}

TEST(ConnStrCli, NeverTakesThePasswordAsAnArgument) {
  // Both spellings must be refused, the separate value and the one joined with "=".
  for (const char* args : {"connstr --kind 0 --password hunter2", "connstr --kind 0 --password=hunter2"}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Has(r.err, "never takes the password")) << r.err;
  }
  EXPECT_EQ(RunCli("connstr --server s").code, 2) << "--kind is needed";
  EXPECT_EQ(RunCli("connstr --kind x").code, 2);
  EXPECT_EQ(RunCli("connstr --kind").code, 2);
  EXPECT_EQ(RunCli("connstr --kind 0 --colour red").code, 2);
}

}  // namespace
