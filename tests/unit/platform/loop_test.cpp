#include <gtest/gtest.h>

#include "platform/VirtualLoop.h"

using platform::Timer;
using platform::VirtualLoop;

TEST(VirtualLoop, TimersTickInDeadlineOrderAndMayStopEachOther) {
  VirtualLoop loop;
  Timer poll(loop, 30), answer(loop, 3000);
  std::vector<std::string> ticks;
  poll.OnTimer = [&] { ticks.push_back("poll@" + std::to_string(loop.NowMs())); };
  answer.OnTimer = [&] {
    ticks.push_back("answer@" + std::to_string(loop.NowMs()));
    answer.SetEnabled(false);  // one-shot in use
    poll.SetEnabled(false);
  };
  poll.SetEnabled(true);
  answer.SetEnabled(true);
  loop.Advance(10000);
  ASSERT_EQ(ticks.size(), 101u);
  EXPECT_EQ(ticks.front(), "poll@30");
  EXPECT_EQ(ticks[99], "poll@3000");  // due at the same time: the earlier registered first
  EXPECT_EQ(ticks.back(), "answer@3000");
}

TEST(VirtualLoop, PausesMoveTimeWithoutTicks) {
  VirtualLoop loop;
  Timer t(loop, 100);
  int ticks = 0;
  t.OnTimer = [&] {
    ++ticks;
    loop.Sleep(250);  // a blocking pause inside a tick
  };
  t.SetEnabled(true);
  loop.Advance(100);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(loop.NowMs(), 350);
  EXPECT_EQ(loop.PausedMs(), 250);
}

TEST(VirtualLoop, EnablingAnEnabledTimerKeepsItsCountdown) {
  VirtualLoop loop;
  Timer t(loop, 3000);
  int ticks = 0;
  t.OnTimer = [&] { ++ticks; };
  t.SetEnabled(true);
  loop.Advance(2000);
  t.SetEnabled(true);
  loop.Advance(1000);
  EXPECT_EQ(ticks, 1);
  t.SetEnabled(false);
  t.SetEnabled(true);  // a new interval from now
  loop.Advance(2999);
  EXPECT_EQ(ticks, 1);
  loop.Advance(1);
  EXPECT_EQ(ticks, 2);
}
