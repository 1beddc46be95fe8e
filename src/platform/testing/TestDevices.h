// Test stand-ins for the serial port, the TCP client, the computer's clock
// and the random generator.
//
// The link doubles are as strict as the real links (platform/qt/QtSerialPort,
// platform/TcpClientPosix): what the real one refuses with an Error, the
// double refuses with the same kind of text, so a test cannot pass on a flow
// that would fail on a real link. A test can also make a write fail, as a
// device that is pulled out mid-session does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Devices.h"
#include "platform/Loop.h"

namespace platform::testing {

// Which writes of a link fail. Writes are numbered from 1 in the order they
// reach an open link with at least one byte.
class WriteFailures {
 public:
  // The nth write from now fails (1: the very next one), and the count - 1
  // writes after it; a count below 1 fails every write from the nth on.
  void Fail(int nth, int count = 1);
  // No write fails any more (the predicate is cleared too).
  void Clear();
  // Counts one write and tells whether it fails.
  bool Next(const std::string& block);

  // Also fails a write when it returns true; sees each block before it goes.
  std::function<bool(const std::string& block)> when;
  // Writes that reached an open link so far, failed ones included.
  int tried = 0;

 private:
  int from_ = 0;  // 0: none
  int to_ = 0;    // -1: no end
};

// A serial port in memory. Written blocks are kept; Deliver() plays bytes in
// from the device side and raises the received-characters event at once.
//
// As on the real port: writing to a closed port throws "<name> is not open";
// a closed port reads nothing, hears nothing the device sends and forgets
// what it had not read; opening an open port does nothing; a zero-length
// write sends nothing. The event never comes inside a write (the real port
// raises it from the loop), so a device answering from onWrite has to answer
// later, from a timer; Deliver inside a write is a test fault and throws
// std::logic_error.
class FakeSerialPort : public SerialPort {
 public:
  void SetPortName(const std::string& name) override { name_ = name; }
  std::string PortName() const override { return name_; }
  std::string DevicePath() const override { return devicePath.empty() ? name_ : devicePath; }
  void Open() override;
  void Close() override;
  bool Connected() const override { return open_; }

  // The device the port name stands for; the name itself when empty.
  std::string devicePath;
  void Write(const uint8_t* data, int count) override;
  void WriteStr(const std::string& bytes) override;
  std::string ReadStr(int count) override;

  // Bytes from the device. The event goes out with the number of bytes
  // waiting; bytes the handler leaves, or that arrive while it runs, get
  // another event, as on the real port.
  void Deliver(const std::string& bytes);
  // All bytes written so far, and each write on its own; a failed write is
  // in neither.
  std::string written;
  std::vector<std::string> writes;
  // Called after every write with the block written (an in-process device).
  std::function<void(const std::string&)> onWrite;
  // Open() of a closed port throws this text when set; openStaysClosed
  // opens without error but leaves the port closed, as when the device goes
  // away at once.
  std::string openError;
  bool openStaysClosed = false;
  // Calls of Open(), also those on a port already open.
  int opens = 0;

  // Write failure: the nth write from now throws
  // "Writing to <name> failed: <writeFailReason>" and sends nothing.
  void FailWrite(int nth = 1, int count = 1) { failures_.Fail(nth, count); }
  WriteFailures& writeFailures() { return failures_; }
  std::string writeFailReason = "Input/output error";
  // A failed write also leaves the port closed, as a pulled-out adapter
  // does; otherwise the port stays open.
  bool unplugOnWriteFailure = false;

 private:
  std::string name_;
  bool open_ = false;
  std::string rx_;
  bool writing_ = false;
  bool notifying_ = false;
  bool arrivedWhileNotifying_ = false;
  WriteFailures failures_;
};

// What both TCP doubles share: the connection as PosixTcpClient keeps it.
// Connecting closes an open connection first (its blocked read returns -1);
// an empty host name or connectError refuses the connection; writing
// without a connection throws "Not connected to the printer"; a failed
// write throws "Sending to the printer failed: <reason>" and leaves the
// connection closed. Bytes the printer sent before it closed its end
// (Drop) are still read; the connection counts as up until they are.
class TcpClientDouble : public TcpClient {
 public:
  void SetHost(const std::string& host) override;
  std::string HostName() const override;
  void Connect(int timeoutMs) override;
  void Disconnect() override;
  bool Connected() const override;
  void Write(const uint8_t* data, int count) override;

  // The printer closes its end of the connection.
  void Drop();

  // All bytes written so far, and each write on its own; a failed write is
  // in neither. onWrite sees each block written.
  std::string written;
  std::vector<std::string> writes;
  std::function<void(const std::string&)> onWrite;
  // Connect() throws this text when set (after closing an open connection).
  std::string connectError;
  int connects = 0;
  int lastTimeoutMs = 0;

  // Write failure: the nth write from now throws and ends the connection.
  void FailWrite(int nth = 1, int count = 1) { failures_.Fail(nth, count); }
  WriteFailures& writeFailures() { return failures_; }
  std::string writeFailReason = "Broken pipe";

 protected:
  // Whether the connection has ended for a reader that started on
  // connection `generation`: closed here, replaced, or closed by the
  // printer with nothing left to read. Called with mutex_ held.
  bool EndedFor(uint64_t generation) const;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<uint8_t> rx_;
  bool connected_ = false;
  bool peerClosed_ = false;
  uint64_t generation_ = 0;  // one more at each connection and each end

 private:
  std::string host_;
  WriteFailures failures_;
};

// A TCP client in memory, for the reader thread: Deliver() hands bytes to a
// blocked ReadByte.
class FakeTcpClient : public TcpClientDouble {
 public:
  int ReadByte() override;
  // Bytes from the printer; nothing arrives without a connection, nor after
  // the printer closed its end.
  void Deliver(const std::string& bytes);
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
