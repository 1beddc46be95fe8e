// A loop for tests in which time moves only when the test says so, or when
// the bridge pauses. Twelve seconds of re-sends take a millisecond.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/Loop.h"

namespace platform {

class VirtualLoop : public EventLoop {
 public:
  explicit VirtualLoop(int64_t startMs = 0) : now_(startMs) {}

  int64_t NowMs() override { return now_; }
  void Sleep(int ms) override;
  void ProcessUntil(const std::function<bool()>& done) override;
  void Post(std::function<void()> fn) override;
  void InvokeBlocking(const std::function<void()>& fn) override;
  void TimerChanged(Timer* timer) override;
  void TimerGone(Timer* timer) override;
  // Watched descriptors are looked at (without waiting) whenever the loop
  // runs posted work: before and between the timers Advance fires, and in
  // a modal loop.
  int WatchReadable(int fd, std::function<void()> ready) override;
  void Unwatch(int id) override;
  int Watches() const { return static_cast<int>(watches_.size()); }

  // Moves time forward by ms, firing every timer that falls due on the way,
  // in deadline order, and running posted work in between.
  void Advance(int64_t ms);
  // Runs posted work (and work handed over from other threads) until none is left.
  void RunPending();
  // Waits (in real time, up to timeoutMs) until another thread hands over
  // work, then runs it. For tests with a real reader thread.
  bool WaitForWork(int timeoutMs);

  // Sum of all blocking pauses so far.
  int64_t PausedMs() const { return paused_; }
  // Longest a modal loop may wait for a timer before the test is stuck.
  int64_t modalLimitMs = 10 * 60 * 1000;

 private:
  Timer* NextDue(int64_t limit);
  bool RunOne();
  bool PollWatches();

  int64_t now_;
  int64_t paused_ = 0;
  std::vector<Timer*> timers_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
  std::map<int, std::pair<int, std::function<void()>>> watches_;  // id: descriptor, ready
  int nextWatch_ = 1;
};

}  // namespace platform
