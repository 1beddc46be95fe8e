// The one device link: the serial port or the TCP connection to the
// printer, chosen when the link is opened. Everything the bridge sends goes
// through Write, so a write that fails is handled in one place: it is
// silence, and the answer timer that every send starts first takes it on
// with its re-sends and, in the end, the operator's question.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Devices.h"

class DeviceLink {
 public:
  enum class Kind { Serial, Tcp };

  DeviceLink(platform::SerialPort& port, platform::TcpClient& tcp) : port_(port), tcp_(tcp) {}

  // The link the next writes go to; set where the port is opened or the
  // connection made.
  void Choose(Kind kind) { kind_ = kind; }
  Kind Chosen() const { return kind_; }

  // Writes the bytes on the chosen link. False when they could not be
  // written (a closed port, an unplugged adapter, a dropped connection).
  bool Write(const uint8_t* data, int count);
  bool Write(const std::string& bytes);
  // The same for a frame that no answer timer follows: a failure is raised
  // as platform::Error, since nothing else would report it.
  void WriteOrRaise(const uint8_t* data, int count);
  void WriteOrRaise(const std::string& bytes);

  // Runs before each write on TCP: the printer's reader is woken there.
  std::function<void()> beforeTcpWrite;

 private:
  platform::SerialPort& port_;
  platform::TcpClient& tcp_;
  Kind kind_ = Kind::Serial;
  std::string lastError_;
};
