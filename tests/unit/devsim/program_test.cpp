// The brelint-devsim program: a pseudo-terminal and a TCP port on loopback,
// the journal file, faults from a script, and a clean end on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "unit/devsim/Helpers.h"

namespace devsim::test {
namespace {

namespace fs = std::filesystem;

// Takes the directory from the /proc/self/exe link, so the tests find the program whatever the
// working directory is, as long as both binaries lie side by side.
std::string ProgramPath() { return (fs::read_symlink("/proc/self/exe").parent_path() / "brelint-devsim").string(); }

// Reads what arrives within timeoutMs, until `want` bytes or the end.
std::string ReadFor(int fd, size_t want, int timeoutMs = 2000) {
  // The timeout restarts with each chunk, so a slow sender can hold the call for longer than
  // timeoutMs. A read takes up to 512 bytes, so the result may also exceed `want`. A timeout, an
  // error and the end of the stream all return what has come so far, which is how the tests check
  // for silence: they expect "".
  std::string out;
  while (out.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Runs the program as a child process with stdout and stderr on pipes. Call Stop or Wait once at
// most; the destructor stops a child that neither has reaped.
class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      // The pointers refer to `path` and `args`, which stay alive until execv replaces the
      // process. If execv fails, _exit ends the child with 127 without running the exit handlers
      // inherited from the test process.
      std::vector<char*> argv;
      const std::string path = ProgramPath();
      argv.push_back(const_cast<char*>(path.c_str()));
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent keeps the read ends alone. With its write ends closed, a read sees the end of the
    // stream once the child is gone, instead of waiting for the timeout.
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    if (pid_ > 0) Stop();
    ::close(out_);
    ::close(err_);
  }
  // Waits up to 5 seconds for each byte. Reading single bytes leaves whatever follows the newline
  // in the pipe. If the child ends early, the result is a partial or empty line, which the prefix
  // checks in the tests then report.
  std::string FirstLine() {
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0 || ::read(out_, &c, 1) != 1) break;
      line += c;
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  // Collects until 200 ms of silence or the end of the stream. It works after Wait too, because a
  // pipe keeps unread data when its writer has exited.
  std::string Errors() { return ReadFor(err_, 1 << 20, 200); }
  // Exit status after SIGTERM (or after it ended by itself).
  int Stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor does not signal it again. To kill, -1 means
    // every process the caller may signal, not none.
    pid_ = -1;
    // Death by the signal itself gives -1, so a test that expects 0 proves that the program
    // handled SIGTERM and exited normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Sends no signal and blocks until the child ends by itself, so it suits command lines that the
  // program refuses.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The device's pseudo-terminal, opened in raw mode; -1 when it does not open.
int OpenRaw(const std::string& path) {
  // O_NOCTTY keeps the device from becoming the controlling terminal of the test process. Raw mode
  // then turns off echo and translation; without it the 0x0D that ends a short frame could arrive
  // as 0x0A.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

struct TempDir {
  TempDir() {
    // mkdtemp writes the final name into this array, so it has to be writable and not a string
    // literal.
    char tmpl[] = "/tmp/devsim-test-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// TempDir is declared before Program in these tests, so the program is stopped before its
// directory is removed.
TEST(Program, ServesAPseudoTerminalAndKeepsTheJournalFile) {
  TempDir dir;
  const fs::path journal = dir.path / "journal.txt";
  Program p({"--model", "1", "--pty", "--factory", "4711", "--journal", journal.string()});
  const std::string line = p.FirstLine();
  ASSERT_EQ(line.rfind("PTY /dev/pts/", 0), 0u) << line;

  const int fd = OpenRaw(line.substr(4));
  ASSERT_GE(fd, 0);
  const std::string another = Request(1, 0x29, "", 7, "4712");
  ASSERT_EQ(::write(fd, another.data(), another.size()), static_cast<ssize_t>(another.size()));
  // Silence costs the whole timeout, hence 300 ms in place of the default 2000.
  EXPECT_EQ(ReadFor(fd, 14, 300), "") << "a frame for another device";
  const std::string drawer = Request(1, 0x29, "", 9, "4711");
  ASSERT_EQ(::write(fd, drawer.data(), drawer.size()), static_cast<ssize_t>(drawer.size()));
  const std::string answer = ReadFor(fd, 14);
  // The answer has 14 bytes: 9 of header, 2 of data and 3 at the end. A request without data
  // therefore has 12.
  EXPECT_EQ(answer, LongFrame(1, 0x11, FactoryBcd("4711"), 9, 0x1F, std::string(2, '\0')));
  ::close(fd);
  // Read while the program still runs, so the line must reach the file at once and not at exit.
  EXPECT_EQ(ReadFile(journal), "DRAWER OPEN\n") << "written as the device prints";
  EXPECT_EQ(p.Stop(), 0);
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(Program, ServesTcpOnLoopbackAndTakesANewConnectionAfterADrop) {
  TempDir dir;
  const fs::path script = dir.path / "faults.txt";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the program starts.
  std::ofstream(script) << "on 0x0D drop once\narticle 7 price=100 tax=1 name=SOK\n";
  Program p({"--model", "4", "--tcp", "0", "--no-pace", "--script", script.string()});
  const std::string line = p.FirstLine();
  ASSERT_EQ(line.rfind("TCP 127.0.0.1:", 0), 0u) << line;
  const int port = std::stoi(line.substr(14));

  // Without --factory the device answers to the number the bridge uses.
  const std::string status = Request(4, 0x0D, "", 3, "123456");
  int fd = Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, status.data(), status.size()), 12);
  EXPECT_EQ(ReadFor(fd, 1), "") << "dropped instead of answering";
  ::close(fd);

  fd = Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, status.data(), status.size()), 12);
  // The fault was good for one drop, so the same frame is answered on the new connection. Bytes 3
  // to 5 hold 123456 in BCD and byte 6 repeats sequence 3.
  EXPECT_EQ(ReadFor(fd, 28).substr(0, 7), H("AA 04 01 12 34 56 03"));
  const std::string read = H("5F 82 02 01 00 0D");
  ASSERT_EQ(::write(fd, read.data(), read.size()), 6);
  // The length byte 0x31 is 49, and 3 + 49 + 1 gives the 53 bytes awaited. The request named 1,
  // but the answer carries article 7, low byte first.
  EXPECT_EQ(ReadFor(fd, 53).substr(0, 5), H("5F 84 31 07 00")) << "the scripted article";
  ::close(fd);
  EXPECT_EQ(p.Stop(), 0);
}

// The fiscal printer on its serial link: a report keeps it busy for as long
// as --report-busy says, and a scripted state is what it starts in.
TEST(Program, ThePrinterServesAPseudoTerminal) {
  TempDir dir;
  const fs::path script = dir.path / "printer.txt";
  std::ofstream(script) << "printer state 1\n";
  Program p({"--model", "4", "--pty", "--no-pace", "--factory", "4711", "--report-busy", "60000", "--script",
             script.string()});
  const std::string line = p.FirstLine();
  ASSERT_EQ(line.rfind("PTY /dev/pts/", 0), 0u) << line;
  const int fd = OpenRaw(line.substr(4));
  ASSERT_GE(fd, 0);
  // Uses EXPECT because the ASSERT macros need a function that returns void.
  auto ask = [&](const std::string& request, size_t answer) {
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    return ReadFor(fd, answer);
  };
  EXPECT_EQ(B(ask(Request(4, 0x0D, "", 3, "4711"), 28), 10), 1) << "the scripted state";
  EXPECT_EQ(B(ask(Request(4, 0x08, Payload(9), 5, "4711"), 28), 9), 0xFF) << "daily report";
  // The long busy time makes sure that this query still finds the report printing; the state has
  // moved from 1 to 12.
  EXPECT_EQ(B(ask(Request(4, 0x0D, "", 7, "4711"), 28), 10), 12) << "printing it";
  EXPECT_EQ(ask(H("5F 60 00 0D"), 7), H("5F F5 03 60 00 01 0D"));
  ::close(fd);
  EXPECT_EQ(p.Stop(), 0);
}

TEST(Program, RefusesABadScriptOrCommandLine) {
  TempDir dir;
  const fs::path script = dir.path / "bad.txt";
  std::ofstream(script) << "on 0x0B explode\n";
  Program bad({"--model", "2", "--pty", "--script", script.string()});
  // Wait and not Stop: a SIGTERM could end the program before it has reported the error.
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(bad.Errors().find("line 1: unknown action 'explode'"), std::string::npos);

  // Neither --pty nor --tcp is given, which is refused with the same status 2.
  Program neither({"--model", "2"});
  EXPECT_EQ(neither.Wait(), 2);
}

}  // namespace
}  // namespace devsim::test
