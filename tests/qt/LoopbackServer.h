// A TCP listener on loopback standing in for the printer: the port it got
// is given to the client through BRELINT_TCP_PORT.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace qt_test {

// Binds a loopback port, holds at most one accepted peer and moves raw bytes to and from it. The
// constructor exports the port through the environment, so a client that reads the variable must
// connect after construction; the destructor clears it again. Accept must succeed before Send or
// Receive, since both work on the accepted peer.
struct LoopbackServer {
  int listener = -1;
  int peer = -1;
  int port = 0;

  explicit LoopbackServer(int backlog = 4) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, backlog) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    // Port 0 let the kernel pick a free port; only after the bind can getsockname tell which.
    socklen_t size = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    setenv("BRELINT_TCP_PORT", std::to_string(port).c_str(), 1);
  }
  ~LoopbackServer() {
    ClosePeer();
    if (listener >= 0) close(listener);
    unsetenv("BRELINT_TCP_PORT");
  }

  bool Accept(int timeoutMs = 2000) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    peer = accept(listener, nullptr, nullptr);
    return peer >= 0;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  std::string Receive(size_t want, int timeoutMs = 2000) {
    std::string got;
    // May return more than want, as each recv takes up to 256 bytes; the timeout restarts with
    // each wait.
    while (got.size() < want) {
      pollfd p{peer, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) break;
      char buf[256];
      const ssize_t n = recv(peer, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void ClosePeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
};

}  // namespace qt_test
