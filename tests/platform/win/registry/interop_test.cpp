// The INI files and registry databases against independent tools: crudini reads what the INI
// writers wrote and writes simple files the readers take; sqlite3 finds the registry databases
// whole, in their journal modes, with the documented type codes and data bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/variant.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/system/registration.h"
#include "zuvedazaro/system/settings.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;
using rtl::Variant;

// Standard output of a shell command, its exit status in Code.
std::string RunShell(const std::string& Command, int& Code) {
  // Reads the pipe to its end before closing it. A failed popen gives Code -1 and an empty string,
  // so a caller must look at Code to tell that from a command that printed nothing.
  std::string out;
  FILE* p = ::popen(Command.c_str(), "r");
  if (p == nullptr) {
    Code = -1;
    return out;
  }
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(p);
  // pclose returns a wait status, not an exit code, so it has to be unpacked; a shell ended by a
  // signal counts as -1.
  Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Makes S one word for a POSIX shell. Inside single quotes only the quote itself is special, so
// each one closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& S) {
  std::string out = "'";
  for (const char c : S) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The tools come with scripts/deps.sh; without them these tests fail rather than pass empty.
void NeedTool(const char* Tool) {
  int code = 0;
  RunShell(std::string("command -v ") + Tool + " >/dev/null", code);
  ASSERT_EQ(code, 0) << Tool << " is missing: run scripts/deps.sh";
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because gtest builds a new fixture object for each test; a member would restart at
    // zero and every test would share interop-1.
    static int count = 0;
    dir_ = test::Sandbox::Root() / ("interop-" + std::to_string(++count));
    // Must come before a test's first registry call, so that its databases are made in this
    // folder.
    SetRegistrySettings({dir_.string(), {}, {}});
    fs::create_directories(drive_.Host("windows"));
  }
  void TearDown() override { ReloadRegistrySettings(); }
  // Args reach the shell as they stand, so callers quote paths and values with blanks themselves.
  // A nonzero exit fails the test but does not stop it.
  std::string Crudini(const std::string& Args) {
    int code = 0;
    std::string out = RunShell("crudini " + Args, code);
    EXPECT_EQ(code, 0) << "crudini " << Args;
    return out;
  }
  // Both arguments are quoted here, so statements may hold SQL string literals. sqlite3 prints the
  // columns of a row joined by "|" and ends the row with a newline.
  std::string Sql(const fs::path& Db, const std::string& Statement) {
    int code = 0;
    std::string out = RunShell("sqlite3 " + Quote(Db.string()) + " " + Quote(Statement), code);
    EXPECT_EQ(code, 0) << Statement;
    return out;
  }
  fs::path dir_;
  test::TempDrive drive_;
};

TEST_F(Interop, CrudiniReadsWhatTheWritersWrote) {
  NeedTool("crudini");
  ASSERT_TRUE(kf::WriteINI("C:\\f.ini", "S", "K", Variant("v 1")));
  // 5000000000 is above 4294967295, so a value cut to 32 bits would show.
  ASSERT_TRUE(kf::WriteINI("C:\\f.ini", "S", "N", Variant(int64_t{5000000000})));
  ASSERT_TRUE(kf::WriteINI("C:\\f.ini", "Other", "x", Variant("y")));
  const std::string f = Quote(drive_.Host("f.ini").string());
  EXPECT_EQ(Crudini("--get " + f + " S K"), "v 1\n");
  EXPECT_EQ(Crudini("--get " + f + " S N"), "5000000000\n");
  EXPECT_EQ(Crudini("--get " + f), "S\nOther\n");
  kf::MakeCDAutoRunInf("C:\\autorun.inf", "setup.exe /q", "cd.ico");
  const std::string inf = Quote(drive_.Host("autorun.inf").string());
  EXPECT_EQ(Crudini("--get " + inf + " AutoRun open"), "setup.exe /q\n");
  EXPECT_EQ(Crudini("--get " + inf + " AutoRun icon"), "cd.ico\n");
}

