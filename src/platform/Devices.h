// The device links and the computer's clock, as the bridge needs them.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

// An error the platform raises; it ends the handler it occurs in. The cause
// is the system's own words for it ("No such file or directory"), when it
// has any: the operator is shown that beside the bridge's own text.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what, std::string cause = {})
      : std::runtime_error(what), cause_(std::move(cause)) {}
  const std::string& Cause() const { return cause_; }

 private:
  std::string cause_;
};

// Serial port: 57600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control of any kind. Port names are "COM1" to "COM8".
class SerialPort {
 public:
  virtual ~SerialPort();
  virtual void SetPortName(const std::string& name) = 0;
  virtual std::string PortName() const = 0;
  // The device the port name stands for ("/dev/ttyUSB0"); the name itself
  // where nothing maps it.
  virtual std::string DevicePath() const { return PortName(); }
  // Opens the port; an open port stays open. Throws Error with a readable
  // text when the port cannot be opened.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool Connected() const = 0;
  // Both return once the bytes have been handed to the driver.
  virtual void Write(const uint8_t* data, int count) = 0;
  virtual void WriteStr(const std::string& bytes) = 0;
  // Inside OnRxChar: reads up to count waiting bytes.
  virtual std::string ReadStr(int count) = 0;

  // Received characters, on the loop thread, with the number of bytes waiting.
  std::function<void(int count)> OnRxChar;
};

// TCP client of the fiscal printer.
class TcpClient {
 public:
  virtual ~TcpClient();
  virtual void SetHost(const std::string& host) = 0;
  virtual std::string HostName() const = 0;
  // Where the next Connect goes, host and port ("192.168.1.50:1024").
  virtual std::string Address() const { return HostName() + ":1024"; }
  // Connects with a time-out in milliseconds; throws Error on failure.
  virtual void Connect(int timeoutMs) = 0;
  // Closes the connection; a blocked ReadByte returns -1.
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  // Writes and flushes at once.
  virtual void Write(const uint8_t* data, int count) = 0;
  // Blocking read of one byte, for the reader thread: the byte, or -1 when
  // the connection is gone.
  virtual int ReadByte() = 0;
};

struct DateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The computer's own clock (local time).
class SystemClock {
 public:
  virtual ~SystemClock();
  virtual DateTime Now() = 0;
  // Sets the computer's local date and time; the result is not reported.
  virtual void SetLocalTime(const DateTime& t) = 0;
};

// The random generator of the session.
class Random {
 public:
  virtual ~Random();
  // Seeds the generator from the clock.
  virtual void Randomize() = 0;
  // A whole number from 0 to range - 1.
  virtual int Next(int range) = 0;
};

}  // namespace platform
