// Hex dumps of the device link: decorators that pass everything on to the
// real serial port or TCP client and print each block written and each
// chunk received on one line, e.g.
//   TX COM1 aa 01 11 00 47 11 21 0b 00 ...
//   RX TCP 5f
#pragma once

#include <cstdio>
#include <string>

#include "platform/Devices.h"

namespace platform {

// One trace line: direction, link name, the bytes in hex.
std::string TraceLine(const std::string& direction, const std::string& link, const uint8_t* data, int count);

class TracingSerialPort : public SerialPort {
 public:
  explicit TracingSerialPort(SerialPort& inner, std::FILE* out = stderr);
  ~TracingSerialPort() override;

  void SetPortName(const std::string& name) override { inner_.SetPortName(name); }
  std::string PortName() const override { return inner_.PortName(); }
  std::string DevicePath() const override { return inner_.DevicePath(); }
  void Open() override { inner_.Open(); }
  void Close() override { inner_.Close(); }
  bool Connected() const override { return inner_.Connected(); }
  void Write(const uint8_t* data, int count) override;
  void WriteStr(const std::string& bytes) override;
  std::string ReadStr(int count) override;

 private:
  SerialPort& inner_;
  std::FILE* out_;
};

// Safe to use from the reader thread and the loop thread at once.
class TracingTcpClient : public TcpClient {
 public:
  explicit TracingTcpClient(TcpClient& inner, std::FILE* out = stderr) : inner_(inner), out_(out) {}

  void SetHost(const std::string& host) override { inner_.SetHost(host); }
  std::string HostName() const override { return inner_.HostName(); }
  std::string Address() const override { return inner_.Address(); }
  void Connect(int timeoutMs) override { inner_.Connect(timeoutMs); }
  void Disconnect() override { inner_.Disconnect(); }
  bool Connected() const override { return inner_.Connected(); }
  void Write(const uint8_t* data, int count) override;
  int ReadByte() override;

 private:
  TcpClient& inner_;
  std::FILE* out_;
};

}  // namespace platform
