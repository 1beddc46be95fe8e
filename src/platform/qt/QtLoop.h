// The message loop on Qt's event loop: timers are QTimers, a pause blocks
// the thread, a modal loop is a nested QEventLoop, and work handed over from
// another thread is a blocking queued call.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <map>

#include "platform/Loop.h"

class QSocketNotifier;
class QTimer;

namespace platform {

class QtLoop : public EventLoop {
 public:
  QtLoop();
  ~QtLoop() override;

  int64_t NowMs() override;
  void Sleep(int ms) override;
  int64_t NowUs() override;
  void SleepUs(int64_t us) override;
  void ProcessUntil(const std::function<bool()>& done) override;
  void Post(std::function<void()> fn) override;
  void InvokeBlocking(const std::function<void()>& fn) override;
  void TimerChanged(Timer* timer) override;
  void TimerGone(Timer* timer) override;
  // A QSocketNotifier on the descriptor.
  int WatchReadable(int fd, std::function<void()> ready) override;
  void Unwatch(int id) override;

 private:
  QElapsedTimer clock_;
  QObject context_;
  std::map<Timer*, QTimer*> timers_;
  std::map<int, QSocketNotifier*> watches_;
  int nextWatch_ = 1;
};

}  // namespace platform
