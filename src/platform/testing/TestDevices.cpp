/*
 * Test doubles for the serial port, the TCP client, the clock and the random source. A write
 * passes the failure plan, is logged in written and writes, and then goes to onWrite, where a test
 * can play the device. Received bytes wait in rx_: the serial double announces them through
 * OnRxChar on the calling thread, while the TCP one wakes a reader blocked in ReadByte. There
 * mutex_ guards the connection state, and generation_ tells one connection from the next.
 */
#include "platform/testing/TestDevices.h"

#include <ctime>
#include <stdexcept>

namespace platform::testing {

// Counts from the writes tried so far: with tried at 3, Fail(2, 2) covers 5 to 6, so the next
// write is let through and the two after it fail. A count below 1 leaves the end open.
void WriteFailures::Fail(int nth, int count) {
  from_ = tried + (nth < 1 ? 1 : nth);
  to_ = count < 1 ? -1 : from_ + count - 1;
}

void WriteFailures::Clear() {
  from_ = to_ = 0;
  when = nullptr;
}

bool WriteFailures::Next(const std::string& block) {
  ++tried;
  const bool counted = from_ > 0 && tried >= from_ && (to_ < 0 || tried <= to_);
  return counted || (when && when(block));
}

void FakeSerialPort::Open() {
  ++opens;
  if (open_) return;
  if (!openError.empty()) throw Error(openError);
  if (openStaysClosed) return;
  open_ = true;
}

void FakeSerialPort::Close() {
  open_ = false;
  rx_.clear();
}

void FakeSerialPort::Write(const uint8_t* data, int count) {
  if (!open_) throw Error(name_ + " is not open");
  if (count <= 0) return;
  const std::string block(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
  if (failures_.Next(block)) {
    if (unplugOnWriteFailure) Close();
    throw Error("Writing to " + name_ + " failed: " + writeFailReason);
  }
  written += block;
  writes.push_back(block);
  if (!onWrite) return;
  // Lets Deliver refuse bytes during the callback; the guard resets it even if onWrite throws.
  writing_ = true;
  struct Writing {
    bool& flag;
    ~Writing() { flag = false; }
  } writing{writing_};
  onWrite(block);
}

void FakeSerialPort::WriteStr(const std::string& bytes) {
  Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string FakeSerialPort::ReadStr(int count) {
  if (!open_ || count <= 0) return {};
  std::string out = rx_.substr(0, static_cast<size_t>(count));
  rx_.erase(0, out.size());
  return out;
}

void FakeSerialPort::Deliver(const std::string& bytes) {
  if (writing_)
    throw std::logic_error(
        "FakeSerialPort::Deliver inside a write: the real port raises the event from the loop, "
        "after the write; answer from a timer");
  if (!open_ || bytes.empty()) return;
  rx_ += bytes;
  if (notifying_) {
    arrivedWhileNotifying_ = true;
    return;
  }
  // Raises the event again for bytes the handler left: with 5 waiting and 2 read, it comes once
  // more with 3. A handler that reads nothing ends the loop, unless more bytes came meanwhile.
  while (open_ && !rx_.empty() && OnRxChar) {
    const size_t waiting = rx_.size();
    arrivedWhileNotifying_ = false;
    notifying_ = true;
    RunHandler([&] { OnRxChar(static_cast<int>(waiting)); });
    notifying_ = false;
    if (!arrivedWhileNotifying_ && rx_.size() == waiting) break;
  }
}

void TcpClientDouble::SetHost(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  host_ = host;
}

std::string TcpClientDouble::HostName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return host_;
}

void TcpClientDouble::Connect(int timeoutMs) {
  ++connects;
  lastTimeoutMs = timeoutMs;
  Disconnect();
  if (HostName().empty()) throw Error("No host given for the TCP connection");
  if (!connectError.empty()) throw Error(connectError);
  // Locked only now, since Disconnect and HostName take the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = true;
  peerClosed_ = false;
  ++generation_;
  rx_.clear();
}

void TcpClientDouble::Disconnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected_) ++generation_;
    connected_ = false;
    rx_.clear();
  }
  cv_.notify_all();
}

// The caller holds mutex_. Bytes received before the peer closed can still be read, so the end
// waits for an empty rx_.
bool TcpClientDouble::EndedFor(uint64_t generation) const {
  return generation != generation_ || !connected_ || (peerClosed_ && rx_.empty());
}

bool TcpClientDouble::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !EndedFor(generation_);
}

void TcpClientDouble::Write(const uint8_t* data, int count) {
  if (!Connected()) throw Error("Not connected to the printer");
  if (count <= 0) return;
  const std::string block(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
  if (failures_.Next(block)) {
    Disconnect();
    throw Error("Sending to the printer failed: " + writeFailReason);
  }
  written += block;
  writes.push_back(block);
  if (onWrite) onWrite(block);
}

void TcpClientDouble::Drop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    peerClosed_ = true;
  }
  cv_.notify_all();
}

int FakeTcpClient::ReadByte() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Remembered so that a reader left over from an earlier connection gets -1 and takes no byte of
  // the new one.
  const uint64_t generation = generation_;
  cv_.wait(lock, [&] { return !rx_.empty() || EndedFor(generation); });
  if (EndedFor(generation)) return -1;
  const uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

void FakeTcpClient::Deliver(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected_ || peerClosed_) return;
    for (char c : bytes) rx_.push_back(static_cast<uint8_t>(c));
  }
  cv_.notify_all();
}

DateTime TestClock::Now() {
  std::tm tm{};
  tm.tm_year = start_.year - 1900;
  tm.tm_mon = start_.month - 1;
  tm.tm_mday = start_.day;
  tm.tm_hour = start_.hour;
  tm.tm_min = start_.minute;
  tm.tm_sec = start_.second;
  // Converted as UTC both ways, so no daylight change can shift the result. A start at
  // 10:00:00.500 with 700 ms gone on the loop gives 10:00:01.200.
  int64_t ms = static_cast<int64_t>(timegm(&tm)) * 1000 + start_.millisecond + (loop_.NowMs() - startMs_);
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm out{};
  gmtime_r(&secs, &out);
  return FromTm(out, static_cast<int>(ms % 1000));
}

int TestRandom::Next(int range) {
  if (range <= 0) return 0;
  state = state * 1103515245u + 12345u;
  // The upper bits are used because the low bits of such a generator repeat after few steps.
  return static_cast<int>((state >> 16) % static_cast<unsigned>(range));
}

}  // namespace platform::testing
