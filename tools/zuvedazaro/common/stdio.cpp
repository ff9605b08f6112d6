#include "common/stdio.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <vector>

namespace zuv::cli {

namespace {

// The C runtime's descriptors 0, 1 and 2. On Windows they are the runtime's low-level I/O over
// the standard handles, put in binary mode so that the bytes written are the ones given (no
// "\r" before each line feed) and read ones are not cut at a Ctrl+Z.
#ifdef _WIN32
constexpr int kStdIn = 0;
constexpr int kStdOut = 1;
constexpr int kStdErr = 2;
using IoSize = int;
int WriteSome(int Fd, const char* P, size_t N) {
  return ::_write(Fd, P, static_cast<unsigned>(std::min<size_t>(N, 1u << 30)));
}
int ReadSome(int Fd, char* P, size_t N) {
  return ::_read(Fd, P, static_cast<unsigned>(std::min<size_t>(N, 1u << 30)));
}
#else
constexpr int kStdIn = STDIN_FILENO;
constexpr int kStdOut = STDOUT_FILENO;
constexpr int kStdErr = STDERR_FILENO;
using IoSize = ssize_t;
ssize_t WriteSome(int Fd, const char* P, size_t N) { return ::write(Fd, P, N); }
ssize_t ReadSome(int Fd, char* P, size_t N) { return ::read(Fd, P, N); }
#endif

// Output to a descriptor that remembers the errno of the first failed write.
class CheckedOut : public std::streambuf {
 public:
  explicit CheckedOut(int Fd) : fd_(Fd), buf_(64 * 1024) { setp(buf_.data(), buf_.data() + buf_.size()); }
  int Errno() const { return errno_; }

 protected:
  int_type overflow(int_type C) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(C, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(C);
      pbump(1);
    }
    return traits_type::not_eof(C);
  }
  std::streamsize xsputn(const char* S, std::streamsize N) override {
    if (N < static_cast<std::streamsize>(buf_.size()) - (pptr() - pbase())) {
      std::memcpy(pptr(), S, static_cast<size_t>(N));
      pbump(static_cast<int>(N));
      return N;
    }
    // Large pieces go straight out after what is buffered.
    if (!Drain() || !WriteAll(S, static_cast<size_t>(N))) return 0;
    return N;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const auto n = static_cast<size_t>(pptr() - pbase());
    setp(buf_.data(), buf_.data() + buf_.size());
    return WriteAll(buf_.data(), n);
  }
  bool WriteAll(const char* P, size_t N) {
    if (errno_ != 0) return false;
    while (N > 0) {
      const IoSize w = WriteSome(fd_, P, N);
      if (w < 0) {
        if (errno == EINTR) continue;
        errno_ = errno;
        return false;
      }
      P += w;
      N -= static_cast<size_t>(w);
    }
    return true;
  }
  int fd_;
  std::vector<char> buf_;
  int errno_ = 0;
};

// Input from a descriptor that remembers the errno of the first failed read.
class CheckedIn : public std::streambuf {
 public:
  explicit CheckedIn(int Fd) : fd_(Fd), buf_(64 * 1024) {}
  int Errno() const { return errno_; }

 protected:
  int_type underflow() override {
    if (errno_ != 0) return traits_type::eof();
    for (;;) {
      const IoSize r = ReadSome(fd_, buf_.data(), buf_.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) errno_ = errno;
      if (r <= 0) return traits_type::eof();
      setg(buf_.data(), buf_.data(), buf_.data() + r);
      return traits_type::to_int_type(buf_[0]);
    }
  }

 private:
  int fd_;
  std::vector<char> buf_;
  int errno_ = 0;
};

// Never destroyed: std::cout and std::cin use them until the very end of the process, after
// every static object's destructor has run.
CheckedOut& Out() {
  static auto* out = new CheckedOut(kStdOut);
  return *out;
}

CheckedIn& In() {
  static auto* in = new CheckedIn(kStdIn);
  return *in;
}

// Fills a closed standard descriptor with the null device opened against its use.
#ifdef _WIN32
// A process started without a standard handle has no descriptor for it (its OS handle is -1);
// "NUL" opened the wrong way round takes it, so using it fails with EBADF.
void Occupy(int Fd, int Flags) {
  if (::_get_osfhandle(Fd) != -1) return;
  const int fd = ::_open("NUL", Flags | _O_BINARY);
  if (fd >= 0 && fd != Fd) {
    ::_dup2(fd, Fd);
    ::_close(fd);
  }
}
#else
void Occupy(int Fd, int Flags) {
  if (::fcntl(Fd, F_GETFD) != -1 || errno != EBADF) return;
  const int fd = ::open("/dev/null", Flags);
  if (fd >= 0 && fd != Fd) {
    ::dup2(fd, Fd);
    ::close(fd);
  }
}
#endif

}  // namespace

void InitStandardStreams() {
  Occupy(kStdIn, O_WRONLY);
  Occupy(kStdOut, O_RDONLY);
  Occupy(kStdErr, O_RDONLY);
#ifdef _WIN32
  ::_setmode(kStdIn, _O_BINARY);
  ::_setmode(kStdOut, _O_BINARY);
  ::_setmode(kStdErr, _O_BINARY);
#endif
  std::cout.rdbuf(&Out());
  std::cin.rdbuf(&In());
}

bool ReadStandardInput(std::string& Data, std::string& Error) {
  Data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  if (In().Errno() != 0 || std::cin.bad()) {
    Error = std::string("cannot read standard input: ") +
            (In().Errno() != 0 ? std::strerror(In().Errno()) : "read error");
    return false;
  }
  return true;
}

bool g_reported = false;  // the failure of standard output has been handed out once

std::string StandardOutputError() {
  std::string why;
  if (Out().Errno() != 0) {
    why = std::string("cannot write standard output: ") + std::strerror(Out().Errno());
  } else if (!std::cout) {
    why = "cannot write standard output";
  }
  if (!why.empty()) g_reported = true;
  return why;
}

bool FlushStandardOutput(std::string& Error) {
  std::cout.flush();
  const bool before = g_reported;
  Error = StandardOutputError();
  if (Error.empty()) return true;
  if (before) Error.clear();
  return false;
}

int32_t TStandardOutputStream::Read(void*, int32_t) { return 0; }

int32_t TStandardOutputStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  std::cout.write(static_cast<const char*>(Buffer), Count);
  if (!std::cout) return 0;
  written_ += Count;
  return Count;
}

int64_t TStandardOutputStream::Seek(int64_t Offset, rtl::TSeekOrigin Origin) {
  const int64_t target = Origin == rtl::soBeginning ? Offset : written_ + Offset;
  return target == written_ ? written_ : -1;
}

}  // namespace zuv::cli
