#include "platform/Loop.h"

#include <exception>
#include <utility>

namespace platform {

EventLoop::~EventLoop() = default;

namespace {
std::function<void(const std::string&)>& ErrorDisplay() {
  static std::function<void(const std::string&)> display;
  return display;
}
}  // namespace

void SetErrorDisplay(std::function<void(const std::string&)> display) {
  ErrorDisplay() = std::move(display);
}

void RunHandler(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (ErrorDisplay()) ErrorDisplay()(e.what());
  }
}

Timer::Timer(EventLoop& loop, int intervalMs) : loop_(loop), interval_(intervalMs) {}

Timer::~Timer() { loop_.TimerGone(this); }

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) due_ = loop_.NowMs() + interval_;
  loop_.TimerChanged(this);
}

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (enabled_) {
    due_ = loop_.NowMs() + interval_;
    loop_.TimerChanged(this);
  }
}

void Timer::Fire() {
  if (!enabled_) return;
  // The next interval counts from this tick, as a toolkit timer does.
  due_ = loop_.NowMs() + interval_;
  loop_.TimerChanged(this);
  if (OnTimer) RunHandler(OnTimer);
}

}  // namespace platform
