/*
 * Runs timers, posted work and descriptor callbacks on a simulated clock, so real time passes only
 * where another thread is waited for. Advance and ProcessUntil jump now_ to the next deadline and
 * fire that timer; between timers they run posted work and poll the watches. The queue is guarded
 * by mutex_ and may be filled from other threads, while the clock, timers and watches have no lock
 * and belong to the loop thread.
 */
#include "platform/VirtualLoop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>

namespace platform {

// Moves the clock without firing anything; timers passed over fire late, at the next Advance or
// ProcessUntil.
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

// Must come from a thread other than the one running the loop, which would otherwise wait for
// itself.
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

int VirtualLoop::WatchReadable(int fd, std::function<void()> ready) {
  const int id = nextWatch_++;
  watches_[id] = {fd, std::move(ready)};
  return id;
}

void VirtualLoop::Unwatch(int id) { watches_.erase(id); }

bool VirtualLoop::PollWatches() {
  if (watches_.empty()) return false;
  std::vector<int> ids;
  std::vector<pollfd> fds;
  for (const auto& [id, w] : watches_) {
    ids.push_back(id);
    fds.push_back({w.first, POLLIN, 0});
  }
  if (::poll(fds.data(), fds.size(), 0) <= 0) return false;
  bool any = false;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
    auto it = watches_.find(ids[i]);
    if (it == watches_.end()) continue;  // unwatched by an earlier one
    // A copy, because the callback may unwatch itself and so destroy the stored function while it
    // runs.
    const std::function<void()> ready = it->second.second;
    RunHandler(ready);
    any = true;
  }
  return any;
}

void VirtualLoop::RunPending() {
  while (RunOne()) {
  }
  if (!PollWatches()) return;
  while (RunOne()) {
  }
}

bool VirtualLoop::WaitForWork(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !posted_.empty(); })) return false;
  }
  RunPending();
  return true;
}

void VirtualLoop::Advance(int64_t ms) {
  const int64_t target = now_ + ms;
  RunPending();
  while (Timer* t = NextDue(target)) {
    // A handler that slept can leave a deadline in the past, and the clock must not go back. From
    // 0, Advance(100) with timers due at 40 and 90 and a Sleep(80) in the first fires the second
    // at 120 and ends at 120.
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
    if (RunOne() || PollWatches()) continue;
    Timer* t = NextDue(limit);
    if (!t) throw std::logic_error("modal loop would wait for ever: nothing can close it");
    if (t->Due() > now_) now_ = t->Due();
    t->Fire();
  }
}

}  // namespace platform
