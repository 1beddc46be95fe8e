// The serial port on Qt's QSerialPort: 57600 baud, 8 data bits, no parity,
// 1 stop bit, no flow control of any kind, DTR and RTS held off. The port
// names COM1 to COM8 stand for device paths (see DevicePath).
#pragma once

#include <memory>
#include <string>

#include "platform/Devices.h"

class QSerialPort;

namespace platform {

class QtSerialPort : public SerialPort {
 public:
  QtSerialPort();
  ~QtSerialPort() override;
  QtSerialPort(const QtSerialPort&) = delete;
  QtSerialPort& operator=(const QtSerialPort&) = delete;

  void SetPortName(const std::string& name) override;
  std::string PortName() const override;
  std::string DevicePath() const override { return DevicePath(name_); }
  void Open() override;
  void Close() override;
  bool Connected() const override;
  void Write(const uint8_t* data, int count) override;
  void WriteStr(const std::string& bytes) override;
  std::string ReadStr(int count) override;

  // COMn is the device in the environment variable BRELINT_COM<n>, or
  // /dev/ttyS<n-1>; any other name is taken as a device path itself.
  static std::string DevicePath(const std::string& name);

 private:
  void DataArrived();
  void Notify();

  std::string name_;
  std::unique_ptr<QSerialPort> port_;
  bool notifyQueued_ = false;
};

}  // namespace platform
