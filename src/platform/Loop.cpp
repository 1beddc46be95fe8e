/*
 * Keeps the deadline of a timer and tells the loop when it moves. A wait swaps the coming ticks
 * for a watch on a descriptor, and EndWait is the one place that drops that watch. Handlers run
 * through RunHandler, which keeps a standard exception from reaching the loop.
 */
#include "platform/Loop.h"

#include <exception>
#include <utility>

namespace platform {

EventLoop::~EventLoop() = default;

int EventLoop::WatchReadable(int, std::function<void()>) { return 0; }
void EventLoop::Unwatch(int) {}

namespace {
std::function<void(const std::string&)>& ErrorDisplay() {
  static std::function<void(const std::string&)> display;
  return display;
}
}  // namespace

void SetErrorDisplay(std::function<void(const std::string&)> display) { ErrorDisplay() = std::move(display); }

void RunHandler(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (ErrorDisplay()) ErrorDisplay()(e.what());
  }
}

Timer::Timer(EventLoop& loop, int intervalMs) : loop_(loop), interval_(intervalMs) {}

Timer::~Timer() {
  EndWait();
  loop_.TimerGone(this);
}

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  EndWait();
  enabled_ = on;
  if (on) due_ = loop_.NowMs() + interval_;
  loop_.TimerChanged(this);
}

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  EndWait();
  interval_ = ms;
  if (enabled_) {
    due_ = loop_.NowMs() + interval_;
    loop_.TimerChanged(this);
  }
}

void Timer::Fire() {
  if (!enabled_) return;
  EndWait();
  // The next interval counts from this tick, as a toolkit timer does.
  due_ = loop_.NowMs() + interval_;
  loop_.TimerChanged(this);
  // Comes last, so that a handler that disables or re-times this timer has the final word on due_.
  if (OnTimer) RunHandler(OnTimer);
}

void Timer::WaitForReadable(int fd, int maxMs) {
  // The rounding to tick times divides by the interval, so zero must not get past here.
  if (!enabled_ || interval_ <= 0 || fd < 0) return;
  EndWait();
  watch_ = loop_.WatchReadable(fd, [this] { Readable(); });
  if (watch_ == 0) return;
  tickTime_ = due_;
  const int64_t latest = loop_.NowMs() + maxMs;
  if (latest > due_) due_ += (latest - due_ + interval_ - 1) / interval_ * interval_;
  loop_.TimerChanged(this);
}

void Timer::Readable() {
  if (watch_ == 0) return;
  EndWait();
  const int64_t now = loop_.NowMs();
  int64_t next = tickTime_;
  // Goes to the first tick time not before now: from 1000 with interval 200 at 1450, it adds 649 /
  // 200 * 200 = 600, giving 1600.
  if (now > next) next += (now - next + interval_ - 1) / interval_ * interval_;
  if (next < due_) {
    due_ = next;
    loop_.TimerChanged(this);
  }
}

void Timer::EndWait() {
  if (watch_ == 0) return;
  const int id = watch_;
  // Cleared before the call, so that a nested EndWait or Readable finds no wait left.
  watch_ = 0;
  loop_.Unwatch(id);
}

}  // namespace platform
