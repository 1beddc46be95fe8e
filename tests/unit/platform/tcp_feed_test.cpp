// The printer's link in process: bytes from an InProcessTcpClient reach the
// form the way the TCP reader hands them over, without the reader thread,
// and the bridge's own connect leaves its reader parked out of the way.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/InProcessTcpClient.h"
#include "printer/ClientThread.h"
#include "support/TcpFeed.h"
#include "support/TestBridge.h"

namespace {

struct TcpFeedTest
    : ::testing::Test,
      testsupport::BasicTestBridge<platform::testing::ScriptedHost, platform::testing::InProcessTcpClient> {
  // The buffer as the handling saw it at each byte.
  std::vector<std::string> seen;

  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-tcpfeed"));
    CaptureErrors();
    CreateApp();
    f().modelIndex = 4;
    f().hostAddress = "127.0.0.1";
    app->FrmKonf.rbIP.SetChecked(true);
  }
  void TearDown() override { Dismantle(); }

  // Like a handler that sends the next frame, it sets answerPending.
  void Record() {
    seen.emplace_back(reinterpret_cast<const char*>(f().link.rxBuffer), static_cast<size_t>(f().link.rxLength));
    f().link.answerPending = true;
  }
  void Connect() {
    tcp.SetHost("127.0.0.1");
    tcp.Connect(3000);
    testsupport::ReadInProcess(tcp, f(), [this] { Record(); });
  }
};

TEST_F(TcpFeedTest, BytesAreHandedOverOneAtATimeAsTheReaderDoes) {
  f().link.answerPending = true;
  Connect();
  EXPECT_FALSE(f().link.answerPending) << "cleared as a reader starts";
  // Garbage, then a short answer: the garbage byte is dropped before the
  // handling runs, the answer gathers byte by byte.
  tcp.Deliver(std::string("\x41\x5F\x84\x02\x00\x00\x0D", 7));
  const std::string answer("\x5F\x84\x02\x00\x00\x0D", 6);
  std::vector<std::string> expected{""};
  for (size_t i = 1; i <= answer.size(); ++i) expected.push_back(answer.substr(0, i));
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(f().link.answerPending) << "cleared after each byte's handling, also when it set it";
}

TEST_F(TcpFeedTest, AFaultInTheHandlingEndsOnlyThatByte) {
  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  testsupport::ReadInProcess(tcp, f(), [this] {
    Record();
    if (seen.size() == 1) throw std::runtime_error("bad answer");
  });
  tcp.Deliver("\x5F\x60");
  EXPECT_EQ(errors, std::vector<std::string>{"bad answer"});
  EXPECT_EQ(seen.back(), "\x5F\x60");
  EXPECT_FALSE(f().link.answerPending);
}

TEST_F(TcpFeedTest, BytesWaitWhileTheLinkIsSerial) {
  Connect();
  app->FrmKonf.rbCOM.SetChecked(true);
  tcp.Deliver("\x5F");
  EXPECT_TRUE(seen.empty());
  app->FrmKonf.rbIP.SetChecked(true);
  tcp.Pump();
  EXPECT_EQ(seen, std::vector<std::string>{"\x5F"});
}

TEST_F(TcpFeedTest, TheBridgesOwnConnectLeavesItsReaderParked) {
  f().OtvoriTcp(false);
  ASSERT_TRUE(testsupport::ParkReader(loop, tcp));
  auto first = f().clientThread;
  testsupport::ReadInProcess(tcp, f(), [this] { Record(); });
  tcp.Deliver("\x5F");
  EXPECT_EQ(seen, std::vector<std::string>{"\x5F"});
  EXPECT_FALSE(first->Finished());

  // A reconnect ends the parked reader and parks the next one.
  f().OtvoriTcp(true);
  EXPECT_TRUE(first->Finished());
  ASSERT_TRUE(testsupport::ParkReader(loop, tcp));
  EXPECT_NE(f().clientThread, first);
  tcp.Deliver("\x60");
  EXPECT_EQ(seen.back(), "\x5F\x60");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
