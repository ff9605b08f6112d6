// Internal to the SQL server list (sqlservers.cpp): the datagram exchange over each host's
// sockets. Not part of the library's interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/system/sqlservers.h"

namespace zuv::win::host {

// Raises EOleSysError "SQL server list: Message".
[[noreturn]] void Fail(const std::string& Message);

// Sends the one byte Request to every host at once over UDP and waits, for at most TimeoutMs
// in all, until each has answered or refused; the first datagram of each host, in the order of
// Hosts (empty for one that stayed silent or refused). Raises (Fail) for a host that cannot be
// resolved or a socket that cannot be made.
std::vector<std::vector<uint8_t>> ExchangeDatagrams(const std::vector<TSqlServerHost>& Hosts,
                                                    uint8_t Request, int TimeoutMs);

}  // namespace zuv::win::host
