// The in-process simulated device on the fake serial port, on the virtual
// loop's clock: what the bridge writes reaches the device at the loop's
// time, and each answer chunk arrives through the port's received-characters
// event once the loop's time has reached it (loop.Advance), never inside the
// write that caused it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "devsim/Device.h"
#include "platform/Loop.h"
#include "platform/VirtualLoop.h"
#include "platform/testing/TestDevices.h"

namespace testsupport {

class SimLink {
 public:
  SimLink(platform::VirtualLoop& loop, platform::testing::FakeSerialPort& port, const devsim::Options& options)
      : loop_(loop), port_(port), device_(devsim::Device::Create(options)), timer_(loop, 0) {
    port_.onWrite = [this](const std::string& bytes) {
      sent.push_back({loop_.NowMs(), bytes});
      device_->Receive(bytes, loop_.NowMs());
      Arm();
    };
    timer_.OnTimer = [this] { DeliverDue(); };
  }
  ~SimLink() { port_.onWrite = nullptr; }
  SimLink(const SimLink&) = delete;
  SimLink& operator=(const SimLink&) = delete;

  devsim::Device& device() { return *device_; }
  devsim::Faults& faults() { return device_->faults(); }
  devsim::ArticleMemory& articles() { return device_->articles(); }
  devsim::Journal& journal() { return device_->journal(); }

  struct Write {
    int64_t atMs;
    std::string bytes;
  };
  // Every block the bridge wrote, with the loop's time.
  std::vector<Write> sent;
  // Every chunk handed to the bridge so far, in order.
  std::vector<std::string> delivered;
  // Cuts the line: answers the device still owes are dropped.
  bool muted = false;
  // Above 0, the port is read only every so many milliseconds, so that what
  // arrived in the meantime comes in one received-characters event, as a
  // busy computer reads a serial line.
  int batchMs = 0;

 private:
  void Arm() {
    const int64_t due = device_->NextDue();
    timer_.SetEnabled(false);
    if (due < 0) return;
    timer_.SetInterval(static_cast<int>(std::max<int64_t>(0, due - loop_.NowMs()) + batchMs));
    timer_.SetEnabled(true);
  }

  void DeliverDue() {
    timer_.SetEnabled(false);
    std::vector<std::string> chunks;
    for (devsim::Chunk& c : device_->Take(loop_.NowMs())) {
      if (muted || c.bytes.empty()) continue;
      if (batchMs > 0 && !chunks.empty())
        chunks.back() += c.bytes;
      else
        chunks.push_back(c.bytes);
    }
    for (const std::string& bytes : chunks) {
      delivered.push_back(bytes);
      port_.Deliver(bytes);
    }
    Arm();
  }

  platform::VirtualLoop& loop_;
  platform::testing::FakeSerialPort& port_;
  std::unique_ptr<devsim::Device> device_;
  platform::Timer timer_;
};

}  // namespace testsupport
