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

  // The same clock and pause to the microsecond, for a pause counted from
  // an earlier moment: whole milliseconds would end it up to one early or
  // late. A loop with a coarser clock rounds the pause up.
  virtual int64_t NowUs() { return NowMs() * 1000; }
  virtual void SleepUs(int64_t us) {
    if (us > 0) Sleep(static_cast<int>((us + 999) / 1000));
  }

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

  // Calls ready on the loop thread once fd has something to read, and again
  // each turn while it has, until Unwatch. The id, or 0 where the loop
  // watches no descriptors.
  virtual int WatchReadable(int fd, std::function<void()> ready);
  virtual void Unwatch(int id);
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

  // For a tick that found nothing to do and knows that nothing can come
  // before fd turns readable: the timer stays enabled, but its next tick
  // waits for fd and then comes at the first of its tick times (counted on
  // from the last tick) after that; at the latest it comes maxMs from now.
  // The next tick, disabling or a new interval end the wait. Where the
  // loop watches no descriptors the timer goes on ticking.
  void WaitForReadable(int fd, int maxMs);
  bool Waiting() const { return watch_ != 0; }

  std::function<void()> OnTimer;

 private:
  void EndWait();
  void Readable();

  EventLoop& loop_;
  int interval_;
  bool enabled_ = false;
  int64_t due_ = 0;
  int watch_ = 0;
  int64_t tickTime_ = 0;  // the tick time the wait put off
};

}  // namespace platform
