// The message loop of the bridge: timers, blocking pauses, modal loops and
// hand-over from other threads. Everything of the bridge runs on the loop's
// thread; the bridge never reads a clock or sleeps by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Timer;

class EventLoop {
 public:
  virtual ~EventLoop();

  // Milliseconds on a monotonic clock.
  virtual int64_t NowMs() = 0;

  // Blocking pause of the loop thread: no timer tick and no event is
  // delivered while it lasts.
  virtual void Sleep(int ms) = 0;

  // Runs the loop (timers, posted work, device events) until done() is true.
  // This is what a modal window does while it is showing.
  virtual void ProcessUntil(const std::function<bool()>& done) = 0;

  // Queues work for the loop thread. Safe from any thread.
  virtual void Post(std::function<void()> fn) = 0;

  // From another thread: runs fn on the loop thread and returns once it has
  // finished. Delivered also while a modal loop runs.
  virtual void InvokeBlocking(const std::function<void()>& fn) = 0;

  // Timer bookkeeping, called by Timer.
  virtual void TimerChanged(Timer* timer) = 0;
  virtual void TimerGone(Timer* timer) = 0;
};

// Every event handler of the bridge runs through this: an exception that
// ends a handler is shown by the error display, as the toolkit's default
// handler does, and the loop goes on.
void RunHandler(const std::function<void()>& fn);
void SetErrorDisplay(std::function<void(const std::string&)> display);

// A toolkit-style timer. Enabling an enabled timer keeps its countdown;
// disabling and enabling again starts a new interval. Ticks run on the
// loop thread; a tick may disable its own timer or any other.
class Timer {
 public:
  Timer(EventLoop& loop, int intervalMs);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int Interval() const { return interval_; }
  void SetInterval(int ms);

  // Deadline of the next tick (loop milliseconds); valid while enabled.
  int64_t Due() const { return due_; }
  void Fire();  // called by the loop when Due() has passed

  std::function<void()> OnTimer;

 private:
  EventLoop& loop_;
  int interval_;
  bool enabled_ = false;
  int64_t due_ = 0;
};

}  // namespace platform
