// The printer's TCP reader on loopback: bytes handed to the loop thread one
// at a time and in order, the reader held while the handling waits for the
// operator, and its end with the connection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "platform/TcpClientPosix.h"
#include "printer/ClientThread.h"
#include "support/TestBridge.h"

namespace {

using qt_test::LoopbackServer;

struct ReaderFixture : ::testing::Test,
                       testsupport::BasicTestBridge<platform::testing::ScriptedHost, platform::PosixTcpClient> {
  std::unique_ptr<LoopbackServer> server;

  // What the handling saw at each byte: the buffer as it stood.
  std::vector<std::string> seen;

  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-reader"));
    ErrorsToHost();
    server = std::make_unique<LoopbackServer>();
    CreateApp();
    f().modelIndex = 4;
    f().hostAddress = "127.0.0.1";
    app->FrmKonf.rbIP.SetChecked(true);
  }
  void TearDown() override {
    // The window goes with a reader still blocked in its read.
    app.reset();
    server.reset();
    Dismantle();
  }

  // A reader on an open connection whose handling records the buffer and,
  // like a handler that sends the next frame, sets answerPending.
  std::shared_ptr<TClientHandleThread> StartReader(std::function<void()> extra = {}) {
    tcp.SetHost("127.0.0.1");
    tcp.Connect(3000);
    EXPECT_TRUE(server->Accept());
    auto reader = TClientHandleThread::Create(f(), [this, extra] {
      seen.emplace_back(reinterpret_cast<const char*>(f().link.rxBuffer), static_cast<size_t>(f().link.rxLength));
      f().link.answerPending = true;
      if (extra) extra();
    });
    f().clientThread = reader;
    EXPECT_TRUE(reader->Suspended());
    reader->Resume();
    return reader;
  }

  // Runs handed-over work until the handling has seen n bytes.
  bool PumpUntilSeen(size_t n) {
    for (int i = 0; i < 100 && seen.size() < n; ++i) loop.WaitForWork(50);
    return seen.size() >= n;
  }
};

TEST_F(ReaderFixture, BytesHandedOverOneAtATimeInOrder) {
  f().link.answerPending = true;
  auto reader = StartReader();
  // Garbage, then a short answer: the garbage byte is dropped before the
  // handling runs, the answer gathers byte by byte.
  server->Send(std::string("\x41\x5F\x84\x02\x00\x00\x0D", 7));
  ASSERT_TRUE(PumpUntilSeen(7));
  const std::string answer("\x5F\x84\x02\x00\x00\x0D", 6);
  std::vector<std::string> expected{""};
  for (size_t i = 1; i <= answer.size(); ++i) expected.push_back(answer.substr(0, i));
  EXPECT_EQ(seen, expected);
  // Cleared after each byte's handling, also when that handling set it.
  EXPECT_FALSE(f().link.answerPending);
  EXPECT_FALSE(reader->Finished());
}

TEST_F(ReaderFixture, ReaderWaitsWhileTheHandlingAsksTheOperator) {
  size_t seenWhileAsking = 0;
  host.On("Greska", "", "", [&](platform::TForm&) {
    // Give the reader every chance to hand over the second byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    loop.RunPending();
    seenWhileAsking = seen.size();
  });
  StartReader([this] {
    if (seen.size() == 1) app->Dialog.Prikazi("Greska", "pitanje");
  });
  server->Send(std::string("\x5F\x60", 2));
  ASSERT_TRUE(PumpUntilSeen(2));
  EXPECT_EQ(seenWhileAsking, 1u);
  EXPECT_EQ(seen.back(), std::string("\x5F\x60", 2));
}

TEST_F(ReaderFixture, ReaderDoesNotReadWhileTheLinkIsSerial) {
  app->FrmKonf.rbCOM.SetChecked(true);
  StartReader();
  server->Send(std::string("\x5F", 1));
  for (int i = 0; i < 6; ++i) loop.WaitForWork(50);
  EXPECT_TRUE(seen.empty());
  app->FrmKonf.rbIP.SetChecked(true);
  EXPECT_TRUE(PumpUntilSeen(1));
}

TEST_F(ReaderFixture, DroppedConnectionEndsTheReaderAndAReconnectStartsAnother) {
  f().OtvoriTcp(false);
  ASSERT_TRUE(server->Accept());
  auto first = f().clientThread;
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->Suspended());
  EXPECT_TRUE(tcp.Connected());

  server->ClosePeer();
  for (int i = 0; i < 40 && !first->Finished(); ++i) loop.WaitForWork(50);
  EXPECT_TRUE(first->WaitFor(2000));
  EXPECT_TRUE(host.shown.empty());  // silently

  const int64_t paused = loop.PausedMs();
  f().OtvoriTcp(true);
  ASSERT_TRUE(server->Accept());
  EXPECT_EQ(loop.PausedMs() - paused, 1000);
  auto second = f().clientThread;
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->Finished());
  EXPECT_TRUE(tcp.Connected());
}

TEST_F(ReaderFixture, ReconnectEndsTheReaderOfTheOpenConnection) {
  f().OtvoriTcp(false);
  ASSERT_TRUE(server->Accept());
  auto first = f().clientThread;
  f().OtvoriTcp(true);
  EXPECT_TRUE(first->Finished());
  ASSERT_TRUE(server->Accept());
  EXPECT_TRUE(tcp.Connected());
  EXPECT_FALSE(f().clientThread->Finished());
}

TEST_F(ReaderFixture, FailedConnectLeavesNoReader) {
  server.reset();  // nobody listens on that port any more
  setenv("BRELINT_TCP_PORT", "1", 1);
  EXPECT_THROW(f().OtvoriTcp(false), platform::Error);
  EXPECT_FALSE(f().clientThread);
  unsetenv("BRELINT_TCP_PORT");
}

}  // namespace
