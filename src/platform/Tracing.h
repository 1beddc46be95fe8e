// Hex dumps of the device link: decorators that pass everything on to the
// real serial port or TCP client and print each block written and each
// chunk received on one line, e.g.
//   TX COM1 aa 01 11 00 47 11 21 0b 00 ...
//   RX TCP 5f
// The lines go to a stream as they are (--trace) and to a file with a time
// stamp in front that is rotated at a size limit (--trace-file), so that a
// shop can keep a record of what went over the wire without filling its
// disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Devices.h"

namespace platform {

// One trace line: direction, link name, the bytes in hex.
std::string TraceLine(const std::string& direction, const std::string& link, const uint8_t* data, int count);

// Where trace lines go. Safe to use from the reader thread and the loop
// thread at once: each line is written whole.
class TraceSink {
 public:
  virtual ~TraceSink();
  virtual void Line(const std::string& line) = 0;
};

// Each line as it is, flushed at once.
class StreamTrace : public TraceSink {
 public:
  explicit StreamTrace(std::FILE* out) : out_(out) {}
  void Line(const std::string& line) override;

 private:
  std::FILE* out_;
};

// "2025-03-01 14:05:09.123 TX COM1 aa ..." lines appended to PATH. A line
// that would take PATH past the limit first moves PATH to PATH.1, PATH.1 to
// PATH.2 and so on; the oldest of the files kept goes. A line is never
// split between two files.
class RotatingTraceFile : public TraceSink {
 public:
  static constexpr std::int64_t kDefaultLimit = 10 * 1024 * 1024;
  static constexpr int kDefaultFiles = 5;

  // files: how many are kept, PATH included. stamp: the time stamp put
  // before each line; the computer's local time to the millisecond when
  // empty. Throws Error when PATH cannot be opened for writing.
  RotatingTraceFile(std::string path, std::int64_t limit = kDefaultLimit, int files = kDefaultFiles,
                    std::function<std::string()> stamp = {});
  ~RotatingTraceFile() override;
  void Line(const std::string& line) override;

  // The local time as the lines carry it.
  static std::string LocalTimeStamp();

 private:
  void OpenFile();
  void Rotate();

  std::string path_;
  std::int64_t limit_;
  int files_;
  std::function<std::string()> stamp_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::int64_t size_ = 0;
};

// The same line into several sinks.
class TraceFanout : public TraceSink {
 public:
  void Add(std::unique_ptr<TraceSink> sink) { sinks_.push_back(std::move(sink)); }
  bool Empty() const { return sinks_.empty(); }
  void Line(const std::string& line) override;

 private:
  std::vector<std::unique_ptr<TraceSink>> sinks_;
};

class TracingSerialPort : public SerialPort {
 public:
  explicit TracingSerialPort(SerialPort& inner, std::FILE* out = stderr);
  TracingSerialPort(SerialPort& inner, TraceSink& sink);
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
  void PassEvents();

  SerialPort& inner_;
  std::unique_ptr<TraceSink> own_;
  TraceSink& sink_;
};

// Safe to use from the reader thread and the loop thread at once.
class TracingTcpClient : public TcpClient {
 public:
  explicit TracingTcpClient(TcpClient& inner, std::FILE* out = stderr)
      : inner_(inner), own_(std::make_unique<StreamTrace>(out)), sink_(*own_) {}
  TracingTcpClient(TcpClient& inner, TraceSink& sink) : inner_(inner), sink_(sink) {}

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
  std::unique_ptr<TraceSink> own_;
  TraceSink& sink_;
};

}  // namespace platform
