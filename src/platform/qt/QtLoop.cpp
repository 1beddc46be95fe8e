#include "platform/qt/QtLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

namespace platform {

QtLoop::QtLoop() { clock_.start(); }

QtLoop::~QtLoop() {
  for (auto& [timer, qt] : timers_) delete qt;
  for (auto& [id, notifier] : watches_) delete notifier;
}

int64_t QtLoop::NowMs() { return clock_.elapsed(); }

void QtLoop::Sleep(int ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

int64_t QtLoop::NowUs() { return clock_.nsecsElapsed() / 1000; }

void QtLoop::SleepUs(int64_t us) {
  using Clock = std::chrono::steady_clock;
  if (us <= 0) return;
  // The kernel wakes a sleeping thread some tens of microseconds after its
  // time (its timer slack and the wake-up itself), on every pause of a
  // receipt's lines: the last stretch is waited out on the clock instead.
  constexpr std::chrono::microseconds kWatched{200};
  const Clock::time_point end = Clock::now() + std::chrono::microseconds(us);
  if (us > kWatched.count()) std::this_thread::sleep_until(end - kWatched);
  while (Clock::now() < end) {
  }
}

void QtLoop::ProcessUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  while (!done()) loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec);
}

void QtLoop::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &context_, [fn = std::move(fn)] { RunHandler(fn); }, Qt::QueuedConnection);
}

void QtLoop::InvokeBlocking(const std::function<void()>& fn) {
  if (QThread::currentThread() == context_.thread()) {
    RunHandler(fn);
    return;
  }
  QMetaObject::invokeMethod(
      &context_, [&fn] { RunHandler(fn); }, Qt::BlockingQueuedConnection);
}

void QtLoop::TimerChanged(Timer* timer) {
  QTimer*& qt = timers_[timer];
  if (!qt) {
    qt = new QTimer();
    qt->setTimerType(Qt::PreciseTimer);
    QObject::connect(qt, &QTimer::timeout, [timer] { timer->Fire(); });
  }
  if (!timer->Enabled()) {
    qt->stop();
    return;
  }
  int64_t wait = timer->Due() - NowMs();
  qt->setSingleShot(true);
  qt->start(static_cast<int>(wait < 0 ? 0 : wait));
}

void QtLoop::TimerGone(Timer* timer) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  delete it->second;
  timers_.erase(it);
}

}  // namespace platform

namespace platform {

int QtLoop::WatchReadable(int fd, std::function<void()> ready) {
  const int id = nextWatch_++;
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, &context_, [ready = std::move(ready)] { RunHandler(ready); });
  watches_[id] = notifier;
  return id;
}

void QtLoop::Unwatch(int id) {
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  // Often called from the notifier's own signal: it goes once that returns.
  it->second->setEnabled(false);
  it->second->deleteLater();
  watches_.erase(it);
}

}  // namespace platform
