// The real TCP client on loopback, and the hex trace of both links.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "platform/TcpClientPosix.h"
#include "platform/Tracing.h"
#include "platform/testing/TestDevices.h"

namespace {

using namespace std::chrono;
using qt_test::LoopbackServer;

// Runs the POSIX TCP client against a loopback listener in the same process: bytes both ways, a
// read released by Disconnect, a close by the peer, and refused and unanswered connects. The
// listener sets the port variable when constructed, so it is created before the client connects.
// The last test puts tracing wrappers around a fake serial port and a real client and compares the
// text both write to one shared file.
const std::string kStatus("\xAA\x04\x01\x00\x47\x11\x21\x0D\x00\xE0\x92\x0D", 12);

TEST(TcpClient, ConnectsWritesAndReadsByte) {
  LoopbackServer server;
  platform::PosixTcpClient client;
  EXPECT_FALSE(client.Connected());
  client.SetHost("127.0.0.1");
  client.Connect(3000);
  // Connect returns before this call because the kernel completes the handshake through the
  // listener's backlog; one thread can thus play both sides.
  ASSERT_TRUE(server.Accept());
  EXPECT_TRUE(client.Connected());

  client.Write(reinterpret_cast<const uint8_t*>(kStatus.data()), static_cast<int>(kStatus.size()));
  EXPECT_EQ(server.Receive(kStatus.size()), kStatus);
  server.Send(std::string("\x5F\x00\xFF", 3));
  EXPECT_EQ(client.ReadByte(), 0x5F);
  // A zero byte and 0xFF come back as 0 and 255, so neither can be mistaken for the -1 that marks
  // the end of the connection.
  EXPECT_EQ(client.ReadByte(), 0x00);
  EXPECT_EQ(client.ReadByte(), 0xFF);
}

TEST(TcpClient, DisconnectReleasesABlockedRead) {
  LoopbackServer server;
  platform::PosixTcpClient client;
  client.SetHost("127.0.0.1");
  client.Connect(3000);
  ASSERT_TRUE(server.Accept());
  // ReadByte blocks, so it needs a thread of its own while this one calls Disconnect.
  auto read = std::async(std::launch::async, [&] { return client.ReadByte(); });
  EXPECT_EQ(read.wait_for(milliseconds(100)), std::future_status::timeout);  // blocked
  client.Disconnect();
  // The assertion with a time limit comes before get(), which would wait without one.
  ASSERT_EQ(read.wait_for(seconds(2)), std::future_status::ready);
  EXPECT_EQ(read.get(), -1);
  EXPECT_FALSE(client.Connected());
  EXPECT_THROW(client.Write(reinterpret_cast<const uint8_t*>("x"), 1), platform::Error);
}

TEST(TcpClient, PrinterClosingEndsTheConnection) {
  LoopbackServer server;
  platform::PosixTcpClient client;
  client.SetHost("127.0.0.1");
  client.Connect(3000);
  ASSERT_TRUE(server.Accept());
  server.Send("A");
  server.ClosePeer();
  // Bytes sent before the close are still read.
  EXPECT_EQ(client.ReadByte(), 'A');
  EXPECT_EQ(client.ReadByte(), -1);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, RefusedConnectFailsAtOnce) {
  int port = 0;
  {
    LoopbackServer gone;  // takes a free port, then gives it up
    port = gone.port;
  }
  // The destructor of the listener has just unset the variable, so the freed port is set again by
  // hand.
  setenv("BRELINT_TCP_PORT", std::to_string(port).c_str(), 1);
  platform::PosixTcpClient client;
  client.SetHost("127.0.0.1");
  const auto start = steady_clock::now();
  EXPECT_THROW(client.Connect(3000), platform::Error);
  // Well under the 3000 ms allowed to Connect, which shows that the refusal itself was reported
  // and not a time-out.
  EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
  EXPECT_FALSE(client.Connected());
  unsetenv("BRELINT_TCP_PORT");
}

// A listener whose backlog is full lets a new connection hang: the client
// must give up after its time-out.
TEST(TcpClient, ConnectTimesOutOnAPrinterThatDoesNotAnswer) {
  LoopbackServer server(0);
  // The fillers stay alive to the end of the test, so a connection they got keeps its place in the
  // queue; Accept is never called to empty it.
  std::vector<std::unique_ptr<platform::PosixTcpClient>> fillers;
  for (int i = 0; i < 2; ++i) {
    auto filler = std::make_unique<platform::PosixTcpClient>();
    filler->SetHost("127.0.0.1");
    try {
      filler->Connect(200);
    } catch (const platform::Error&) {
    }
    fillers.push_back(std::move(filler));
  }
  platform::PosixTcpClient client;
  client.SetHost("127.0.0.1");
  const auto start = steady_clock::now();
  try {
    client.Connect(400);
    FAIL() << "connected to a full backlog";
  } catch (const platform::Error& e) {
    EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
  }
  const auto took = steady_clock::now() - start;
  // The lower bound, 20 ms under the 400 ms time-out, leaves room for timer rounding; the upper
  // one catches a client that waits on the system's own, much longer limit.
  EXPECT_GE(took, milliseconds(380));
  EXPECT_LT(took, milliseconds(1500));
}

TEST(TcpClient, PortDefaultsTo1024) {
  unsetenv("BRELINT_TCP_PORT");
  EXPECT_EQ(platform::PosixTcpClient::Port(), 1024);
  // Text that is not a number falls back to the default. The variable is read at each call, so the
  // change takes effect at once.
  setenv("BRELINT_TCP_PORT", "not a port", 1);
  EXPECT_EQ(platform::PosixTcpClient::Port(), 1024);
  setenv("BRELINT_TCP_PORT", "5001", 1);
  EXPECT_EQ(platform::PosixTcpClient::Port(), 5001);
  unsetenv("BRELINT_TCP_PORT");
}

std::string ReadAll(std::FILE* f) {
  // After the traces the file position is at the end; C also requires a repositioning between
  // writing and reading the same stream.
  std::rewind(f);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

TEST(Trace, EveryBlockAndChunkOnOneLine) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);

