// The Qt application object the real devices need, created once per test
// program, and a bounded wait that runs Qt's events.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <thread>

namespace qt_test {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "brelint_qt_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs Qt's events until done() holds or timeoutMs (real time) have passed.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qt_test
