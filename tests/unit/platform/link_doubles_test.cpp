// The link doubles refuse what the real links refuse, with the same kind of
// text, and fail the writes a test asks to fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/InProcessTcpClient.h"
#include "platform/testing/TestDevices.h"

namespace {

using platform::testing::FakeSerialPort;
using platform::testing::FakeTcpClient;
using platform::testing::InProcessTcpClient;

// Runs fn and turns its outcome into text, so that one comparison covers both whether it failed
// and how. Only platform::Error is caught; another exception, such as a std::logic_error, passes
// through and fails the test.
template <typename Fn>
std::string ErrorOf(Fn&& fn) {
  try {
    fn();
  } catch (const platform::Error& e) {
    return e.what();
  }
  return "(none)";
}

// The two overloads give serial and TCP doubles the same call. The TCP client takes a pointer and
// a length, hence the cast in the second one.
void Send(FakeSerialPort& port, const std::string& bytes) { port.WriteStr(bytes); }
void Send(platform::TcpClient& tcp, const std::string& bytes) {
  tcp.Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

// ---- serial port --------------------------------------------------------

TEST(FakeSerialPort, AClosedPortSendsReadsAndHearsNothing) {
  for (bool everOpened : {false, true}) {
    SCOPED_TRACE(everOpened ? "closed again" : "never opened");
    FakeSerialPort port;
    port.SetPortName("COM3");
    int events = 0;
    port.OnRxChar = [&](int) { ++events; };
    if (everOpened) {
      port.Open();
      // With no handler set, "unread" raises no event and stays in the receive buffer. That keeps
      // the event count at 0 and gives Close() something to discard, which the last read of the
      // loop checks.
      port.OnRxChar = nullptr;
      port.Deliver("unread");
      port.OnRxChar = [&](int) { ++events; };
      port.Close();
    }
    EXPECT_EQ(ErrorOf([&] { port.WriteStr("\x5F\x10\x00\x0D"); }), "COM3 is not open");
    // The connection is checked before the length: an empty write is refused on a closed port,
    // though it passes as a no-op on an open one.
    EXPECT_EQ(ErrorOf([&] { port.WriteStr(""); }), "COM3 is not open");
    const uint8_t b = 0xAA;
    EXPECT_EQ(ErrorOf([&] { port.Write(&b, 1); }), "COM3 is not open");
    port.Deliver("\x5F");
    EXPECT_EQ(events, 0);
    EXPECT_EQ(port.ReadStr(10), "");
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(port.written.empty());

    // What was not read before the close is gone after the next open.
    port.Open();
    EXPECT_EQ(port.ReadStr(10), "");
  }
}

TEST(FakeSerialPort, OpeningAnOpenPortDoesNothing) {
  FakeSerialPort port;
  port.SetPortName("COM1");
  port.Open();
  // The error is set while the port is already open. The second Open() must return before it looks
  // at it; after Close() the same call has to report it.
  port.openError = "Cannot open COM1 (/dev/ttyS0): busy";
  EXPECT_NO_THROW(port.Open());
  EXPECT_TRUE(port.Connected());
  // The counter goes up with each call to Open(), even the one that found the port open.
  EXPECT_EQ(port.opens, 2);
  port.Close();
  EXPECT_EQ(ErrorOf([&] { port.Open(); }), "Cannot open COM1 (/dev/ttyS0): busy");
  EXPECT_FALSE(port.Connected());
}

TEST(FakeSerialPort, NothingToSendOrReadIsNoWrite) {
  FakeSerialPort port;
  port.Open();
  int seen = 0;
  port.onWrite = [&](const std::string&) { ++seen; };
  // Armed for the very next write. If one of the three empty writes below counted as a write, it
  // would throw here and raise the tried count above 0.
  port.FailWrite(1);
  const uint8_t b = 0xAA;
  port.Write(&b, 0);
  port.Write(&b, -1);
  port.WriteStr("");
  EXPECT_TRUE(port.writes.empty());
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(port.writeFailures().tried, 0);
  port.onWrite = nullptr;
  port.Deliver("abc");
  // Zero and negative counts take nothing from the buffer, so "abc" is still whole when two bytes
  // are asked for.
  EXPECT_EQ(port.ReadStr(0), "");
  EXPECT_EQ(port.ReadStr(-1), "");
  EXPECT_EQ(port.ReadStr(2), "ab");
}

TEST(FakeSerialPort, BytesLeftOrArrivedDuringTheHandlerGetAnotherEvent) {
  struct Case {
    const char* what;
    std::vector<int> reads;   // bytes the handler reads at each event
    const char* duringFirst;  // delivered from inside the first event
    // With reads {2, 3} the first event reports 5 and the handler takes 2, so a second event
    // reports the 3 left. In the last row 2 bytes are read and 2 arrive, so the buffer holds 5
    // before and after: comparing sizes alone would miss that a second event is due.
    std::vector<int> counts;  // the events' byte counts
    std::string left;         // still waiting afterwards
  } cases[] = {
      {"all read", {5}, "", {5}, ""},
      {"part read", {2, 3}, "", {5, 3}, ""},
      {"none read: no event until more comes", {0}, "", {5}, "abcde"},
      {"arrived while handling", {5, 2}, "fg", {5, 2}, ""},
      {"arrived while handling, as many as read", {2, 5}, "fg", {5, 5}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialPort port;
    port.Open();
    std::vector<int> counts;
    int depth = 0, deepest = 0;
    port.OnRxChar = [&](int count) {
      deepest = std::max(deepest, ++depth);
      const size_t i = counts.size();
      counts.push_back(count);
      // Delivered before the handler reads, so the new bytes queue behind "abcde" and a read of 5
      // leaves exactly "fg".
      if (i == 0 && *c.duringFirst) port.Deliver(c.duringFirst);
      // An event beyond the planned reads takes nothing but is still recorded, so it shows up as a
      // mismatch in counts.
      if (i < c.reads.size()) port.ReadStr(c.reads[i]);
      --depth;
    };
    port.Deliver("abcde");
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(deepest, 1) << "an event never runs inside another";
    port.OnRxChar = nullptr;
    EXPECT_EQ(port.ReadStr(100), c.left);
  }
}

TEST(FakeSerialPort, ADeviceCannotAnswerInsideTheWrite) {
  FakeSerialPort port;
  port.Open();
  port.onWrite = [&](const std::string&) { port.Deliver("\x5F"); };
  // The exception is thrown by Deliver() inside onWrite and has to travel out through WriteStr().
  EXPECT_THROW(port.WriteStr("x"), std::logic_error);
  port.onWrite = nullptr;
  int events = 0;
  port.OnRxChar = [&](int) { ++events; };
  // The write before this one was left by an exception, so this also shows that the port does not
  // go on believing it is inside a write.
  port.Deliver("\x5F");
  EXPECT_EQ(events, 1) << "outside a write, delivery works again";
}

// ---- write failures, on every link double ----------------------------------

TEST(WriteFailures, TheChosenWritesFailAndSendNothing) {
  struct Case {
    const char* what;
    // Fail() takes the first write to fail, counted from the moment of arming, and how many fail
    // from there. Fail(2, 2) lets write 1 out and fails 2 and 3; a count of 0 means no end, so
    // Fail(4, 0) fails 4, 5 and 6. The when function chooses by the bytes instead.
    std::function<void(platform::testing::WriteFailures&)> arm;
    std::string fails;  // of six writes: F fails, . goes out
  } cases[] = {
      {"the next", [](auto& w) { w.Fail(1); }, "F....."},
      {"the second", [](auto& w) { w.Fail(2); }, ".F...."},
      {"two from the second", [](auto& w) { w.Fail(2, 2); }, ".FF..."},
      {"all from the fourth", [](auto& w) { w.Fail(4, 0); }, "...FFF"},
      {"by content", [](auto& w) { w.when = [](const std::string& b) { return b == "2" || b == "4"; }; }, "..F.F."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialPort port;
    port.SetPortName("COM1");
    port.Open();
    port.WriteStr("before");  // counting starts when the failure is set
    port.writes.clear();
    c.arm(port.writeFailures());
    std::string outcome, sent;
    for (int i = 0; i < 6; ++i) {
      const std::string block = std::to_string(i);
      const std::string error = ErrorOf([&] { port.WriteStr(block); });
      if (error == "(none)") {
        outcome += '.';
        sent += block;
      } else {
        outcome += 'F';
        EXPECT_EQ(error, "Writing to COM1 failed: Input/output error");
      }
    }
    EXPECT_EQ(outcome, c.fails);
    // Clearing writes above did not touch written, which still begins with "before". Blocks that
    // failed must be absent from it: for ".FF..." it ends in "0345".
    EXPECT_EQ(port.written, "before" + sent);
    EXPECT_TRUE(port.Connected()) << "a failed write alone leaves the port open";
    port.writeFailures().Clear();
    EXPECT_NO_THROW(port.WriteStr("after"));
  }
}

TEST(WriteFailures, AnUnpluggedPortClosesWithTheFailedWrite) {
  FakeSerialPort port;
  port.SetPortName("COM2");
  port.Open();
  port.unplugOnWriteFailure = true;
  port.writeFailReason = "No such device";
  // One failure is armed. It closes the port, so the second send meets a closed port and gets the
  // other message, and after reopening the third send goes out.
  port.FailWrite();
  EXPECT_EQ(ErrorOf([&] { Send(port, "x"); }), "Writing to COM2 failed: No such device");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(ErrorOf([&] { Send(port, "y"); }), "COM2 is not open");
  port.Open();
  EXPECT_NO_THROW(Send(port, "z"));
  EXPECT_EQ(port.written, "z");
}

// ---- TCP clients -----------------------------------------------------------

template <typename T>
struct TcpDouble : ::testing::Test {
  T tcp;
  // ReadByte in another thread, so that a test can see it end.
  std::future<int> ReadInThread() {
    // A future from std::async waits for its thread when destroyed. The tests keep it in a local
    // variable, so the thread has ended before the fixture and its tcp go away.
    auto f = std::async(std::launch::async, [this] { return tcp.ReadByte(); });
    return f;
  }
  // Bounds the wait, because get() on a read that has not ended would block without limit. Call it
  // before get().
  static bool Ends(std::future<int>& f) { return f.wait_for(std::chrono::seconds(2)) == std::future_status::ready; }
};
using TcpDoubles = ::testing::Types<FakeTcpClient, InProcessTcpClient>;
// Runs every TYPED_TEST below once for each client. The fixture is a template, so its members have
// to be reached through this->.
TYPED_TEST_SUITE(TcpDouble, TcpDoubles);

TYPED_TEST(TcpDouble, RefusesWhatTheRealClientRefuses) {
  auto& tcp = this->tcp;
  EXPECT_EQ(ErrorOf([&] { Send(tcp, "x"); }), "Not connected to the printer");
  EXPECT_EQ(tcp.ReadByte(), -1) << "no connection: nothing to wait for";

  EXPECT_EQ(ErrorOf([&] { tcp.Connect(3000); }), "No host given for the TCP connection");
  EXPECT_FALSE(tcp.Connected());

  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  EXPECT_TRUE(tcp.Connected());
  // A refused connect first ends the one that was up.
  tcp.connectError = "Cannot connect to 127.0.0.1:1024: Connection refused";
  EXPECT_EQ(ErrorOf([&] { tcp.Connect(3000); }), tcp.connectError);
  EXPECT_FALSE(tcp.Connected());
  // Refused connects count too: the one without a host, the successful one and the one refused by
  // connectError.
  EXPECT_EQ(tcp.connects, 3);

  tcp.connectError.clear();
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one braced list.
  for (auto end : {+[](TypeParam& t) { t.Disconnect(); }, +[](TypeParam& t) { t.Drop(); }}) {
    tcp.Connect(3000);
    end(tcp);
    EXPECT_FALSE(tcp.Connected());
    EXPECT_EQ(ErrorOf([&] { Send(tcp, "x"); }), "Not connected to the printer");
  }
  EXPECT_TRUE(tcp.writes.empty());
}

TYPED_TEST(TcpDouble, AFailedWriteEndsTheConnection) {
  auto& tcp = this->tcp;
  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  tcp.FailWrite(2);
  Send(tcp, "a");
  // The thread may reach ReadByte() before or after the failing send. Either way it gets -1, since
  // a read without a connection returns at once.
  auto reader = this->ReadInThread();
  EXPECT_EQ(ErrorOf([&] { Send(tcp, "b"); }), "Sending to the printer failed: Broken pipe");
  EXPECT_FALSE(tcp.Connected());
  // The reader must be finished before the reconnect below, or a late ReadByte() would wait on the
  // new connection instead.
  ASSERT_TRUE(this->Ends(reader)) << "the blocked read ends with the connection";
  EXPECT_EQ(reader.get(), -1);
  EXPECT_EQ(ErrorOf([&] { Send(tcp, "c"); }), "Not connected to the printer");
  tcp.Connect(3000);
  Send(tcp, "d");
  EXPECT_EQ(tcp.writes, (std::vector<std::string>{"a", "d"}));
}

TYPED_TEST(TcpDouble, AConnectEndsTheReadOfTheConnectionBefore) {
  auto& tcp = this->tcp;
  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  auto reader = this->ReadInThread();
  // Shows that the read really blocks, and gives the thread time to enter ReadByte() on the first
  // connection before the second Connect() replaces it.
  EXPECT_FALSE(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready);
  tcp.Connect(3000);
  ASSERT_TRUE(this->Ends(reader));
  EXPECT_EQ(reader.get(), -1);
  EXPECT_TRUE(tcp.Connected());
}

TEST(FakeTcpClient, WhatThePrinterSentBeforeClosingIsStillRead) {
  FakeTcpClient tcp;
  tcp.Deliver("lost");  // no connection yet
  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  tcp.Deliver("\x5F\x0D");
  // A drop with bytes still unread ends the connection only once they are read. The two bytes keep
  // Connected() true, "late" is not accepted any more, and reading 0x0D brings the connection
  // down.
  tcp.Drop();
  tcp.Deliver("late");
  EXPECT_TRUE(tcp.Connected());
  EXPECT_EQ(tcp.ReadByte(), 0x5F);
  EXPECT_EQ(tcp.ReadByte(), 0x0D);
  EXPECT_FALSE(tcp.Connected());
  EXPECT_EQ(tcp.ReadByte(), -1);
}

// ---- in-process TCP client --------------------------------------------------

struct InProcess : ::testing::Test {
  InProcessTcpClient tcp;
  std::string got;
  void SetUp() override {
    tcp.SetHost("127.0.0.1");
    tcp.Connect(3000);
    tcp.onByte = [this](uint8_t b) { got += static_cast<char>(b); };
  }
};

TEST_F(InProcess, BytesReachTheHandlerAtOnceInOrder) {
  const auto caller = std::this_thread::get_id();
  int depth = 0, deepest = 0;
  tcp.onByte = [&](uint8_t b) {
    deepest = std::max(deepest, ++depth);
    // The handler runs inside Deliver() on the calling thread, so got and the depth counters need
    // no lock.
    EXPECT_EQ(std::this_thread::get_id(), caller);
    got += static_cast<char>(b);
    // A device that answers the byte at once: its answer queues behind
    // what is already on the way, and is not handled inside this byte.
    if (b == 'b') tcp.Deliver("xy");
    --depth;
  };
  tcp.Deliver("abc");
  // When b is handled, c is already queued, so the answer "xy" comes after it.
  EXPECT_EQ(got, "abcxy");
  EXPECT_EQ(deepest, 1);
}

TEST_F(InProcess, BytesWaitWhileTheReaderDoesNotRead) {
  bool reads = false;
  tcp.readsOn = [&] { return reads; };
  tcp.Deliver("ab");
  EXPECT_EQ(got, "");
  tcp.Drop();
  EXPECT_TRUE(tcp.Connected()) << "bytes still to be read";
  tcp.Deliver("late");
  reads = true;
  // Changing reads is a plain assignment that the client cannot notice, so Pump() has to be called
  // to hand over the waiting bytes. Once a and b are out, the earlier Drop() takes effect.
  tcp.Pump();
  EXPECT_EQ(got, "ab");
  EXPECT_FALSE(tcp.Connected());

  // Closing here forgets what was not read.
  tcp.Connect(3000);
  reads = false;
  tcp.Deliver("cd");
  // Unlike Drop(), Disconnect() throws the queue away: "cd" is lost with it, and "ef" arrives
  // without a connection. So got stays "ab" after the pump.
  tcp.Disconnect();
  tcp.Deliver("ef");
  reads = true;
  tcp.Pump();
  EXPECT_EQ(got, "ab");
}

TEST_F(InProcess, AReaderThreadWaitsUntilTheConnectionEnds) {
  auto reader = std::async(std::launch::async, [this] { return tcp.ReadByte(); });
  // Waits up to a second (200 times 5 ms) for the thread to block in ReadByte(). Without this,
  // Deliver() could run before there is a reader, and the check that the reader gets no bytes
  // would prove nothing.
  for (int i = 0; i < 200 && tcp.ReadersWaiting() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(tcp.ReadersWaiting(), 1);
  tcp.Deliver("\x5F");
  EXPECT_EQ(got, "\x5F");
  EXPECT_FALSE(reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
      << "the bytes are not the reader's";
  tcp.Disconnect();
  ASSERT_TRUE(reader.wait_for(std::chrono::seconds(2)) == std::future_status::ready);
  EXPECT_EQ(reader.get(), -1);
  // The reader has to take itself off the count on its way out, before its result is available.
  EXPECT_EQ(tcp.ReadersWaiting(), 0);
}

}  // namespace