  platform::testing::FakeSerialPort fake;
  // The wrapper forwards to the fake, so the test can check both that the bytes pass unchanged and
  // that they are logged.
  platform::TracingSerialPort serial(fake, out);
  serial.SetPortName("COM1");
  serial.Open();
  std::string got;
  serial.OnRxChar = [&](int count) { got += serial.ReadStr(count); };
  serial.Write(reinterpret_cast<const uint8_t*>("\xAA\x01\x11"), 3);
  serial.WriteStr(std::string("\x5F\x10\x00\x0D", 4));
  fake.Deliver(std::string("\x5F\x85\x00\x0D", 4));
  // Compared with no wait in between: Deliver has run the handler by the time it returns.
  EXPECT_EQ(got, std::string("\x5F\x85\x00\x0D", 4));
  EXPECT_EQ(fake.written, std::string("\xAA\x01\x11\x5F\x10\x00\x0D", 7));

  LoopbackServer server;
  platform::PosixTcpClient real;
  platform::TracingTcpClient tcp(real, out);
  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  ASSERT_TRUE(server.Accept());
  tcp.Write(reinterpret_cast<const uint8_t*>(kStatus.data()), static_cast<int>(kStatus.size()));
  server.Send("\x5F");
  EXPECT_EQ(tcp.ReadByte(), 0x5F);
  EXPECT_EQ(server.Receive(kStatus.size()), kStatus);

  // Each write or received chunk makes one line with direction, link name and hex bytes. Both
  // wrappers share the file, so the lines stand in the order of the calls.
  EXPECT_EQ(ReadAll(out),
            "TX COM1 aa 01 11\n"
            "TX COM1 5f 10 00 0d\n"
            "RX COM1 5f 85 00 0d\n"
            "TX TCP aa 04 01 00 47 11 21 0d 00 e0 92 0d\n"
            "RX TCP 5f\n");
  std::fclose(out);
}

}  // namespace
