// The TCP client of the fiscal printer on POSIX sockets. One reader thread
// may be blocked in ReadByte while the loop thread writes, disconnects or
// connects anew.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/Devices.h"

namespace platform {

class PosixTcpClient : public TcpClient {
 public:
  // The printer listens on port 1024; BRELINT_TCP_PORT names another one
  // (read at each connect).
  static constexpr int kDefaultPort = 1024;

  PosixTcpClient() = default;
  ~PosixTcpClient() override;
  PosixTcpClient(const PosixTcpClient&) = delete;
  PosixTcpClient& operator=(const PosixTcpClient&) = delete;

  void SetHost(const std::string& host) override;
  std::string HostName() const override;
  std::string Address() const override;
  // Gives up after timeoutMs milliseconds in all, over every address the
  // host name has. An open connection is closed first.
  void Connect(int timeoutMs) override;
  // Shuts the connection down; a ReadByte blocked in another thread
  // returns -1.
  void Disconnect() override;
  // False once the connection is closed here or by the printer.
  bool Connected() const override;
  // Sends every byte at once (no delay for small segments); throws Error
  // when there is no connection or the send fails.
  void Write(const uint8_t* data, int count) override;
  int ReadByte() override;

  // The port the next Connect uses.
  static int Port();

 private:
  // One connection. Its socket is closed only when nobody uses it any more,
  // so a read still blocked on it never meets a socket number the next
  // connection has been given.
  struct Connection;
  std::shared_ptr<Connection> Current() const;

  mutable std::mutex mutex_;
  std::string host_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace platform
