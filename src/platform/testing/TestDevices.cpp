#include "platform/testing/TestDevices.h"

#include <ctime>

namespace platform::testing {

void FakeSerialPort::Open() {
  ++opens;
  if (!openError.empty()) throw Error(openError);
  if (openStaysClosed) return;
  open_ = true;
}

void FakeSerialPort::Write(const uint8_t* data, int count) {
  WriteStr(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(count)));
}

void FakeSerialPort::WriteStr(const std::string& bytes) {
  written += bytes;
  writes.push_back(bytes);
  if (onWrite) onWrite(bytes);
}

std::string FakeSerialPort::ReadStr(int count) {
  std::string out = rx_.substr(0, static_cast<size_t>(count));
  rx_.erase(0, out.size());
  return out;
}

void FakeSerialPort::Deliver(const std::string& bytes) {
  if (bytes.empty()) return;
  rx_ += bytes;
  if (OnRxChar) RunHandler([this] { OnRxChar(static_cast<int>(rx_.size())); });
}

void FakeTcpClient::Connect(int timeoutMs) {
  ++connects;
  lastTimeoutMs = timeoutMs;
  if (!connectError.empty()) throw Error(connectError);
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = true;
  rx_.clear();
}

void FakeTcpClient::Disconnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connected_ = false;
  }
  cv_.notify_all();
}

bool FakeTcpClient::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_;
}

void FakeTcpClient::Write(const uint8_t* data, int count) {
  std::string block(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
  written += block;
  writes.push_back(block);
  if (onWrite) onWrite(block);
}

int FakeTcpClient::ReadByte() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return !rx_.empty() || !connected_; });
  if (!connected_) return -1;
  uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

void FakeTcpClient::Deliver(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (char c : bytes) rx_.push_back(static_cast<uint8_t>(c));
  }
  cv_.notify_all();
}

void FakeTcpClient::Drop() { Disconnect(); }

DateTime TestClock::Now() {
  std::tm tm{};
  tm.tm_year = start_.year - 1900;
  tm.tm_mon = start_.month - 1;
  tm.tm_mday = start_.day;
  tm.tm_hour = start_.hour;
  tm.tm_min = start_.minute;
  tm.tm_sec = start_.second;
  int64_t ms = static_cast<int64_t>(timegm(&tm)) * 1000 + start_.millisecond + (loop_.NowMs() - startMs_);
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm out{};
  gmtime_r(&secs, &out);
  DateTime t;
  t.year = out.tm_year + 1900;
  t.month = out.tm_mon + 1;
  t.day = out.tm_mday;
  t.hour = out.tm_hour;
  t.minute = out.tm_min;
  t.second = out.tm_sec;
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

int TestRandom::Next(int range) {
  if (range <= 0) return 0;
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state >> 16) % static_cast<unsigned>(range));
}

}  // namespace platform::testing
