/*
 * Turns the configured SQL server hosts into a list of instance names, offered as an automation
 * object. ListAvailableSQLServers reads the hosts and the time-out, sends the request through
 * host::ExchangeDatagrams, parses each reply and wraps the merged names in an object that answers
 * Count and Item. Hosts come from the process setting, then ZUV_SQLSERVERS, then the registry; the
 * time-out comes from the process setting, then ZUV_SQLSERVER_TIMEOUT, then 1000 ms. The process
 * settings share one lock, which is not held during the exchange.
 */
#include "zuvedazaro/platform/win/system/sqlservers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/system/ole.h"
#include "zuvedazaro/platform/win/system/sqlservers_internal.h"

namespace zuv::win {

namespace {

constexpr uint8_t kClntUcastEx = 0x03;
constexpr uint8_t kSvrResp = 0x05;

struct Settings {
  std::mutex Lock;
  // No value means not set, which lets the environment and the registry be asked; an empty string
  // counts as set and means no hosts.
  std::optional<std::string> Servers;
  int TimeoutMs = 0;  // 0: from the environment
};

Settings& TheSettings() {
  static Settings* settings = new Settings();
  return *settings;
}

bool PlainName(std::string_view Name) {
  if (Name.empty() || Name.size() > 255) return false;
  for (const char c : Name) {
    // Unsigned, so that bytes from 0x80 up pass as text; as a signed char they would be negative
    // and fail the control-character test.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// One record "key;value;key;value..." (without its closing ";;"): the instance name, or
// nothing for a record without both names.
std::optional<std::string> RecordName(std::string_view Record) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  while (start <= Record.size()) {
    const size_t semi = Record.find(';', start);
    const size_t end = semi == std::string_view::npos ? Record.size() : semi;
    tokens.push_back(Record.substr(start, end - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  std::optional<std::string_view> server, instance;
  // Tokens are taken as key and value pairs, and a last key without a value is ignored. The first
  // value of a repeated key wins.
  for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
    if (!server && rtl::SameText(tokens[i], "ServerName")) server = tokens[i + 1];
    if (!instance && rtl::SameText(tokens[i], "InstanceName")) instance = tokens[i + 1];
  }
  if (!server || !instance || !PlainName(*server) || !PlainName(*instance)) return std::nullopt;
  // The default instance goes by its server's name alone: DB1 with MSSQLSERVER gives "DB1", DB1
  // with SALES gives "DB1\SALES".
  if (rtl::SameText(*instance, "MSSQLSERVER")) return std::string(*server);
  return std::string(*server) + "\\" + std::string(*instance);
}

// Keeps the order of arrival and the first spelling; a name that rtl::SameText finds equal to an
// earlier one is dropped.
void AddOnce(std::vector<std::string>& Names, std::string Name) {
  for (const std::string& n : Names) {
    if (rtl::SameText(n, Name)) return;
  }
  Names.push_back(std::move(Name));
}

std::optional<uint16_t> Port(std::string_view Text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  // The whole text must be a number from 1 to 65535, so an empty text, "0", "14x" and "70000" all
  // give nothing.
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size() || value == 0 ||
      value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<std::string> RegistryServers() {
  HKEY key = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZuVedazaro\\SQLServers", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string value;
  const LSTATUS rc = RegQueryStringValue(key, "Servers", value);
  // Closed before the result is looked at, so the key is released when the value is missing too.
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return value;
}

// Holds the names of one query and never asks again; a fresh list takes another
// ListAvailableSQLServers call. The invoke kind is ignored, so members answer both as methods and
// as properties.
class NameList : public IDispatchObject {
 public:
  explicit NameList(std::vector<std::string> Names) : names_(std::move(Names)) {}
  OleVariant Invoke(std::string_view Name, TInvokeKind, const std::vector<rtl::Variant>& Args) override {
    if (rtl::SameText(Name, "Count")) {
      if (!Args.empty()) OleError(DISP_E_BADPARAMCOUNT);
      return rtl::Variant(static_cast<int32_t>(names_.size()));
    }
    if (rtl::SameText(Name, "Item")) {
      if (Args.size() != 1) OleError(DISP_E_BADPARAMCOUNT);
      const int64_t i = Args[0].AsInt64();
      // Items count from 1: with three names, 1 to 3 are valid and 0 or 4 raises. The check comes
      // before the subtraction, which would wrap to a huge index for 0.
      if (i < 1 || i > static_cast<int64_t>(names_.size())) OleError(DISP_E_BADINDEX);
      return rtl::Variant(names_[static_cast<size_t>(i - 1)]);
    }
    OleError(DISP_E_UNKNOWNNAME);
  }

 private:
  std::vector<std::string> names_;
};

class Application : public IDispatchObject {
 public:
  OleVariant Invoke(std::string_view Name, TInvokeKind, const std::vector<rtl::Variant>& Args) override {
    if (!rtl::SameText(Name, "ListAvailableSQLServers")) OleError(DISP_E_UNKNOWNNAME);
    if (!Args.empty()) OleError(DISP_E_BADPARAMCOUNT);
    return OleVariant(std::make_shared<NameList>(
        QuerySqlServers(ConfiguredSqlServers(), SqlServerTimeout())));
  }
};

}  // namespace

namespace host {

void Fail(const std::string& Message) { throw rtl::EOleSysError("SQL server list: " + Message); }

}  // namespace host

std::vector<std::string> ParseSsrpReply(std::span<const uint8_t> Reply) {
  std::vector<std::string> names;
  if (Reply.size() < 3 || Reply[0] != kSvrResp) return names;
  // The length is little-endian: bytes 2C 01 give 0x2C + 256 = 300. Text beyond the declared
  // length is ignored, and a shorter datagram is read as far as it goes.
  const size_t declared = Reply[1] | (size_t{Reply[2]} << 8);
  const size_t available = Reply.size() - 3;
  const bool complete = declared <= available;
  const std::string_view text(reinterpret_cast<const char*>(Reply.data()) + 3,
                              complete ? declared : available);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(";;", start);
    if (end == std::string_view::npos) {
      // A last record without its closing ";;" counts only when nothing was cut off.
      if (complete) {
        if (auto name = RecordName(text.substr(start))) AddOnce(names, std::move(*name));
      }
      break;
    }
    if (auto name = RecordName(text.substr(start, end - start))) AddOnce(names, std::move(*name));
    start = end + 2;
  }
  return names;
}

std::optional<std::vector<TSqlServerHost>> ParseSqlServerHosts(std::string_view Text) {
  std::vector<TSqlServerHost> hosts;
  size_t start = 0;
  // The bound includes the end itself, so a trailing separator leads to one more, empty entry,
  // which ends the loop. Empty entries between separators are skipped, and an empty text gives an
  // empty list rather than a failure.
  while (start <= Text.size()) {
    size_t end = Text.find_first_of(";,", start);
    if (end == std::string_view::npos) end = Text.size();
    const std::string entry = rtl::Trim(Text.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) {
      if (end >= Text.size()) break;
      continue;
    }
    TSqlServerHost host;
    std::string_view rest;
    // Brackets keep the colons of a v6 address apart from the port's: "[::1]:1500" gives host
    // "::1" and port 1500. Only a colon or nothing may follow the bracket.
    if (entry[0] == '[') {
      const size_t close = entry.find(']');
      if (close == std::string::npos || close == 1) return std::nullopt;
      host.Host = entry.substr(1, close - 1);
      rest = std::string_view(entry).substr(close + 1);
      if (!rest.empty() && rest[0] != ':') return std::nullopt;
    } else {
      const size_t colon = entry.find(':');
      if (colon != std::string::npos && entry.find(':', colon + 1) != std::string::npos) {
        return std::nullopt;  // a bare v6 address needs brackets
      }
      host.Host = entry.substr(0, colon);
      if (colon != std::string::npos) rest = std::string_view(entry).substr(colon);
    }
    if (host.Host.empty()) return std::nullopt;
    for (const char c : host.Host) {
      if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == '\\') return std::nullopt;
    }
    if (!rest.empty()) {
      // The text after the colon must be a port, so "db1:" is malformed as a whole; without a
      // colon the record's default port stays.
      const auto port = Port(rest.substr(1));
      if (!port) return std::nullopt;
      host.Port = *port;
    }
    hosts.push_back(std::move(host));
    if (end >= Text.size()) break;
  }
  return hosts;
}

std::vector<TSqlServerHost> ConfiguredSqlServers() {
  std::optional<std::string> text;
  {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Copied under the lock so that the environment, the registry and the parser are used without
    // it.
    text = s.Servers;
  }
  if (!text) {
    if (const char* env = std::getenv("ZUV_SQLSERVERS")) text = env;
  }
  if (!text) text = RegistryServers();
  if (!text) return {};
  auto hosts = ParseSqlServerHosts(*text);
  // Fail throws, so the list below is read only when parsing succeeded. One bad entry rejects the
  // whole setting instead of being skipped.
  if (!hosts) host::Fail("malformed server setting \"" + *text + "\"");
  return *hosts;
}

void SetSqlServers(std::optional<std::string> Text) {
  Settings& s = TheSettings();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Servers = std::move(Text);
}

void SetSqlServerTimeout(int Milliseconds) {
  Settings& s = TheSettings();
  std::lock_guard<std::mutex> guard(s.Lock);
  // Zero or less returns the choice to the environment, and larger values are capped: 90000
  // becomes 60000.
  s.TimeoutMs = Milliseconds < 0 ? 0 : std::min(Milliseconds, 60000);
}

int SqlServerTimeout() {
  {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.TimeoutMs > 0) return s.TimeoutMs;
  }
  if (const char* env = std::getenv("ZUV_SQLSERVER_TIMEOUT")) {
    int value = 0;
    const std::string_view text(env);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An environment value outside 1 to 60000 is not capped but ignored, so "90000" gives the 1000
    // ms default.
    if (ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 60000) {
      return value;
    }
  }
  return 1000;
}

std::vector<std::string> QuerySqlServers(const std::vector<TSqlServerHost>& Hosts, int TimeoutMs) {
  const std::vector<std::vector<uint8_t>> replies =
      host::ExchangeDatagrams(Hosts, kClntUcastEx, TimeoutMs);
  std::vector<std::string> names;
  for (const std::vector<uint8_t>& reply : replies) {
    // Parsing removes repeats within one reply; this second pass removes them across replies, as
    // when two configured hosts report the same instance.
    for (std::string& name : ParseSsrpReply(reply)) AddOnce(names, std::move(name));
  }
  return names;
}

OleFactory SqlServerListFactory() {
  return [] { return std::make_shared<Application>(); };
}

}  // namespace zuv::win
