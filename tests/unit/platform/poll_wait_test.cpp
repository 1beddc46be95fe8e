// The folder poll on empty folders waits for the file system's word of a
// change instead of ticking, and still takes a finished file at the next
// tick time after it appears, in name order, as a ticking poll does.
#include <string>

#include "unit/intake/IntakeFixture.h"

namespace {

using intake_test::Crlf;
using intake_test::Header;
using intake_test::Item;
using intake_test::Pay;

struct CountingDisk : platform::DiskFileSystem {
  int listings = 0;
  std::vector<platform::DirEntry> List(const std::string& folder) override {
    ++listings;
    return DiskFileSystem::List(folder);
  }
};

struct PollWaitTest : intake_test::IntakeFixture {
  CountingDisk counting;
  int ticks = 0;
  void SetUp() override {
    fsUsed = &counting;
    IntakeFixture::SetUp();
    // Every tick of the poll, counted on its way in.
    auto poll = f().Timer.OnTimer;
    f().Timer.OnTimer = [this, poll] {
      ++ticks;
      poll();
    };
  }
  std::string Receipt() { return Crlf({Header(), Item(10000, 1000), Pay(10000, 0)}); }
};

TEST_F(PollWaitTest, EmptyFoldersAreNotLookedAtUntilAFileComesAndTheFileIsTakenAtTheNextTickTime) {
  Tick();
  const int64_t start = loop.NowMs();
  EXPECT_TRUE(f().Timer.Waiting());
  const int before = ticks;
  loop.Advance(1500);
  EXPECT_EQ(ticks, before) << "no tick while the folders stay empty";
  EXPECT_TRUE(f().Timer.Enabled());

  // A receipt written at a time between two tick times is taken at the
  // next one; a second receipt waits for its own tick, in name order.
  loop.Advance(10);
  Write(bon + "/00002.bon", Receipt());
  Write(bon + "/00001.bon", Receipt());
  loop.Advance(19);
  EXPECT_EQ(f().receipt.bonFileName, "");
  loop.Advance(1);
  EXPECT_EQ(f().receipt.bonFileName, "00001.bon");
  EXPECT_EQ((loop.NowMs() - start) % 30, 0) << "on the poll's tick times";
}

TEST_F(PollWaitTest, AWaitingPollLooksAgainAfterTwoSecondsAtTheLatest) {
  Tick();
  loop.Advance(platform::DiskFileSystem::kFullListingMs + 30);
  EXPECT_EQ(ticks, 2) << "the tick that started the wait and the one that ended it";
  EXPECT_TRUE(f().Timer.Waiting()) << "and waits again";
}

TEST_F(PollWaitTest, AFileSystemWithoutNotificationKeepsThePollTicking) {
  // The receipt folder on a file system whose changes cannot be watched:
  // what the fixture's poll would do on a network share.
  struct Blind : CountingDisk {
    std::optional<PollWait> WaitForChange(const std::vector<std::string>&) override { return std::nullopt; }
  } blind;
  fsUsed = &blind;
  Build();
  auto poll = f().Timer.OnTimer;
  f().Timer.OnTimer = [this, poll] {
    ++ticks;
    poll();
  };
  Tick();
  loop.Advance(300);
  EXPECT_EQ(ticks, 11);
  EXPECT_FALSE(f().Timer.Waiting());
}

}  // namespace
