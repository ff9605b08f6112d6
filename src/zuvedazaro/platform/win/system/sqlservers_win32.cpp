#include <chrono>
#include <string>

#include "zuvedazaro/platform/win/system/sqlservers.h"
#include "zuvedazaro/platform/win/system/sqlservers_internal.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

// Winsock, which the shield lacks.
#include <winsock2.h>
#include <ws2tcpip.h>

namespace zuv::win::host {

namespace {

// Winsock is started once for the process and left running to its end.
bool StartWinsock() {
  static const bool started = [] {
    ::WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string SocketErrorText(int Code) {
  wchar_t* text = nullptr;
  const ::DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<::DWORD>(Code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  for (::DWORD i = 0; i < n; ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') break;
    out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  if (text != nullptr) ::LocalFree(text);
  return out.empty() ? "socket error " + std::to_string(Code) : out;
}

class Socket {
 public:
  explicit Socket(::SOCKET S) : s_(S) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
  }
  Socket(Socket&& O) noexcept : s_(O.s_) { O.s_ = INVALID_SOCKET; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket& operator=(Socket&&) = delete;
  ::SOCKET Get() const noexcept { return s_; }

 private:
  ::SOCKET s_;
};

// A connected, non-blocking UDP socket to the host; raises for a host that cannot be resolved
// or a socket that cannot be made.
Socket Connect(const TSqlServerHost& Host) {
  if (!StartWinsock()) Fail("cannot start Winsock");
  ::addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  ::addrinfo* found = nullptr;
  const std::string port = std::to_string(Host.Port);
  if (::getaddrinfo(Host.Host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    Fail("cannot resolve " + Host.Host);
  }
  Socket s(::WSASocketW(found->ai_family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                        WSA_FLAG_NO_HANDLE_INHERIT));
  u_long nonblocking = 1;
  if (s.Get() == INVALID_SOCKET || ::ioctlsocket(s.Get(), FIONBIO, &nonblocking) != 0 ||
      ::connect(s.Get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
    const int err = ::WSAGetLastError();
    ::freeaddrinfo(found);
    Fail("cannot reach " + Host.Host + ": " + SocketErrorText(err));
  }
  ::freeaddrinfo(found);
  return s;
}

}  // namespace

std::vector<std::vector<uint8_t>> ExchangeDatagrams(const std::vector<TSqlServerHost>& Hosts,
                                                    uint8_t Request, int TimeoutMs) {
  std::vector<Socket> sockets;
  sockets.reserve(Hosts.size());
  for (const TSqlServerHost& host : Hosts) sockets.push_back(Connect(host));
  std::vector<std::vector<uint8_t>> answers(Hosts.size());
  std::vector<bool> waiting(Hosts.size(), true);
  const char request = static_cast<char>(Request);
  for (size_t i = 0; i < sockets.size(); ++i) {
    if (::send(sockets[i].Get(), &request, 1, 0) != 1) waiting[i] = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  std::vector<char> buffer(65536 + 16);
  while (true) {
    std::vector<::WSAPOLLFD> polls;
    std::vector<size_t> which;
    for (size_t i = 0; i < sockets.size(); ++i) {
      if (!waiting[i]) continue;
      polls.push_back(::WSAPOLLFD{sockets[i].Get(), POLLRDNORM, 0});
      which.push_back(i);
    }
    if (polls.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int n =
        ::WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), static_cast<int>(left.count()));
    if (n <= 0) break;
    for (size_t p = 0; p < polls.size(); ++p) {
      if (polls[p].revents == 0) continue;
      const size_t i = which[p];
      const int got = ::recv(sockets[i].Get(), buffer.data(), static_cast<int>(buffer.size()), 0);
      if (got < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
      // An answer, or a refusal (the port-unreachable reply shows as WSAECONNRESET): done.
      waiting[i] = false;
      if (got > 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
        answers[i].assign(bytes, bytes + got);
      }
    }
  }
  return answers;
}

}  // namespace zuv::win::host
