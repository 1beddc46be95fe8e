// The real serial port on a pseudo-terminal pair: the test holds the
// master side, the port opens the slave as COM1.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "platform/qt/QtSerialPort.h"

namespace {

// Drives the serial port against kernel terminals and files. The first fixture opens a
// pseudo-terminal master and points COM1 at its slave through the environment, so what the port
// writes is read from the master and the reverse. The second fixture owns a temporary folder for a
// port map file and checks how a COM name becomes a device path and what a refused open reports.
// Both hand settings to the port through environment variables of the whole process, so each test
// must leave them unset.
struct PtyFixture : ::testing::Test {
  int master = -1;
  std::string slave;

  void SetUp() override {
    qt_test::EnsureApplication();
    // O_NOCTTY keeps the pair from becoming the test program's controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    // The slave cannot be opened until it is unlocked, so this comes before any test opens the
    // port.
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite; the string keeps its own copy.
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
    // Surplus bytes of the last read are kept, so a comparison with the expected text also catches
    // bytes too many. The timeout applies to each wait, not to the whole call.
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

// The explicit length 9 keeps the zero bytes, at which a plain literal would end; the tail has
// none. Together 12 bytes.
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

  // Terminal settings belong to the device, not to a descriptor, so a second open of the slave
  // sees what the port has set. It is done while the port is still open.
  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), B57600);
  EXPECT_EQ(cfgetispeed(&t), B57600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // Software flow control would swallow XON and XOFF bytes, and the two mappings would swap
  // carriage return and line feed on input.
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
  // The handler reads exactly the announced count, so a count that is too high or too low shows up
  // in the sum below.
  port.OnRxChar = [&](int count) {
    counts.push_back(count);
    received += port.ReadStr(count);
  };
  const std::string answer("\xAA\x01\x11\x00\x47\x11\x23\x1F\x00\x00\x00\r", 12);
  WriteMaster(answer.substr(0, 5));
  // Waiting for each part before writing the next keeps the parts from merging into one event: 5,
  // then 9, then 12 bytes.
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
  // At least three, not exactly: the kernel may split one write over several events.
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
    // The message must carry both the COM name the operator chose and the path it was resolved to.
    const std::string text = e.what();
    EXPECT_NE(text.find("COM2"), std::string::npos) << text;
    EXPECT_NE(text.find("/nonexistent/tty-brelint"), std::string::npos) << text;
  }
  EXPECT_FALSE(port.Connected());
  unsetenv("BRELINT_COM2");
}

// A temporary folder with a port map file in it.
struct PortMapFixture : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/brelint-portmap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    unsetenv("BRELINT_COM3");
  }
  void TearDown() override {
    unsetenv("BRELINT_COM3");
    std::filesystem::remove_all(dir);
  }
  std::string MapFile() const { return dir + "/Portovi.txt"; }
  void WriteMap(const std::string& text) const { std::ofstream(MapFile()) << text; }
};

// The environment wins over the map file, and without either COMn becomes /dev/ttyS(n-1), so COM3
// gives /dev/ttyS2. A name that is not COM followed by digits alone, such as COM3x, passes through
// unchanged. Comments, malformed lines and CRLF endings in the map do no harm.
TEST_F(PortMapFixture, ComNumbersNameDevicesTheEnvironmentFirstThenTheMapFile) {
  struct Case {
    const char* env;  // BRELINT_COM3, or nullptr
    const char* map;  // the file's text, or nullptr for no file
    const char* name;
    const char* device;
  } cases[] = {
      {nullptr, nullptr, "COM3", "/dev/ttyS2"},
      {nullptr, "COM3=/dev/ttyUSB0\n", "COM3", "/dev/ttyUSB0"},
      {nullptr, "# a comment\r\nCOM1=/dev/ttyACM0\r\nnonsense\r\n", "COM3", "/dev/ttyS2"},
      {"/dev/pts/9", "COM3=/dev/ttyUSB0\n", "COM3", "/dev/pts/9"},
      {"/dev/pts/9", nullptr, "COM3", "/dev/pts/9"},
      {nullptr, "COM3=/dev/ttyUSB0\n", "/dev/ttyUSB1", "/dev/ttyUSB1"},
      {nullptr, "COM3=/dev/ttyUSB0\n", "COM3x", "COM3x"},
  };
  // One port object serves all cases, so the environment and the file must be looked up anew at
  // each DevicePath call.
  platform::QtSerialPort port;
  port.SetPortMapFile(MapFile());
  for (const Case& c : cases) {
    std::filesystem::remove(MapFile());
    if (c.map) WriteMap(c.map);
    if (c.env)
      setenv("BRELINT_COM3", c.env, 1);
    else
      unsetenv("BRELINT_COM3");
    EXPECT_EQ(port.DevicePath(c.name), c.device)
        << c.name << " env " << (c.env ? c.env : "-") << " map " << (c.map ? c.map : "-");
  }
}

