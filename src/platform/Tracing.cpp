/*
 * Records the bytes that pass over a serial or TCP link by wrapping it and forwarding the calls.
 * The wrappers format bytes with TraceLine and hand the line to a sink: a stream, a rotating file
 * or a fanout to several sinks. Sent bytes are recorded before they are forwarded, so a write that
 * fails still leaves its line; received ones are recorded once they have arrived. The rotating
 * file checks its size, rotates and writes under one mutex, so threads can share it.
 */
#include "platform/Tracing.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace platform {

TraceSink::~TraceSink() = default;

void StreamTrace::Line(const std::string& line) {
  // One write of the whole line, so that lines of two threads never mix.
  std::fputs((line + "\n").c_str(), out_);
  std::fflush(out_);
}

// The number of files includes the one being written: 3 means path, path.1 and path.2. Anything
// below 1 counts as 1.
RotatingTraceFile::RotatingTraceFile(std::string path, std::int64_t limit, int files,
                                     std::function<std::string()> stamp)
    : path_(std::move(path)), limit_(limit), files_(files < 1 ? 1 : files), stamp_(std::move(stamp)) {
  if (!stamp_) stamp_ = LocalTimeStamp;
  OpenFile();
  if (!file_) throw Error("Cannot open the trace file " + path_ + ": " + std::strerror(errno));
}

RotatingTraceFile::~RotatingTraceFile() {
  if (file_) std::fclose(file_);
}

std::string RotatingTraceFile::LocalTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  // The date and time take 19 characters of the 40, which leaves room for the point and three
  // digits.
  std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms));
  return text;
}

void RotatingTraceFile::OpenFile() {
  // Appended to: a restarted bridge goes on with the record it left.
  file_ = std::fopen(path_.c_str(), "ae");
  size_ = 0;
  struct stat st {};
  // What an earlier run left counts towards the limit, so a restart does not let the file grow
  // past it.
  if (file_ && ::stat(path_.c_str(), &st) == 0) size_ = st.st_size;
}

void RotatingTraceFile::Rotate() {
  std::fclose(file_);
  file_ = nullptr;
  auto numbered = [&](int i) { return path_ + "." + std::to_string(i); };
  if (files_ == 1) {
    std::remove(path_.c_str());
  } else {
    std::remove(numbered(files_ - 1).c_str());
    // Goes from the oldest down, so that no rename overwrites a file still needed. With 4 files,
    // .3 is removed, then .2 becomes .3, .1 becomes .2 and the current file becomes .1.
    for (int i = files_ - 2; i >= 1; --i) std::rename(numbered(i).c_str(), numbered(i + 1).c_str());
    std::rename(path_.c_str(), numbered(1).c_str());
  }
  // Takes the size from the disk again, so the count stays right even if a rename failed and the
  // old file is appended to.
  OpenFile();
}

void RotatingTraceFile::Line(const std::string& line) {
  const std::string text = stamp_() + " " + line + "\n";
  const auto length = static_cast<std::int64_t>(text.size());
  std::lock_guard<std::mutex> lock(mutex_);
  // With limit 100 and 90 bytes written, a line of 10 still fits and one of 11 rotates. An empty
  // file is not rotated, so a line longer than the limit is written whole.
  if (file_ && size_ > 0 && size_ + length > limit_) Rotate();
  // A file that went away (a full disk, a removed folder) costs the lines,
  // never the bridge's work.
  if (!file_) return;
  std::fputs(text.c_str(), file_);
  std::fflush(file_);
  size_ += length;
}

void TraceFanout::Line(const std::string& line) {
  for (const auto& sink : sinks_) sink->Line(line);
}

std::string TraceLine(const std::string& direction, const std::string& link, const uint8_t* data, int count) {
  static const char* digits = "0123456789abcdef";
  std::string line = direction + " " + link;
  for (int i = 0; i < count; ++i) {
    line += ' ';
    // High half first, always two digits: bytes 1b and 05 sent over TCP give "TX TCP 1b 05".
    line += digits[data[i] >> 4];
    line += digits[data[i] & 15];
  }
  return line;
}

TracingSerialPort::TracingSerialPort(SerialPort& inner, std::FILE* out)
    : inner_(inner), own_(std::make_unique<StreamTrace>(out)), sink_(*own_) {
  PassEvents();
}

TracingSerialPort::TracingSerialPort(SerialPort& inner, TraceSink& sink) : inner_(inner), sink_(sink) { PassEvents(); }

void TracingSerialPort::PassEvents() {
  // Takes over the inner port's event. The wrapper's own OnRxChar is looked up at each event, so a
  // handler set or changed later is still reached.
  inner_.OnRxChar = [this](int count) {
    if (OnRxChar) OnRxChar(count);
  };
}

// The callback holds this object's address and must not outlive it. The inner port has to exist
// still when the wrapper goes.
TracingSerialPort::~TracingSerialPort() { inner_.OnRxChar = nullptr; }

void TracingSerialPort::Write(const uint8_t* data, int count) {
  sink_.Line(TraceLine("TX", inner_.PortName(), data, count));
  inner_.Write(data, count);
}

void TracingSerialPort::WriteStr(const std::string& bytes) {
  sink_.Line(TraceLine("TX", inner_.PortName(), reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<int>(bytes.size())));
  inner_.WriteStr(bytes);
}

std::string TracingSerialPort::ReadStr(int count) {
  std::string chunk = inner_.ReadStr(count);
  // A read that brings nothing leaves no line, so polling does not fill the trace.
  if (!chunk.empty())
    sink_.Line(TraceLine("RX", inner_.PortName(), reinterpret_cast<const uint8_t*>(chunk.data()),
                         static_cast<int>(chunk.size())));
  return chunk;
}

void TracingTcpClient::Write(const uint8_t* data, int count) {
  sink_.Line(TraceLine("TX", "TCP", data, count));
  inner_.Write(data, count);
}

int TracingTcpClient::ReadByte() {
  const int b = inner_.ReadByte();
  // A negative result carries no byte; it is passed on to the caller without a line.
  if (b >= 0) {
    const auto byte = static_cast<uint8_t>(b);
    sink_.Line(TraceLine("RX", "TCP", &byte, 1));
  }
  return b;
}

}  // namespace platform
