#include "platform/testing/InProcessTcpClient.h"

namespace platform::testing {

int InProcessTcpClient::ReadByte() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t generation = generation_;
  ++readersWaiting_;
  cv_.notify_all();
  // A closed end with bytes still held back is not the end for the loop
  // thread, but this reader gets none of them: it waits for the connection
  // itself to go.
  cv_.wait(lock, [&] { return generation != generation_ || !connected_ || peerClosed_; });
  --readersWaiting_;
  return -1;
}

int InProcessTcpClient::ReadersWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return readersWaiting_;
}

void InProcessTcpClient::Deliver(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected_ || peerClosed_) return;
    for (char c : bytes) rx_.push_back(static_cast<uint8_t>(c));
  }
  Pump();
}

void InProcessTcpClient::Pump() {
  if (pumping_) return;  // the byte being handled comes first
  pumping_ = true;
  struct Pumping {
    bool& flag;
    ~Pumping() { flag = false; }
  } pumping{pumping_};
  while (onByte && (!readsOn || readsOn())) {
    uint8_t b;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (rx_.empty()) break;
      b = rx_.front();
      rx_.pop_front();
    }
    cv_.notify_all();
    onByte(b);
  }
}

}  // namespace platform::testing
