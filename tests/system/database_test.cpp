/*
 * Checks the helpers that build ADO connection strings, wrap a query as a subselect, list SQL
 * servers and find the local server's data folder. Connection strings are compared with literal
 * text and also parsed back by ReadConnStr, so quoting is judged by what a reader recovers. The
 * server list tests replace the process-wide OLE provider or server setting, which their fixture
 * puts back after each test. The data path tests prepare the registry through Seed before they ask
 * for the path.
 */
#include "zuvedazaro/system/database.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>

#include "support/env.h"
#include "support/registry_sandbox.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/system/ole.h"
#include "zuvedazaro/platform/win/system/sqlservers.h"

#ifndef _WIN32
#include "support/udpresponder.h"
#endif

namespace zuv::kelfunction {
namespace {

// A reference reader of the OLE DB connection-string grammar: "key=value" pairs separated by
// ";", blanks around keys and bare values dropped, values in "..." (inner "") or '...'
// (inner '') taken exactly. nullopt for text that does not follow it.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadConnStr(const std::string& S) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < S.size() && S[i] == ' ') ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= S.size()) break;
    // The search starts at the key, so the first "=" ends it; later ones belong to the value,
    // which is read from past this point.
    const size_t eq = S.find('=', i);
    if (eq == std::string::npos) return std::nullopt;
    std::string key = S.substr(i, eq - i);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A ";" inside the key means that a pair had no "=": "a;b=c" would give the key "a;b" and is
    // refused.
    if (key.empty() || key.find(';') != std::string::npos) return std::nullopt;
    i = eq + 1;
    skipBlanks();
    std::string value;
    if (i < S.size() && (S[i] == '"' || S[i] == '\'')) {
      const char q = S[i++];
      while (true) {
        if (i >= S.size()) return std::nullopt;
        if (S[i] == q) {
          // A doubled quote stands for one: in "a""b" the second and third quotes add a single "
          // to the value, and the last one, with no partner, ends it.
          if (i + 1 < S.size() && S[i + 1] == q) {
            value += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += S[i++];
      }
      skipBlanks();
      // After a closing quote only blanks, ";" or the end may follow, so "x"y is refused.
      if (i < S.size() && S[i] != ';') return std::nullopt;
    } else {
      const size_t semi = S.find(';', i);
      value = S.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      i = semi == std::string::npos ? S.size() : semi;
    }
    out.emplace_back(key, value);
    // A trailing ";" is accepted: the next round finds only the end of the text and leaves the
    // loop.
    if (i < S.size()) ++i;  // the ";"
  }
  return out;
}

TEST(ConnStr, KindsAndTheirPrefixes) {
  EXPECT_EQ(GetAdoConnStr("srv", "db", "sa", "pw", 0),
            "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=False;User ID=sa;"
            "Initial Catalog=db;Data Source=srv");
  EXPECT_EQ(GetAdoConnStr("srv", "db", "sa", "", 0),
            "Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=sa;"
            "Initial Catalog=db;Data Source=srv");
  EXPECT_EQ(GetAdoConnStr("orcl", "", "scott", "tiger", 1),
            "Provider=OraOLEDB.Oracle.1;Password=tiger;Persist Security Info=False;User ID=scott;"
            "Initial Catalog=;Data Source=orcl");
  // Kinds other than 0 and 1 get no Provider part, so the password pair comes first.
  for (int32_t kind : {2, -1, 1000}) {
    EXPECT_EQ(GetAdoConnStr("s", "d", "u", "secret", kind),
              "Password=secret;Persist Security Info=False;User ID=u;Initial Catalog=d;Data Source=s")
        << "the text starts with a keyword, never the password";
  }
}

TEST(ConnStr, EveryValueReadsBackExactly) {
  const std::vector<std::string> values = {
      "plain", "", "a;b", "say \"hi\"", "'", "'quoted'", "x'y", "a=b", " lead", "trail ", "\t",
      "new\nline", "';Data Source=evil;x='", "\"", ";", "=", "Persist Security Info=True", "o'k;"};
  for (const std::string& v : values) {
    for (int32_t kind : {0, 1, 2}) {
      // The variations move v's first character: for v = "'" the password starts with the quote
      // while the user "u'" has it inside, so both positions are tried. They also make a swap of
      // user and database show.
      const std::string text = GetAdoConnStr(v, v + "1", "u" + v, v, kind);
      const auto read = ReadConnStr(text);
      ASSERT_TRUE(read) << text;
      std::map<std::string, std::string> props(read->begin(), read->end());
      const size_t expected = kind == 2 ? 5 : 6;
      // The pairs are counted in the vector because the map would merge equal keys and hide a
      // second Data Source smuggled in through a value.
      ASSERT_EQ(read->size(), expected) << text;
      EXPECT_EQ(props["Password"], v) << text;
      EXPECT_EQ(props["Persist Security Info"], "False") << text;
      EXPECT_EQ(props["User ID"], "u" + v) << text;
      EXPECT_EQ(props["Initial Catalog"], v + "1") << text;
      EXPECT_EQ(props["Data Source"], v) << text;
    }
  }
}

TEST(ConnStr, QuotingIsUsedOnlyWhereNeeded) {
  // An apostrophe inside a bare value is harmless; at the start it would open a quoted value, so
  // the next case needs double quotes around it. A double quote inside is doubled.
  EXPECT_EQ(GetAdoConnStr("s", "d", "u", "it's", 2).substr(0, 14), "Password=it's;");
  EXPECT_EQ(GetAdoConnStr("s", "d", "u", "'x", 2).substr(0, 14), "Password=\"'x\";");
  EXPECT_EQ(GetAdoConnStr("s", "d", "u", "a\"b", 2).substr(0, 16), "Password=\"a\"\"b\";");
}

TEST(SqlShell, WrapsTheQueryWithAValidAlias) {
  EXPECT_EQ(AddSqlShell("select a from t", " x", true), "select * from (select a from t) x where 1=1");
  EXPECT_EQ(AddSqlShell("select a from t", "", false), "select * from (select a from t)");
  EXPECT_EQ(AddSqlShell("select '%s%d' from t", " T_1", false),
            "select * from (select '%s%d' from t) T_1") << "a % in the query stays literal";
  EXPECT_EQ(AddSqlShell("q", " [my alias]", false), "select * from (q) [my alias]");
  EXPECT_EQ(AddSqlShell("q", " \"A b\"", true), "select * from (q) \"A b\" where 1=1");
  // An alias that is not empty must be one space followed by a plain name, a [bracketed] name or a
  // "quoted" one. Anything else gives empty text instead of a query with the alias left out.
  for (const char* bad : {" x; drop table t --", "x", "  x", " 1x", " ", " x y", " [a]b]", " []",
                          " \"\"", " \"a\"b\"", " x\n", " [a\x01]", " _ok-no"}) {
    EXPECT_EQ(AddSqlShell("select 1", bad, true), "") << bad;
  }
}

// A name list provider with a fixed answer, standing in for the real one.
class FixedServers : public win::IDispatchObject {
 public:
  // FailAt counts from 1 like the item index, so the default 0 matches no item and nothing fails.
  explicit FixedServers(std::vector<std::string> Names, int FailAt = 0)
      : names_(std::move(Names)), fail_at_(FailAt) {}
  win::OleVariant Invoke(std::string_view Name, win::TInvokeKind,
                         const std::vector<rtl::Variant>& Args) override {
    // One class plays both the application and its name list: the listing call answers with a copy
    // of this object, which then serves Count and the item reads.
    if (Name == "ListAvailableSQLServers") return win::OleVariant(std::make_shared<FixedServers>(*this));
    if (Name == "Count") return rtl::Variant(static_cast<int32_t>(names_.size()));
    // Any other member name is taken as an item read with a 1-based index, so item 1 is names_[0].
    const int32_t i = Args.at(0).AsInteger();
    if (i == fail_at_) throw rtl::EOleSysError("network failure");
    return rtl::Variant(names_.at(static_cast<size_t>(i - 1)));
  }

