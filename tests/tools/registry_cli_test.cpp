// The settings sub-commands: reg query/set/delete on the sandbox's registry, ini get/set/
// sections on a file of the sandbox, autorun list/add/remove, and the tour's settings section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using zuv::test::RunCli;
using zuv::test::RunCliArgs;

TEST(RegistryCli, ValuesOfEachTypeAreSetQueriedAndDeleted) {
  const std::string key = "HKCU\\Software\\CliTest";
  // Without --type the value is stored as a string, REG_SZ.
  EXPECT_EQ(RunCliArgs({"reg", "set", key, "greeting", "hello world"}).code, 0);
  EXPECT_EQ(RunCliArgs({"reg", "set", key, "count", "0x10", "--type", "dword"}).code, 0);
  EXPECT_EQ(RunCliArgs({"reg", "set", key + "\\Sub", "blob", "00ff10", "--type", "binary"}).code,
            0);
  // An empty name addresses the key's default value, which the query shows as (Default).
  EXPECT_EQ(RunCliArgs({"reg", "set", key, "", "default"}).code, 0);
  auto q = RunCliArgs({"reg", "query", key});
  EXPECT_EQ(q.code, 0);
  // Values come in the order they were set, not sorted, and subkeys follow with their full path.
  // The dword given as 0x10 is printed in decimal.
  EXPECT_EQ(q.out,
            "greeting\tREG_SZ\thello world\ncount\tREG_DWORD\t16\n(Default)\tREG_SZ\tdefault\n" +
                key + "\\Sub\n");
  // The long root name and the changed case must reach the same value. A query that names a value
  // prints its data alone, without name or type.
  EXPECT_EQ(RunCliArgs({"reg", "query", "hkey_current_user\\software\\clitest\\sub", "BLOB"}).out,
            "00ff10\n");
  EXPECT_EQ(RunCliArgs({"reg", "delete", key, "count"}).code, 0);
  const auto missing = RunCliArgs({"reg", "query", key, "count"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no value count"), std::string::npos);
  // Without a value name the key itself goes, although it still holds the subkey Sub.
  EXPECT_EQ(RunCliArgs({"reg", "delete", key}).code, 0);
  EXPECT_EQ(RunCliArgs({"reg", "query", key}).code, 1);
}

TEST(RegistryCli, BadArgumentsAreToldApart) {
  struct Case {
    std::vector<std::string> Args;
    int Code;
    const char* Text;
  };
  // Status 2 is for a command line of the wrong shape, 1 for a well-formed one whose content is
  // refused. 4294967296 is one more than 32 bits can hold, 0f0 has an odd number of digits and so
  // no whole bytes, and HKCU followed only by backslashes still names the root.
  const Case cases[] = {
      {{"reg"}, 2, "query, set or delete"},
      {{"reg", "set", "HKXX\\a", "n", "v"}, 1, "unknown root key"},
      {{"reg", "set", "HKCU\\a", "n", "12x", "--type", "dword"}, 1, "not a 32-bit number"},
      {{"reg", "set", "HKCU\\a", "n", "4294967296", "--type", "dword"}, 1, "not a 32-bit number"},
      {{"reg", "set", "HKCU\\a", "n", "0f0", "--type", "binary"}, 1, "not hexadecimal"},
      {{"reg", "set", "HKCU\\a", "n", "v", "--type", "qword"}, 2, "--type takes"},
      {{"reg", "delete", "HKCU"}, 1, "root key is not deleted"},
      {{"reg", "delete", "HKCU\\\\"}, 1, "root key is not deleted"},
      {{"ini", "get", "x.ini"}, 2, "FILE SECTION KEY"},
      {{"autorun", "add"}, 2, "autorun takes"},
  };
  for (const Case& c : cases) {
    const auto r = RunCliArgs(c.Args);
    EXPECT_EQ(r.code, c.Code) << c.Args[0] << " " << r.err;
    EXPECT_NE(r.err.find(c.Text), std::string::npos) << r.err;
  }
}

TEST(RegistryCli, IniFilesAreReadAndWrittenByHostPath) {
  const fs::path file = zuv::test::Sandbox::Root() / "cli.ini";
  zuv::test::WriteHostFile(file, "; keep me\n[Main]\nold = 1\n");
  EXPECT_EQ(RunCliArgs({"ini", "set", file.string(), "Main", "key", "v 1"}).code, 0);
  EXPECT_EQ(RunCliArgs({"ini", "set", file.string(), "Other", "k", "x"}).code, 0);
  // Setting a key rewrites the line ends as CRLF but keeps the comment and the spaces in "old =
  // 1". A new key goes to the end of its section, a new section to the end of the file.
  EXPECT_EQ(zuv::test::ReadHostFile(file),
            "; keep me\r\n[Main]\r\nold = 1\r\nkey=v 1\r\n[Other]\r\nk=x\r\n");
  EXPECT_EQ(RunCliArgs({"ini", "get", file.string(), "MAIN", "KEY"}).out, "v 1\n");
  EXPECT_EQ(RunCliArgs({"ini", "sections", file.string()}).out, "Main\nOther\n");
  // Written as it stands, the line feed would turn the rest of the value into a separate entry,
  // b=c, so the value has to be refused.
  const auto injected = RunCliArgs({"ini", "set", file.string(), "Main", "k", "a\nb=c"});
  EXPECT_EQ(injected.code, 1);
  EXPECT_NE(injected.err.find("Unable to write to"), std::string::npos);
  EXPECT_EQ(RunCliArgs({"ini", "get", file.string(), "Main", "none"}).code, 1);
  EXPECT_EQ(RunCliArgs({"ini", "sections", (file.string() + ".missing")}).code, 1);
}

TEST(RegistryCli, StartupEntriesAreListedAddedAndRemoved) {
  const auto add = RunCliArgs({"autorun", "add", "Cli", "C:\\Program Files\\x.exe"});
  EXPECT_EQ(add.code, 0) << add.err;
  EXPECT_EQ(add.out, "Cli\t\"C:\\Program Files\\x.exe\"\n");
  // Arguments go after the closing quote, and the path is quoted even when it has no space.
  EXPECT_EQ(RunCliArgs({"autorun", "add", "Two", "C:\\y.exe", "-q"}).code, 0);
  // The whole list is compared, so a startup entry left by another test in the same registry would
  // fail this one.
  EXPECT_EQ(RunCliArgs({"autorun", "list"}).out,
            "Cli\t\"C:\\Program Files\\x.exe\"\nTwo\t\"C:\\y.exe\" -q\n");
  EXPECT_EQ(RunCliArgs({"autorun", "remove", "Cli"}).code, 0);
  EXPECT_EQ(RunCliArgs({"autorun", "remove", "Cli"}).code, 1);
  // ZUV_ADMIN=0 is given to this run alone. The last check shows that the refused add left no
  // entry X behind.
  const auto denied = RunCli("autorun add X C:\\\\x.exe", "", "ZUV_ADMIN=0");
  EXPECT_EQ(denied.code, 1);
  EXPECT_NE(denied.err.find("administrative rights"), std::string::npos);
  EXPECT_EQ(RunCliArgs({"autorun", "list"}).out, "Two\t\"C:\\y.exe\" -q\n");
}

TEST(RegistryCli, TheTourShowsTheSettingsSection) {
  const auto r = RunCli(std::string("tour ") + ZUV_SAMPLES_DIR);
  const std::size_t at = r.out.find("== Settings: INI files, the registry and startup entries ==");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The section ends at the next heading. If there is none, find gives npos and substr stops at
  // the end of the text. A missing start would make substr throw, hence the ASSERT before it.
  const std::string section = r.out.substr(at, r.out.find("\n== ", at + 1) - at);
  EXPECT_NE(section.find("Width 800 (written 0x320)"), std::string::npos) << section;
  // 5000000000 is above 4294967295, so this line is right only if the number is kept in more than
  // 32 bits.
  EXPECT_NE(section.find("Window Left = 5000000000"), std::string::npos) << section;
  EXPECT_NE(section.find("DeleteRegKey of an empty path: False"), std::string::npos) << section;
  EXPECT_NE(section.find("AutoRunInfo gives \"C:\\Program Files\\Tour\\tour.exe\""),
            std::string::npos)
      << section;
}

}  // namespace
