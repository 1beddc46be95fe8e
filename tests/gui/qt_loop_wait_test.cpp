// The Qt loop's descriptor watch: a waiting timer's next tick comes once
// the descriptor turns readable, not before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>

#include "platform/qt/QtLoop.h"

namespace {

TEST(QtLoopWait, AWaitingTimerTicksOnlyOnceItsDescriptorIsReadable) {
  platform::QtLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  platform::Timer poll(loop, 30);
  int ticks = 0;
  bool written = false, writtenAtSecondTick = false;
  poll.OnTimer = [&] {
    if (++ticks == 2) writtenAtSecondTick = written;
    char c;
    while (::read(fds[0], &c, 1) == 1) {
    }
    poll.WaitForReadable(fds[0], 60000);
  };
  poll.SetEnabled(true);
  QTimer::singleShot(300, [&] {
    written = true;
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
  });
  loop.ProcessUntil([&] { return ticks >= 2; });
  EXPECT_TRUE(writtenAtSecondTick) << "no tick before the pipe had something";
  EXPECT_TRUE(poll.Waiting()) << "waiting again";
  poll.SetEnabled(false);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
