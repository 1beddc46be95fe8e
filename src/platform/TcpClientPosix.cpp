/*
 * Keeps one TCP connection to the printer in a shared Connection, which each operation copies out
 * under the mutex and then uses without holding it. A blocked read therefore does not hold up a
 * write or a disconnect. Connect replaces the connection after trying the host's addresses against
 * one common deadline. Disconnect shuts the socket down and gives up its reference, and the last
 * user closes the descriptor. A failed send, read or probe marks the connection as not open, after
 * which Write throws until Connect is called again.
 */
#include "platform/TcpClientPosix.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {

struct PosixTcpClient::Connection {
  explicit Connection(int socket) : fd(socket) {}
  ~Connection() { ::close(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const int fd;
  // Atomic because the reader and the loop thread read and set it outside the mutex.
  std::atomic<bool> open{true};
};

namespace {

std::string Describe(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// Connects one socket without blocking longer than the time left; returns
// 0 or the errno of the failure (ETIMEDOUT when the time ran out).
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, std::chrono::steady_clock::time_point deadline) {
  if (::connect(fd, address, length) == 0) return 0;
  // A connect interrupted by a signal goes on in the background, so it is waited for just like one
  // in progress.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    // Worked out anew on each turn, so that signals interrupting poll cannot stretch the wait
    // beyond the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    // Writable only means that the attempt has ended; SO_ERROR says how, with 0 for success.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) return errno;
    return error;
  }
}

}  // namespace

PosixTcpClient::~PosixTcpClient() { Disconnect(); }

void PosixTcpClient::SetHost(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_ = host;
}

std::string PosixTcpClient::HostName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_;
}

std::string PosixTcpClient::Address() const { return Describe(HostName(), Port()); }

int PosixTcpClient::Port() {
  if (const char* env = std::getenv("BRELINT_TCP_PORT"); env && *env) {
    char* end = nullptr;
    const long port = std::strtol(env, &end, 10);
    // The whole text must be a number in range: "1024x", "0" and "70000" all fall through to the
    // default.
    if (*end == '\0' && port > 0 && port <= 65535) return static_cast<int>(port);
  }
  return kDefaultPort;
}

std::shared_ptr<PosixTcpClient::Connection> PosixTcpClient::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection_;
}

void PosixTcpClient::Connect(int timeoutMs) {
  Disconnect();
  const std::string host = HostName();
  const int port = Port();
  if (host.empty()) throw Error("No host given for the TCP connection");

  // Set before the name lookup, so its time counts: of 3000 ms, a lookup of 1000 leaves 2000 for
  // all addresses together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int r = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); r != 0)
    throw Error("Cannot find host " + host + ": " + ::gai_strerror(r), ::gai_strerror(r));

  int error = EHOSTUNREACH;
  int fd = -1;
  for (addrinfo* a = found; a; a = a->ai_next) {
    // Non-blocking from the start, so that connect returns at once and poll can limit the wait.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, deadline);
    // Leaves the loop with fd open; failed attempts close theirs and reset it to -1, which is what
    // the check after the loop relies on.
    if (error == 0) break;
    ::close(fd);
    fd = -1;
    // The addresses share the deadline, so after a timeout the next one would have no time left.
    if (error == ETIMEDOUT) break;
  }
  ::freeaddrinfo(found);

  if (fd < 0) {
    if (error == ETIMEDOUT)
      throw Error("Connection to " + Describe(host, port) + " timed out after " + std::to_string(timeoutMs) + " ms",
                  "timed out after " + std::to_string(timeoutMs) + " ms");
    throw Error("Cannot connect to " + Describe(host, port) + ": " + std::strerror(error), std::strerror(error));
  }
  // From here on reads block: the reader thread waits in ReadByte.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);

  std::lock_guard<std::mutex> lock(mutex_);
  connection_ = std::make_shared<Connection>(fd);
}

void PosixTcpClient::Disconnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connection_) return;
  // Marked before the shutdown, so that a thread woken by it already finds the connection closed.
  connection_->open = false;
  ::shutdown(connection_->fd, SHUT_RDWR);
  // Gives up only this reference; a reader still inside recv holds its own and keeps the
  // descriptor number from being reused.
  connection_.reset();
}

bool PosixTcpClient::Connected() const {
  const auto c = Current();
  if (!c || !c->open) return false;
  // A connection the printer has closed reads as end of file.
  char b;
  // Peeking leaves the byte in place for ReadByte, and MSG_DONTWAIT keeps the question from
  // blocking on a silent printer.
  const ssize_t n = ::recv(c->fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) return true;
  // Nothing to read just now is the normal state of an idle connection; end of file (0) and other
  // errors go on to mark it closed.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  c->open = false;
  return false;
}

void PosixTcpClient::Write(const uint8_t* data, int count) {
  const auto c = Current();
  if (!c || !c->open) throw Error("Not connected to the printer");
  int sent = 0;
  while (sent < count) {
    // MSG_NOSIGNAL makes a broken connection an error here instead of a SIGPIPE that would end the
    // program. send may take only a part: 4 of 10 bytes leave 6 to go from offset 4.
    const ssize_t n = ::send(c->fd, data + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      c->open = false;
      throw Error(std::string("Sending to the printer failed: ") + std::strerror(error));
    }
    sent += static_cast<int>(n);
  }
}

int PosixTcpClient::ReadByte() {
  // This copy is used for the whole wait. If Connect replaces the connection meanwhile, this call
  // ends with -1 and the next one reads from the new socket.
  const auto c = Current();
  if (!c) return -1;
  for (;;) {
    uint8_t b = 0;
    const ssize_t n = ::recv(c->fd, &b, 1, 0);
    // A byte is 0 to 255, so -1 cannot be mistaken for data.
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) continue;
    c->open = false;
    return -1;
  }
}

}  // namespace platform
