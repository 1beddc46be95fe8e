#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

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

namespace {

// A pipe whose read end a timer can wait on.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Write() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void DrainAll() {
    char c;
    while (::read(fds[0], &c, 1) == 1) {
    }
  }
};

}  // namespace

TEST(VirtualLoop, AWaitingTimerTicksAtItsNextTickTimeOnceTheDescriptorIsReadable) {
  VirtualLoop loop;
  Pipe pipe;
  Timer poll(loop, 30);
  std::vector<int64_t> ticks;
  // A poll that reads what is there and then waits for more; the pipe is
  // its folder.
  poll.OnTimer = [&] {
    ticks.push_back(loop.NowMs());
    pipe.DrainAll();
    poll.WaitForReadable(pipe.fds[0], 2000);
  };
  poll.SetEnabled(true);
  loop.Advance(30);
  ASSERT_EQ(ticks, std::vector<int64_t>{30});
  EXPECT_TRUE(poll.Waiting());
  EXPECT_TRUE(poll.Enabled()) << "waiting is not stopped";

  loop.Advance(990);
  EXPECT_EQ(ticks.size(), 1u) << "no tick while nothing is readable";
  pipe.Write();  // at 1020, a tick time
  loop.Advance(30);
  EXPECT_EQ(ticks, (std::vector<int64_t>{30, 1020})) << "a tick at once, then waiting again";
  loop.Advance(5);
  pipe.Write();  // at 1055, between two tick times
  loop.Advance(100);
  EXPECT_EQ(ticks, (std::vector<int64_t>{30, 1020, 1080}));

  // Without a change the wait ends at the latest 2000 ms on, on a tick time.
  loop.Advance(2100);
  EXPECT_EQ(ticks, (std::vector<int64_t>{30, 1020, 1080, 1080 + 2010}));
  EXPECT_EQ(loop.Watches(), 1);
}

TEST(VirtualLoop, DisablingOrANewIntervalEndsTheWaitAndTheTimerTicksAsBefore) {
  struct Case {
    const char* what;
    std::function<void(Timer&)> end;
    int64_t firstTick;  // after the end at 500
  };
  const std::vector<Case> cases = {
      {"disabled and enabled again", [](Timer& t) { t.SetEnabled(false), t.SetEnabled(true); }, 530},
      {"a new interval", [](Timer& t) { t.SetInterval(40); }, 540},
  };
  for (const Case& c : cases) {
    VirtualLoop loop;
    Pipe pipe;
    Timer poll(loop, 30);
    std::vector<int64_t> ticks;
    poll.OnTimer = [&] { ticks.push_back(loop.NowMs()); };
    poll.SetEnabled(true);
    loop.Advance(30);
    poll.WaitForReadable(pipe.fds[0], 2000);
    loop.Advance(470);
    EXPECT_EQ(ticks.size(), 1u) << c.what;
    c.end(poll);
    EXPECT_FALSE(poll.Waiting()) << c.what;
    EXPECT_EQ(loop.Watches(), 0) << c.what;
    loop.Advance(100);
    ASSERT_GE(ticks.size(), 2u) << c.what;
    EXPECT_EQ(ticks[1], c.firstTick) << c.what;
  }
}

TEST(EventLoop, ALoopWithoutDescriptorWatchesKeepsTheTimerTicking) {
  // The virtual loop's timers, with the descriptor watches of the base.
  struct NoWatches : VirtualLoop {
    int WatchReadable(int fd, std::function<void()> ready) override {
      return EventLoop::WatchReadable(fd, std::move(ready));
    }
  } loop;
  Pipe pipe;
  Timer poll(loop, 30);
  int ticks = 0;
  poll.OnTimer = [&] {
    ++ticks;
    poll.WaitForReadable(pipe.fds[0], 2000);
  };
  poll.SetEnabled(true);
  loop.Advance(300);
  EXPECT_EQ(ticks, 10);
  EXPECT_FALSE(poll.Waiting());
}