TEST_F(Interop, TheReadersTakeWhatCrudiniWrote) {
  NeedTool("crudini");
  // crudini needs the host path, while the library calls below name the same file as C:\c.ini.
  const std::string f = Quote(drive_.Host("c.ini").string());
  Crudini("--set --ini-options=nospace " + f + " S K 12");
  Crudini("--set --ini-options=nospace " + f + " S Name 'a value'");
  Crudini("--set " + f + " Spaced k 'with blanks'");  // written as "k = with blanks", LF ends
  EXPECT_EQ(kf::ReadINIInteger("C:\\c.ini", "S", "K", 0), 12);
  // Section and key are asked for in another case than crudini wrote them.
  EXPECT_EQ(kf::ReadINIString("C:\\c.ini", "s", "name", ""), "a value");
  EXPECT_EQ(kf::ReadINIString("C:\\c.ini", "Spaced", "k", ""), "with blanks");
  EXPECT_TRUE(kf::IsSectionExists("C:\\c.ini", "Spaced"));
  // And crudini still reads the file once the writer added to it.
  ASSERT_TRUE(kf::WriteINI("C:\\c.ini", "S", "New", Variant(7)));
  EXPECT_EQ(Crudini("--get " + f + " S K"), "12\n");
  EXPECT_EQ(Crudini("--get " + f + " S New"), "7\n");
}

TEST_F(Interop, TheRegistryDatabasesAreWholeAndHoldTheDocumentedRows) {
  NeedTool("sqlite3");
  // The quote would end an SQL literal if names or data were pasted into a statement. It has no
  // backslash, so it stays a single key level.
  const std::string evil = "'); DROP TABLE vals; --";
  ASSERT_TRUE(kf::WriteReg(HKEY_CURRENT_USER, "App\\" + evil, evil, Variant(evil)));
  ASSERT_TRUE(kf::WriteReg(HKEY_CURRENT_USER, "App", "dword", Variant(7)));
  ASSERT_TRUE(kf::WriteReg(HKEY_CURRENT_USER, "App", "float", Variant(1.5)));
  kf::AddAutoRun("x", "C:\\x.exe", "");
  ReloadRegistrySettings();  // closes the connections; the files stay as they are
  // Points the library back at the same folder, which ReadRegString below relies on.
  SetRegistrySettings({dir_.string(), {}, {}});
  const fs::path user = dir_ / "user.db", machine = dir_ / "machine.db";
  EXPECT_EQ(Sql(user, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(Sql(machine, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(Sql(user, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(Sql(machine, "PRAGMA journal_mode"), "delete\n");
  // Type 4 is REG_DWORD, and 7 is stored as four bytes, lowest first. The cast matters because
  // SQLite never finds a BLOB equal to a TEXT literal.
  EXPECT_EQ(Sql(user, "SELECT type, hex(data) FROM vals WHERE CAST(name AS TEXT) = 'dword'"),
            "4|07000000\n");
  // 1.5 as a double is 0x3FF8000000000000; its eight bytes, lowest first, are stored as type 3,
  // REG_BINARY.
  EXPECT_EQ(Sql(user, "SELECT type, lower(hex(data)) FROM vals WHERE CAST(name AS TEXT) = 'float'"),
            "3|000000000000f83f\n");
  // The doubled quote is SQL's escape for one quote, so this looks for the exact key name.
  EXPECT_EQ(
      Sql(user, "SELECT count(*) FROM keys WHERE CAST(name AS TEXT) = '''); DROP TABLE vals; --'"),
      "1\n");
  EXPECT_EQ(kf::ReadRegString(HKEY_CURRENT_USER, "App\\" + evil, evil), evil);
  EXPECT_EQ(Sql(machine, "SELECT CAST(data AS TEXT) FROM vals WHERE CAST(name AS TEXT) = 'x'"),
            "C:\\x.exe\n");
}

}  // namespace
}  // namespace zuv::win