TEST_F(PtyFixture, OpensTheDeviceTheMapFileNamesAtEachOpen) {
  // SetUp pointed COM1 at the slave, and the environment would win over the map file.
  unsetenv("BRELINT_COM1");
  char pattern[] = "/tmp/brelint-portmap-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string map = std::string(pattern) + "/Portovi.txt";
  platform::QtSerialPort port;
  port.SetPortMapFile(map);
  port.SetPortName("COM1");
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // Open reads it.
  std::ofstream(map) << "COM1=/nonexistent/tty-brelint\n";
  EXPECT_THROW(port.Open(), platform::Error);
  // The operator picks another device; the next open takes it.
  std::ofstream(map) << "COM1=" << slave << "\n";
  port.Open();
  EXPECT_TRUE(port.Connected());
  port.WriteStr("\xaa\x01");
  EXPECT_EQ(ReadMaster(2), "\xaa\x01");
  port.Close();
  std::filesystem::remove_all(pattern);
}

// A device the process may not open: the message says so and names the
// device's group. As root the rights are dropped in a child process first.
TEST_F(PortMapFixture, APortWithoutRightsNamesTheGroupToJoin) {
  // An ordinary file is enough here, because the open is refused on its permissions before it
  // matters what kind of file it is.
  const std::string device = dir + "/ttyUSB7";
  std::ofstream(device) << "";
  if (const group* dialout = getgrnam("dialout"); dialout && geteuid() == 0) {
    ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
  }
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  // The root group is not one to join, so for it the message is expected to name dialout instead.
  const group* owner = st.st_gid == 0 ? nullptr : getgrgid(st.st_gid);
  const std::string groupName = owner ? owner->gr_name : "dialout";
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  // mkdtemp makes the folder accessible to its owner only; without this the child, once it is
  // another user, could reach neither the device nor the map file.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  WriteMap("COM3=" + device + "\n");

  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  // Dropped rights cannot be regained, so only a child gives them up and sends the message back
  // through the pipe.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFd[0]);
    if (geteuid() == 0) {
      // The user id goes last: after it the process may no longer change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    } else if (chmod(device.c_str(), 0) != 0) {
      _exit(3);
    }
    // Stays as it is if Open succeeds, and then fails the text checks in the parent.
    std::string text = "opened";
    {
      platform::QtSerialPort port;
      port.SetPortMapFile(MapFile());
      port.SetPortName("COM3");
      try {
        port.Open();
      } catch (const platform::Error& e) {
        text = e.what();
      }
    }
    (void)!write(pipeFd[1], text.data(), text.size());
    // _exit skips the test framework and TearDown, which would delete the folder the parent still
    // uses.
    _exit(0);
  }
  // While the parent holds a write end, its read loop would never see the end of the pipe.
  close(pipeFd[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Exit code 3 means the child could not set up the refusal, so its text would prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not drop the rights";
  EXPECT_NE(text.find("Nema prava pristupa portu COM3 (" + device + ")"), std::string::npos) << text;
  EXPECT_NE(text.find("u grupi " + groupName), std::string::npos) << text;
  EXPECT_NE(text.find("adduser"), std::string::npos) << text;
}

}  // namespace
