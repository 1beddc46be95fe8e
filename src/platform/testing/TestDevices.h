// Test stand-ins for the serial port, the TCP client, the computer's clock
// and the random generator.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Devices.h"
#include "platform/Loop.h"

namespace platform::testing {

// A serial port in memory. Written blocks are kept; Deliver() plays bytes in
// from the device side and raises the received-characters event at once.
class FakeSerialPort : public SerialPort {
 public:
  void SetPortName(const std::string& name) override { name_ = name; }
  std::string PortName() const override { return name_; }
  void Open() override;
  void Close() override { open_ = false; }
  bool Connected() const override { return open_; }
  void Write(const uint8_t* data, int count) override;
  void WriteStr(const std::string& bytes) override;
  std::string ReadStr(int count) override;

  void Deliver(const std::string& bytes);
  // All bytes written so far, and each write on its own.
  std::string written;
  std::vector<std::string> writes;
  // Called after every write with the block written (an in-process device).
  std::function<void(const std::string&)> onWrite;
  // Open() throws this text when set; openStaysClosed opens without error
  // but leaves the port closed.
  std::string openError;
  bool openStaysClosed = false;
  int opens = 0;

 private:
  std::string name_;
  bool open_ = false;
  std::string rx_;
};

// A TCP client in memory, for the reader thread: Deliver() hands bytes to a
// blocked ReadByte.
class FakeTcpClient : public TcpClient {
 public:
  void SetHost(const std::string& host) override { host_ = host; }
  std::string HostName() const override { return host_; }
  void Connect(int timeoutMs) override;
  void Disconnect() override;
  bool Connected() const override;
  void Write(const uint8_t* data, int count) override;
  int ReadByte() override;

  void Deliver(const std::string& bytes);
  // The peer closes the connection.
  void Drop();

  std::string written;
  std::vector<std::string> writes;
  std::function<void(const std::string&)> onWrite;
  std::string connectError;
  int connects = 0;
  int lastTimeoutMs = 0;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<uint8_t> rx_;
  bool connected_ = false;
  std::string host_;
};

// The computer's clock, running with the virtual loop: start time plus the
// loop's milliseconds. SetLocalTime only records.
class TestClock : public SystemClock {
 public:
  TestClock(EventLoop& loop, DateTime start) : loop_(loop), start_(start), startMs_(loop.NowMs()) {}
  DateTime Now() override;
  void SetLocalTime(const DateTime& t) override { sets.push_back(t); }
  void Set(DateTime start) {
    start_ = start;
    startMs_ = loop_.NowMs();
  }
  std::vector<DateTime> sets;

 private:
  EventLoop& loop_;
  DateTime start_;
  int64_t startMs_;
};

// A generator with a fixed sequence seed, so that tests are repeatable.
class TestRandom : public Random {
 public:
  void Randomize() override { ++randomized; }
  int Next(int range) override;
  int randomized = 0;
  unsigned state = 7;
};

}  // namespace platform::testing
