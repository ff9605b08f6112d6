// The SQL server list provider: the automation object "SQLDMO.Application", whose method
// ListAvailableSQLServers asks the configured servers with the SQL Server Resolution Protocol
// and answers a name list with Count and Item(1..Count).
//
// The servers asked are those of ZUV_SQLSERVERS, or else the string value "Servers" of
// HKEY_LOCAL_MACHINE\Software\ZuVedazaro\SQLServers: entries "host", "host:port" or
// "[v6 address]:port" separated by ";" or ",", port 1434 by default. Nothing is broadcast:
// with none configured the list is empty. Each host gets one CLNT_UCAST_EX request (the byte
// 0x03) and every host is waited for at the same time, for at most the time-out (1000 ms by
// default); a host that stays silent adds nothing. A host that cannot be resolved, a
// malformed entry or a socket that cannot be made raises EOleSysError.
//
// A reply (SVR_RESP) is outside input: the byte 0x05, a 2-byte little-endian size, then
// records "ServerName;H;InstanceName;I;IsClustered;No;Version;V;tcp;1433;;". It is read
// within its bounds; a truncated reply gives the complete records before the cut, a record
// without both names or with control bytes in them is skipped. An instance is named "H" for
// the default instance MSSQLSERVER and "H\I" otherwise; names come in the order of the
// configured hosts and of each reply, each once (compared without regard to ASCII case).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/system/ole.h"

namespace zuv::win {

struct TSqlServerHost {
  std::string Host;
  uint16_t Port = 1434;
  friend bool operator==(const TSqlServerHost&, const TSqlServerHost&) = default;
};

// The instance names of one reply (see above); empty for anything that is no SVR_RESP.
std::vector<std::string> ParseSsrpReply(std::span<const uint8_t> Reply);
// The entries of a server setting; nullopt for a malformed one (an empty host, a port that is
// not 1..65535, an unclosed bracket).
std::optional<std::vector<TSqlServerHost>> ParseSqlServerHosts(std::string_view Text);

// The servers asked: SetSqlServers' text when set, else ZUV_SQLSERVERS, else the registry.
// Raises EOleSysError for a malformed setting.
std::vector<TSqlServerHost> ConfiguredSqlServers();
// Sets the server setting for the process (nullopt: back to the environment and registry).
void SetSqlServers(std::optional<std::string> Text);
// The time-out of one query in milliseconds (1..60000; ZUV_SQLSERVER_TIMEOUT, default 1000);
// 0 goes back to the environment.
void SetSqlServerTimeout(int Milliseconds);
int SqlServerTimeout();

// Asks Hosts and gathers the instance names (see above).
std::vector<std::string> QuerySqlServers(const std::vector<TSqlServerHost>& Hosts, int TimeoutMs);

// The factory of "SQLDMO.Application", which the automation providers hold from the start.
OleFactory SqlServerListFactory();

}  // namespace zuv::win