 private:
  std::vector<std::string> names_;
  int fail_at_;
};

class ServerList : public ::testing::Test {
 protected:
  // Both settings outlive a test, so they are restored here even when an assertion ended the test
  // early.
  void TearDown() override {
    win::RegisterOleProvider("SQLDMO.Application", win::SqlServerListFactory());
    win::SetSqlServers(std::nullopt);
  }
};

TEST_F(ServerList, NoServerVisibleLeavesTheListEmpty) {
  zuv::test::UnsetEnv("ZUV_SQLSERVERS");
  rtl::TStringList list;
  list.Add("old");
  GetSQLServerList(&list);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ServerList, AddsEveryItemInOrder) {
  // Registered in lower case: these names are found only if the provider lookup ignores case.
  win::RegisterOleProvider("sqldmo.application", [] {
    return std::make_shared<FixedServers>(std::vector<std::string>{"A", "B\\X", "C"});
  });
  rtl::TStringList list;
  // The old entry must be gone afterwards: the list is replaced, not extended.
  list.Add("old");
  GetSQLServerList(&list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(0), "A");
  EXPECT_EQ(list.Strings(1), "B\\X");
  EXPECT_EQ(list.Strings(2), "C");
}

TEST_F(ServerList, ErrorsReachTheCallerWithTheNamesBefore) {
  win::RegisterOleProvider("SQLDMO.Application", [] {
    // Item 3 fails after A and B were added, so the caller gets the exception and a list of two
    // names.
    return std::make_shared<FixedServers>(std::vector<std::string>{"A", "B", "C"}, 3);
  });
  rtl::TStringList list;
  EXPECT_THROW(GetSQLServerList(&list), rtl::EOleSysError);
  EXPECT_EQ(list.Count(), 2);
  win::RegisterOleProvider("SQLDMO.Application", nullptr);
  EXPECT_THROW(GetSQLServerList(&list), rtl::EOleSysError) << "not installed";
  EXPECT_EQ(list.Count(), 0) << "cleared first";
}

#ifndef _WIN32
// Linux (host) for now: support/udpresponder.h is a POSIX socket server (a Winsock one lives in
// the tests of the platform's server list).
TEST_F(ServerList, AskTheConfiguredServers) {
  // Port 0 lets the system choose a free port, which is then put into the setting. The responder
  // must live until the list has been read.
  zuv::test::UdpResponder responder(
      "127.0.0.1", 0, zuv::test::SsrpReply("ServerName;H;InstanceName;MSSQLSERVER;;"
                                           "ServerName;H;InstanceName;SALES;;"));
  ASSERT_TRUE(responder.Ok());
  win::SetSqlServers("127.0.0.1:" + std::to_string(responder.Port()));
  rtl::TStringList list;
  GetSQLServerList(&list);
  ASSERT_EQ(list.Count(), 2);
  // The default instance MSSQLSERVER is listed by its host name alone, any other instance as
  // host\instance.
  EXPECT_EQ(list.Strings(0), "H");
  EXPECT_EQ(list.Strings(1), "H\\SALES");
}
#endif  // _WIN32

TEST_F(ServerList, AThreadWithoutTheComponentLibraryIsRefused) {
  // COM is initialized per thread, so a new thread starts without it. The same thread must also
  // balance CoInitialize with CoUninitialize.
  std::thread([] {
    rtl::TStringList list;
    EXPECT_THROW(GetSQLServerList(&list), rtl::EOleSysError);
    win::CoInitialize(nullptr);
    EXPECT_NO_THROW(GetSQLServerList(&list));
    win::CoUninitialize();
  }).join();
}

class DataPath : public ::testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override { zuv::test::ResetRegistrySandbox(); }  // an empty registry
#else
  void TearDown() override {
    win::SetRegistrySettings({});
    win::ReloadRegistrySettings();
  }
#endif
  // Creates the Setup key if it is absent, then writes Value as SQLDataRoot; a null Value removes
  // it and leaves the key in place, which differs from a server that is not installed.
  static void Seed(const char* Value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\MSSQLServer\\Setup",
                                   0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    if (Value == nullptr) {
      win::RegDeleteValueA(key, "SQLDataRoot");
    } else {
      // The size of a REG_SZ value includes the terminating NUL, hence the + 1.
      win::RegSetValueExA(key, "SQLDataRoot", 0, win::REG_SZ,
                          reinterpret_cast<const uint8_t*>(Value),
                          static_cast<win::DWORD>(std::string(Value).size() + 1));
    }
    win::RegCloseKey(key);
  }
};

TEST_F(DataPath, TheDataRootWithData) {
  // This check has to come first: Seed creates the key, and nothing in this test removes it again.
  EXPECT_EQ(GetLocalSQLDataPath(), "") << "not installed";
  Seed(nullptr);
  EXPECT_EQ(GetLocalSQLDataPath(), "") << "no value: not the bare \\Data\\";
  Seed("");
  EXPECT_EQ(GetLocalSQLDataPath(), "");
  Seed("C:\\Program Files\\Microsoft SQL Server\\MSSQL");
  EXPECT_EQ(GetLocalSQLDataPath(), "C:\\Program Files\\Microsoft SQL Server\\MSSQL\\Data\\");
}

#ifndef _WIN32
// Linux (host): the Linux store's machine hive made read-only by its setting.
TEST_F(DataPath, WithoutAdministrativeRightsItIsEmpty) {
  // Seeding comes before Admin is turned off, while the machine key can still be written. The path
  // is then empty although the value exists.
  Seed("D:\\SQL");
  win::RegistrySettings settings;
  settings.Dir = std::getenv("ZUV_REGISTRY_DIR");
  settings.Admin = false;
  win::SetRegistrySettings(settings);
  EXPECT_EQ(GetLocalSQLDataPath(), "") << "the key is opened with full access";
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::kelfunction
