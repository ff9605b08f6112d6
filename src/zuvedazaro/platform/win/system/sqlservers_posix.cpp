#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "zuvedazaro/platform/win/system/sqlservers.h"
#include "zuvedazaro/platform/win/system/sqlservers_internal.h"

namespace zuv::win::host {

namespace {

class Socket {
 public:
  explicit Socket(int Fd) : fd_(Fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(Socket&& O) noexcept : fd_(O.fd_) { O.fd_ = -1; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket& operator=(Socket&&) = delete;
  int Fd() const noexcept { return fd_; }

 private:
  int fd_;
};

// A connected UDP socket to the host; raises for a host that cannot be resolved or a socket
// that cannot be made.
Socket Connect(const TSqlServerHost& Host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(Host.Port);
  if (::getaddrinfo(Host.Host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    Fail("cannot resolve " + Host.Host);
  }
  int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    const int err = errno;
    ::freeaddrinfo(found);
    if (fd >= 0) ::close(fd);
    Fail("cannot reach " + Host.Host + ": " + std::strerror(err));
  }
  ::freeaddrinfo(found);
  return Socket(fd);
}

}  // namespace

std::vector<std::vector<uint8_t>> ExchangeDatagrams(const std::vector<TSqlServerHost>& Hosts,
                                                    uint8_t Request, int TimeoutMs) {
  std::vector<Socket> sockets;
  sockets.reserve(Hosts.size());
  for (const TSqlServerHost& host : Hosts) sockets.push_back(Connect(host));
  std::vector<std::vector<uint8_t>> answers(Hosts.size());
  std::vector<bool> waiting(Hosts.size(), true);
  for (size_t i = 0; i < sockets.size(); ++i) {
    if (::send(sockets[i].Fd(), &Request, 1, MSG_NOSIGNAL) != 1) waiting[i] = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  std::vector<uint8_t> buffer(65536 + 16);
  while (true) {
    std::vector<pollfd> polls;
    std::vector<size_t> which;
    for (size_t i = 0; i < sockets.size(); ++i) {
      if (!waiting[i]) continue;
      polls.push_back(pollfd{sockets[i].Fd(), POLLIN, 0});
      which.push_back(i);
    }
    if (polls.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int n = ::poll(polls.data(), polls.size(), static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (size_t p = 0; p < polls.size(); ++p) {
      if (polls[p].revents == 0) continue;
      const size_t i = which[p];
      const ssize_t got = ::recv(sockets[i].Fd(), buffer.data(), buffer.size(), 0);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      waiting[i] = false;  // an answer, or a refusal (no listener): either way done
      if (got > 0) answers[i].assign(buffer.begin(), buffer.begin() + got);
    }
  }
  return answers;
}

}  // namespace zuv::win::host
