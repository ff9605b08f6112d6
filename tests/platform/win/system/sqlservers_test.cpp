/*
 * Checks how SQL Server instances are found over UDP: parsing of the reply, parsing of the host
 * list, the order of the setting's sources, and the query itself. Pure parsing tests come first
 * and touch no state. The Servers tests share process-wide settings and environment variables,
 * which the fixture clears around each test. Their queries go to responders on loopback addresses,
 * so the answers are known in advance. The last tests reach the same query through the automation
 * object and compare it with what tsql lists.
 */
#include "zuvedazaro/platform/win/system/sqlservers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <random>
#include <sstream>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "support/env.h"
#include "support/udpresponder.h"
#ifndef _WIN32
#include <unistd.h>

#include "support/hostprogram.h"
#endif

namespace zuv::win {
namespace {


using Names = std::vector<std::string>;
using zuv::test::SsrpReply;

// Bytes go to the parser as they are, so a test can damage the header; the text overload below has
// SsrpReply put a matching header in front.
Names Parse(const std::vector<uint8_t>& Bytes) { return ParseSsrpReply(Bytes); }
Names Parse(const std::string& Text) { return ParseSsrpReply(SsrpReply(Text)); }

// Two records, each closed by an empty field (";;"). The first is the default instance, the second
// a named one.
constexpr const char* kTwo =
    "ServerName;BOX;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1433;;"
    "ServerName;BOX;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;49172;;";

TEST(SsrpReply, RecordsGiveInstanceNames) {
  // MSSQLSERVER marks the default instance, which is listed by its server name alone; other
  // instances become SERVER\INSTANCE.
  EXPECT_EQ(Parse(kTwo), (Names{"BOX", "BOX\\SQLEXPRESS"}));
  EXPECT_EQ(Parse("servername;A;instancename;mssqlserver;;"), Names{"A"}) << "keys in any case";
  EXPECT_EQ(Parse("InstanceName;I;ServerName;S;;"), Names{"S\\I"}) << "keys in any order";
  EXPECT_EQ(Parse("ServerName;S;InstanceName;I"), Names{"S\\I"}) << "a complete reply without ;;";
  // Names are compared without regard to case and the first spelling is kept, so s\i is dropped
  // after S\I.
  EXPECT_EQ(Parse("ServerName;S;InstanceName;I;;ServerName;s;InstanceName;i;;"), Names{"S\\I"})
      << "each name once";
  EXPECT_EQ(Parse(""), Names{});
}

TEST(SsrpReply, BadRepliesGiveEmptyOrPartialLists) {
  // Byte 0 of a reply is 0x05, bytes 1 and 2 hold the length of the text, low byte first, and the
  // text follows.
  const std::vector<uint8_t> full = SsrpReply(kTwo);
  // Truncated: the complete first record survives, the cut second one does not.
  std::vector<uint8_t> cut(full.begin(), full.end() - 20);
  // The cut falls inside the second record's version. As the size field still promises the full
  // text, the unfinished record is dropped instead of being taken as a last record without ";;".
  EXPECT_EQ(Parse(cut), Names{"BOX"});
  // The size field claims more than arrived.
  std::vector<uint8_t> big = full;
  big[1] = 0xFF;
  big[2] = 0xFF;
  // Both records are closed by ";;", so a size of 0xFFFF that never arrives costs nothing.
  EXPECT_EQ(Parse(big), (Names{"BOX", "BOX\\SQLEXPRESS"}));
  // The size field claims less: the rest is ignored.
  std::vector<uint8_t> small = SsrpReply(kTwo);
  // The first record is 85 bytes long, so 60 bytes end inside its key "Version". The server and
  // instance pairs lie before that point, and the text is complete by its declared size, so BOX
  // still counts.
  small[1] = 60;
  small[2] = 0;
  EXPECT_EQ(Parse(small), Names{"BOX"}) << "the declared size ends the reply";
  // Short headers, a wrong first byte, a missing name, control characters and a 300-character name
  // give nothing. The explicit length 29 keeps the embedded NUL in the string, which a plain
  // literal would end at. A key without a value ("odd") spoils neither its own record nor the next
  // one.
  struct Case {
    std::vector<uint8_t> Bytes;
    Names Want;
  } cases[] = {
      {{}, {}},
      {{0x05}, {}},
      {{0x05, 0x10}, {}},
      {{0x04, 0x02, 0x00, ';', ';'}, {}},
      {SsrpReply("ServerName;;InstanceName;I;;"), {}},
      {SsrpReply("ServerName;S;;"), {}},
      {SsrpReply("ServerName;S;InstanceName;I\x01;;"), {}},
      {SsrpReply(std::string("ServerName;S\0X;InstanceName;I;;", 29)), {}},
      {SsrpReply("ServerName;S;InstanceName;I;odd;;ServerName;T;InstanceName;MSSQLSERVER;;"), {"S\\I", "T"}},
      {SsrpReply(";;;;;;;"), {}},
      {SsrpReply("ServerName;" + std::string(300, 'x') + ";InstanceName;I;;"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.Bytes), c.Want);
}

TEST(SqlServerHosts, EntriesParse) {
  using H = std::vector<TSqlServerHost>;
  // An empty setting is a valid, empty list; it differs from the refusal that the bad entries
  // below get.
  EXPECT_EQ(ParseSqlServerHosts(""), H{});
  EXPECT_EQ(ParseSqlServerHosts("db1"), (H{{"db1", 1434}}));
  // Semicolons and commas both separate entries, blanks around an entry are dropped, and the empty
  // entry after the last semicolon is skipped. An entry without a port gets 1434.
  EXPECT_EQ(ParseSqlServerHosts(" db1 ; 127.0.0.2:1500 ,[::1]:99;"),
            (H{{"db1", 1434}, {"127.0.0.2", 1500}, {"::1", 99}}));
  EXPECT_EQ(ParseSqlServerHosts("[::1]"), (H{{"::1", 1434}}));
  // Ports run from 1 to 65535. An IPv6 address needs brackets, since its colons could not be told
  // from the one before a port.
  for (const char* bad : {"db1:0", "db1:65536", "db1:x", ":1434", "::1", "[::1", "[]:5", "[::1]x",
                          "a b", "db1:", "a/b"}) {
    EXPECT_FALSE(ParseSqlServerHosts(bad)) << bad;
  }
}

// Starts and leaves each test without a setting from the environment or from a call, so that
// neither the caller's environment nor an earlier test decides a result.
class Servers : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UnsetEnv("ZUV_SQLSERVERS");
    test::UnsetEnv("ZUV_SQLSERVER_TIMEOUT");
    // nullopt withdraws the host list set by a call, and 0 withdraws the timeout, so the next
    // source in line is used again.
    SetSqlServers(std::nullopt);
    SetSqlServerTimeout(0);
  }
  void TearDown() override { SetUp(); }
};

// Adds the sources from the weakest to the strongest without removing the earlier ones: each new
// value must win over those still present.
TEST_F(Servers, TheSettingComesFromTheCallTheEnvironmentOrTheRegistry) {
  EXPECT_TRUE(ConfiguredSqlServers().empty()) << "none configured";
  // The tests' registry (on Windows the sandbox of support/registry_sandbox.h).
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZuVedazaro\\SQLServers", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "reg1,reg2:1500";
  // sizeof counts the closing NUL (14 characters and 1), as the size of REG_SZ data should.
  RegSetValueExA(key, "Servers", 0, REG_SZ, reinterpret_cast<const uint8_t*>(value), sizeof value);
  RegCloseKey(key);
  EXPECT_EQ(ConfiguredSqlServers(), (std::vector<TSqlServerHost>{{"reg1", 1434}, {"reg2", 1500}}));
  test::SetEnv("ZUV_SQLSERVERS", "env1");
  EXPECT_EQ(ConfiguredSqlServers(), (std::vector<TSqlServerHost>{{"env1", 1434}}));
  SetSqlServers("call1:7");
  EXPECT_EQ(ConfiguredSqlServers(), (std::vector<TSqlServerHost>{{"call1", 7}}));
  SetSqlServers("bad host");
  // A malformed setting raises an error; it does not fall back to env1, which is still in the
  // environment.
  EXPECT_THROW(ConfiguredSqlServers(), rtl::EOleSysError);
  // With neither a call nor the environment variable the timeout is 1000.
  EXPECT_EQ(SqlServerTimeout(), 1000);
  test::SetEnv("ZUV_SQLSERVER_TIMEOUT", "250");
  EXPECT_EQ(SqlServerTimeout(), 250);
  SetSqlServerTimeout(40);
  EXPECT_EQ(SqlServerTimeout(), 40);
}

TEST_F(Servers, AResponderOnTheLoopbackIsAsked) {
  // Port 0 lets the system choose a free port, which Port() then reports, so tests running side by
  // side do not collide.
  zuv::test::UdpResponder responder("127.0.0.1", 0, SsrpReply(kTwo));
  ASSERT_TRUE(responder.Ok());
  const Names names = QuerySqlServers({{"127.0.0.1", responder.Port()}}, 2000);
  EXPECT_EQ(names, (Names{"BOX", "BOX\\SQLEXPRESS"}));
  EXPECT_EQ(responder.LastRequestByte(), 0x03) << "CLNT_UCAST_EX";
  EXPECT_EQ(responder.Requests(), 1);
}

TEST_F(Servers, HostsAnswerInTheirConfiguredOrderAndSilenceAddsNothing) {
  zuv::test::UdpResponder first("127.0.0.1", 0,
                                SsrpReply("ServerName;ONE;InstanceName;MSSQLSERVER;;"));
  // An empty reply makes this responder take the request and stay silent.
  zuv::test::UdpResponder silent("127.0.0.1", 0, {});
  zuv::test::UdpResponder second("127.0.0.1", 0,
                                 SsrpReply("ServerName;TWO;InstanceName;X;;ServerName;one;"
                                           "InstanceName;MSSQLSERVER;;"));
  ASSERT_TRUE(first.Ok() && silent.Ok() && second.Ok());
  const auto start = std::chrono::steady_clock::now();
  // The hosts are passed in another order than the responders were started in, so the result can
  // only follow the list.
  const Names names = QuerySqlServers(
      {{"127.0.0.1", second.Port()}, {"127.0.0.1", silent.Port()}, {"127.0.0.1", first.Port()}}, 300);
  const auto spent = std::chrono::steady_clock::now() - start;
  // TWO's reply comes first and brings "one"; the last host's ONE is the same name in another case
  // and is dropped. Names are thus unique across hosts, not just within a reply.
  EXPECT_EQ(names, (Names{"TWO\\X", "one"}));
  EXPECT_EQ(silent.Requests(), 1);
  EXPECT_LT(spent, std::chrono::seconds(10)) << "a silent server never hangs the query";
  EXPECT_TRUE(QuerySqlServers({}, 300).empty());
}

TEST_F(Servers, AGarbageReplyGivesNothing) {
  // The header is valid but promises 0xFFFF bytes, and the two that follow hold no record.
  zuv::test::UdpResponder responder("127.0.0.1", 0, {0x05, 0xFF, 0xFF, 'x', ';'});
  ASSERT_TRUE(responder.Ok());
  EXPECT_TRUE(QuerySqlServers({{"127.0.0.1", responder.Port()}}, 2000).empty());
}

TEST_F(Servers, TheProviderListsThroughAutomation) {
  zuv::test::UdpResponder responder("127.0.0.1", 0, SsrpReply(kTwo));
  ASSERT_TRUE(responder.Ok());
  // The automation object takes no host list, so the responder's address reaches it through the
  // process-wide setting.
  SetSqlServers("127.0.0.1:" + std::to_string(responder.Port()));
  const OleVariant list = CreateOleObject("SQLDMO.Application").Call("ListAvailableSQLServers");
  ASSERT_EQ(list.Get("Count").Value().AsInteger(), 2);
  // Items count from 1, so with two names 0 and 3 are both errors. Member names are found in any
  // case, as "item" below shows.
  EXPECT_EQ(list.Call("Item", {rtl::Variant(1)}).Value().AsString(), "BOX");
  EXPECT_EQ(list.Call("item", {rtl::Variant(2)}).Value().AsString(), "BOX\\SQLEXPRESS");
  EXPECT_THROW(list.Call("Item", {rtl::Variant(3)}), rtl::EOleSysError);
  EXPECT_THROW(list.Call("Item", {rtl::Variant(0)}), rtl::EOleSysError);
  EXPECT_THROW(list.Call("Item"), rtl::EOleSysError);
}

#ifndef _WIN32
// Linux only: freetds-bin is a Debian package. tsql (freetds-bin) asks UDP 1434 of a host: a responder there must be listed by it and by
// the provider alike. tsql prints the list on its standard error.
TEST_F(Servers, TsqlListsTheSameInstances) {
  // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
  // unnoticed.
  if (!zuv::test::HostHas("tsql")) GTEST_FAIL() << "freetds-bin is missing";
  // The process id and the clock seed the choice, so parallel runs are unlikely to try the same
  // addresses.
  std::mt19937 rng(static_cast<unsigned>(::getpid()) ^
                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string address;
  std::unique_ptr<zuv::test::UdpResponder> responder;
  for (int attempt = 0; attempt < 20 && !responder; ++attempt) {
    address = "127." + std::to_string(1 + rng() % 250) + "." + std::to_string(rng() % 256) + "." +
              std::to_string(1 + rng() % 250);
    auto r = std::make_unique<zuv::test::UdpResponder>(address, 1434, SsrpReply(kTwo));
    if (r->Ok()) responder = std::move(r);
  }
  if (!responder) GTEST_FAIL() << "no loopback address with a free port 1434";
  const auto run = zuv::test::RunHostCommand("timeout 20 tsql -LH " + address + " 2>&1");
  Names fromTsql;
  std::istringstream lines(run.out);
  std::string line, server;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    // The server name is kept until its InstanceName line arrives; the two are then joined by the
    // same rule as in the parser, BOX and SQLEXPRESS giving BOX\SQLEXPRESS.
    if (key == "ServerName") server = value;
    if (key == "InstanceName") {
      fromTsql.push_back(value == "MSSQLSERVER" ? server : server + "\\" + value);
    }
  }
  // Without this check two empty lists would compare equal and the test would prove nothing.
  ASSERT_FALSE(fromTsql.empty()) << "code " << run.code << ": " << run.out;
  EXPECT_EQ(QuerySqlServers({{address, 1434}}, 2000), fromTsql);
}
#endif

}  // namespace
}  // namespace zuv::win
