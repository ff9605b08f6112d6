// A small UDP server on a loopback address for the tests of the SQL server list: it answers
// every datagram it receives with a fixed reply (or stays silent), for at most a bounded number
// of requests and a bounded time, and stops by itself. Header only.
#pragma once

#ifdef _WIN32
// The library's names win over the system's macros after the shield; Winsock after it.
#include "zuvedazaro/platform/win/host/win32_api.h"
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zuv::test {

// The few calls in which the two socket interfaces differ.
namespace udp {
#ifdef _WIN32
using Socket = ::SOCKET;
using Length = int;
inline constexpr Socket kNone = INVALID_SOCKET;
inline Socket Open() { return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP); }
inline void Close(Socket S) { ::closesocket(S); }
inline bool Readable(Socket S) {
  ::WSAPOLLFD p{S, POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, 50) > 0;
}
// Winsock is started for each responder's lifetime.
struct Library {
  Library() {
    ::WSADATA data;
    ok = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Library() {
    if (ok) ::WSACleanup();
  }
  bool ok;
};
#else
using Socket = int;
using Length = socklen_t;
inline constexpr Socket kNone = -1;
inline Socket Open() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
inline void Close(Socket S) { ::close(S); }
inline bool Readable(Socket S) {
  pollfd p{S, POLLIN, 0};
  return ::poll(&p, 1, 50) > 0;
}
struct Library {
  bool ok = true;
};
#endif
}  // namespace udp

class UdpResponder {
 public:
  // Binds Address:Port (Port 0: any free port); Reply empty means never answer.
  UdpResponder(const std::string& Address, uint16_t Port, std::vector<uint8_t> Reply)
      : reply_(std::move(Reply)) {
    if (!library_.ok) return;
    s_ = udp::Open();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(Port);
    ::inet_pton(AF_INET, Address.c_str(), &addr.sin_addr);
    if (s_ == udp::kNone || ::bind(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (s_ != udp::kNone) udp::Close(s_);
      s_ = udp::kNone;
      return;
    }
    udp::Length len = sizeof addr;
    ::getsockname(s_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~UdpResponder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (s_ != udp::kNone) udp::Close(s_);
  }
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;

  bool Ok() const noexcept { return s_ != udp::kNone; }
  uint16_t Port() const noexcept { return port_; }
  // The requests received so far.
  int Requests() const noexcept { return requests_.load(); }
  // The first byte of the last request.
  int LastRequestByte() const noexcept { return last_.load(); }

 private:
  void Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && requests_ < 64 && std::chrono::steady_clock::now() < end) {
      if (!udp::Readable(s_)) continue;
      char buf[512];
      sockaddr_in from{};
      udp::Length len = sizeof from;
      const auto n = ::recvfrom(s_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      last_ = static_cast<uint8_t>(buf[0]);
      ++requests_;
      if (!reply_.empty()) {
        ::sendto(s_, reinterpret_cast<const char*>(reply_.data()), static_cast<int>(reply_.size()),
                 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
  }

  udp::Library library_;
  udp::Socket s_ = udp::kNone;
  uint16_t port_ = 0;
  std::vector<uint8_t> reply_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> last_{-1};
  std::thread thread_;
};

// An SVR_RESP datagram carrying Text.
inline std::vector<uint8_t> SsrpReply(const std::string& Text) {
  std::vector<uint8_t> r(3 + Text.size());
  r[0] = 0x05;
  r[1] = static_cast<uint8_t>(Text.size() & 0xFF);
  r[2] = static_cast<uint8_t>((Text.size() >> 8) & 0xFF);
  for (size_t i = 0; i < Text.size(); ++i) r[3 + i] = static_cast<uint8_t>(Text[i]);
  return r;
}

}  // namespace zuv::test
