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

#ifdef _WIN32
// Over Winsock.
class UdpResponder {
 public:
  UdpResponder(const std::string& Address, uint16_t Port, std::vector<uint8_t> Reply)
      : reply_(std::move(Reply)) {
    ::WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    started_ = true;
    s_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(Port);
    ::inet_pton(AF_INET, Address.c_str(), &addr.sin_addr);
    if (s_ == INVALID_SOCKET ||
        ::bind(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (s_ != INVALID_SOCKET) ::closesocket(s_);
      s_ = INVALID_SOCKET;
      return;
    }
    int len = sizeof addr;
    ::getsockname(s_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~UdpResponder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
    if (started_) ::WSACleanup();
  }
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;

  bool Ok() const noexcept { return s_ != INVALID_SOCKET; }
  uint16_t Port() const noexcept { return port_; }
  int Requests() const noexcept { return requests_.load(); }
  int LastRequestByte() const noexcept { return last_.load(); }

 private:
  void Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && requests_ < 64 && std::chrono::steady_clock::now() < end) {
      ::WSAPOLLFD p{s_, POLLRDNORM, 0};
      if (::WSAPoll(&p, 1, 50) <= 0) continue;
      char buf[512];
      sockaddr_in from{};
      int len = sizeof from;
      const int n = ::recvfrom(s_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      last_ = static_cast<uint8_t>(buf[0]);
      ++requests_;
      if (!reply_.empty()) {
        ::sendto(s_, reinterpret_cast<const char*>(reply_.data()), static_cast<int>(reply_.size()),
                 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
  }

  bool started_ = false;
  ::SOCKET s_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::vector<uint8_t> reply_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> last_{-1};
  std::thread thread_;
};

#else
class UdpResponder {
 public:
  // Binds Address:Port (Port 0: any free port); Reply empty means never answer.
  UdpResponder(const std::string& Address, uint16_t Port, std::vector<uint8_t> Reply)
      : reply_(std::move(Reply)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(Port);
    ::inet_pton(AF_INET, Address.c_str(), &addr.sin_addr);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~UdpResponder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;

  bool Ok() const noexcept { return fd_ >= 0; }
  uint16_t Port() const noexcept { return port_; }
  // The requests received so far.
  int Requests() const noexcept { return requests_.load(); }
  // The first byte of the last request.
  int LastRequestByte() const noexcept { return last_.load(); }

 private:
  void Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && requests_ < 64 && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      last_ = buf[0];
      ++requests_;
      if (!reply_.empty()) {
        ::sendto(fd_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<uint8_t> reply_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> last_{-1};
  std::thread thread_;
};

#endif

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
