#include "platform/VirtualLoop.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>

namespace platform {

void VirtualLoop::Sleep(int ms) {
  if (ms <= 0) return;
  now_ += ms;
  paused_ += ms;
}

void VirtualLoop::TimerChanged(Timer* timer) {
  if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(timer);
}

void VirtualLoop::TimerGone(Timer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

Timer* VirtualLoop::NextDue(int64_t limit) {
  Timer* best = nullptr;
  for (Timer* t : timers_) {
    if (!t->Enabled() || t->Due() > limit) continue;
    if (!best || t->Due() < best->Due()) best = t;
  }
  return best;
}

void VirtualLoop::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

void VirtualLoop::InvokeBlocking(const std::function<void()>& fn) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  Post([fn, done] {
    RunHandler(fn);
    done->set_value();
  });
  finished.wait();
}

bool VirtualLoop::RunOne() {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (posted_.empty()) return false;
    fn = std::move(posted_.front());
    posted_.pop_front();
  }
  RunHandler(fn);
  return true;
}

void VirtualLoop::RunPending() {
  while (RunOne()) {
  }
}

bool VirtualLoop::WaitForWork(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !posted_.empty(); }))
      return false;
  }
  RunPending();
  return true;
}

void VirtualLoop::Advance(int64_t ms) {
  const int64_t target = now_ + ms;
  RunPending();
  while (Timer* t = NextDue(target)) {
    if (t->Due() > now_) now_ = t->Due();
    t->Fire();
    RunPending();
  }
  if (target > now_) now_ = target;
  RunPending();
}

void VirtualLoop::ProcessUntil(const std::function<bool()>& done) {
  const int64_t limit = now_ + modalLimitMs;
  while (!done()) {
    if (RunOne()) continue;
    Timer* t = NextDue(limit);
    if (!t) throw std::logic_error("modal loop would wait for ever: nothing can close it");
    if (t->Due() > now_) now_ = t->Due();
    t->Fire();
  }
}

}  // namespace platform
