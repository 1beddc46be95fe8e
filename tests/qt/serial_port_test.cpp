// The real serial port on a pseudo-terminal pair: the test holds the
// master side, the port opens the slave as COM1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "QtTestApp.h"
#include "platform/qt/QtSerialPort.h"

namespace {

struct PtyFixture : ::testing::Test {
  int master = -1;
  std::string slave;

  void SetUp() override {
    qt_test::EnsureApplication();
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
    setenv("BRELINT_COM1", slave.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BRELINT_COM1");
    if (master >= 0) close(master);
  }

  // What the device side receives, up to want bytes or timeoutMs.
  std::string ReadMaster(size_t want, int timeoutMs = 2000) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) break;
      char buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void WriteMaster(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

const std::string kFrame = std::string("\xAA\x01\x11\x00\x47\x11\x21\x0B\x00", 9) + "\x82\x8A\r";

TEST_F(PtyFixture, FramesOutWithTheLineSettings) {
  platform::QtSerialPort port;
  port.SetPortName("COM1");
  port.Open();
  ASSERT_TRUE(port.Connected());
  port.Open();  // an open port stays open
  EXPECT_TRUE(port.Connected());

  port.Write(reinterpret_cast<const uint8_t*>(kFrame.data()), static_cast<int>(kFrame.size()));
  port.WriteStr(std::string("\x5F\x10\x00\x0D", 4));
  // Every byte as it was: no carriage return turned into a line feed, no
  // zero byte dropped.
  EXPECT_EQ(ReadMaster(kFrame.size() + 4), kFrame + std::string("\x5F\x10\x00\x0D", 4));

  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), B57600);
  EXPECT_EQ(cfgetispeed(&t), B57600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_THROW(port.Write(reinterpret_cast<const uint8_t*>(kFrame.data()), 1), platform::Error);
}

TEST_F(PtyFixture, AnswersArriveInChunksWithTheirByteCount) {
  platform::QtSerialPort port;
  port.SetPortName("COM1");
  port.Open();
  std::vector<int> counts;
  std::string received;
  port.OnRxChar = [&](int count) {
    counts.push_back(count);
    received += port.ReadStr(count);
  };
  const std::string answer("\xAA\x01\x11\x00\x47\x11\x23\x1F\x00\x00\x00\r", 12);
  WriteMaster(answer.substr(0, 5));
  ASSERT_TRUE(qt_test::ProcessEventsUntil([&] { return received.size() == 5; }));
  WriteMaster(answer.substr(5, 4));
  ASSERT_TRUE(qt_test::ProcessEventsUntil([&] { return received.size() == 9; }));
  WriteMaster(answer.substr(9));
  ASSERT_TRUE(qt_test::ProcessEventsUntil([&] { return received.size() == answer.size(); }));
  EXPECT_EQ(received, answer);
  // Each event tells the bytes waiting, and they are all there to read.
  int sum = 0;
  for (int c : counts) sum += c;
  EXPECT_EQ(sum, static_cast<int>(answer.size()));
  EXPECT_GE(counts.size(), 3u);
}

TEST_F(PtyFixture, OpenFailsReadablyOnAMissingDevice) {
  setenv("BRELINT_COM2", "/nonexistent/tty-brelint", 1);
  platform::QtSerialPort port;
  port.SetPortName("COM2");
  try {
    port.Open();
    FAIL() << "opened a missing device";
  } catch (const platform::Error& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("COM2"), std::string::npos) << text;
    EXPECT_NE(text.find("/nonexistent/tty-brelint"), std::string::npos) << text;
  }
  EXPECT_FALSE(port.Connected());
  unsetenv("BRELINT_COM2");
}

TEST(SerialPortNames, ComNumbersNameDevices) {
  unsetenv("BRELINT_COM3");
  EXPECT_EQ(platform::QtSerialPort::DevicePath("COM3"), "/dev/ttyS2");
  setenv("BRELINT_COM3", "/dev/pts/9", 1);
  EXPECT_EQ(platform::QtSerialPort::DevicePath("COM3"), "/dev/pts/9");
  unsetenv("BRELINT_COM3");
  EXPECT_EQ(platform::QtSerialPort::DevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

}  // namespace
