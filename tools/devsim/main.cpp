// brelint-devsim: a simulated fiscal device serving the bridge on a
// pseudo-terminal or on a TCP port of the loopback interface.
//
//   brelint-devsim --model N (--pty | --tcp PORT) [--script FILE] [--journal FILE]
//                  [--factory NNNNNN] [--no-pace] [--no-ready-notice] [--busy]
//                  [--clock "YYYY-MM-DD HH:MM:SS"] [--receipt-number N] [--report-busy MS]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "devsim/Device.h"
#include "devsim/Script.h"

namespace {

// Written in the signal handler and read in the main loop, hence volatile sig_atomic_t, a type
// that can be stored in one step. The handler does nothing but set it; the final journal write and
// the closing of descriptors happen in main, where ordinary library calls are allowed.
volatile sig_atomic_t stopRequested = 0;
void OnStopSignal(int) { stopRequested = 1; }

constexpr const char* kUsage =
    "usage: brelint-devsim --model N (--pty | --tcp PORT) [--script FILE] [--journal FILE]\n"
    "                      [--factory NNNNNN] [--no-pace] [--no-ready-notice] [--busy]\n"
    "                      [--clock \"YYYY-MM-DD HH:MM:SS\"] [--receipt-number N] [--report-busy MS]\n";

// --help: the usage and what each option does; the manual page is made
// from this text.
constexpr const char* kHelp =
    "A simulated fiscal device for the Brelint bridge: models 1 Tessaro, 2 Quadrel,\n"
    "3 Quadrel(Novi) and 5 Miravel (cash registers), 4 Lumora (fiscal printer).\n"
    "The first line on standard output says where the device is: PTY /dev/pts/N\n"
    "or TCP 127.0.0.1:PORT.\n"
    "\n"
    "Options:\n"
    "  --model N              the device model, 1 to 5\n"
    "  --pty                  serve on a new pseudo-terminal in raw mode\n"
    "  --tcp PORT             serve on 127.0.0.1:PORT, one connection at a time (0: a free port)\n"
    "  --script FILE          faults and preloaded articles, one statement a line\n"
    "  --journal FILE         the journal of what the device printed, rewritten after every line\n"
    "  --factory NNNNNN       the device's factory number; frames for another are ignored\n"
    "  --no-pace              answer at once instead of at the pace of a 57600-baud line\n"
    "  --no-ready-notice      the fiscal printer does not report ready after a document\n"
    "  --busy                 after each answer a line BUSY <ms> on standard output: the device's own time so far\n"
    "  --clock \"...\"          the device clock at start (default: the computer's local time)\n"
    "  --receipt-number N     the number of the first receipt closed (default 1)\n"
    "  --report-busy MS       how long the fiscal printer is busy printing a report (default 1500)\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "SIGTERM and SIGINT write the journal once more and end the program with exit\n"
    "code 0. Diagnostics go to standard error, one line each, prefixed devsim:.\n";

// The usage goes to standard error after a bad command line, so standard output stays free for the
// PTY or TCP line that a caller reads.
void Usage() { std::fputs(kUsage, stderr); }

struct Args {
  devsim::Options options;
  bool pty = false;
  // -1 means that --tcp was not given; 0 can't serve for that, since it is a valid request for a
  // free port.
  int tcpPort = -1;
  std::string script, journal;
  bool busy = false;  // --busy: the device's own time on standard output
};

// Accepts a whole decimal number within min and max, both included. errno is cleared first because
// strtol sets it on overflow but does not reset it on success. An empty text fails on end == text,
// and "12x" fails because end stops at the x. out is written even when the result is false, so
// callers use it only after true.
bool ParseInt(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && out >= min && out <= max;
}

// Fills a from left to right and gives up at the first unknown option, missing value or number out
// of range; main then prints the usage and exits with 2. By then a may be partly filled.
bool ParseArgs(int argc, char** argv, Args& a) {
  bool haveModel = false;
  bool clockGiven = false;
  bool factoryGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the word after the option and moves i onto it, so the loop does not read it again as
    // an option. At the end of the line it returns nullptr and leaves i alone.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long n = 0;
    if (arg == "--model") {
      const char* v = value();
      if (!v || !ParseInt(v, 1, 5, n)) return false;
      a.options.model = static_cast<int>(n);
      haveModel = true;
    } else if (arg == "--pty") {
      a.pty = true;
    } else if (arg == "--tcp") {
      const char* v = value();
      if (!v || !ParseInt(v, 0, 65535, n)) return false;
      a.tcpPort = static_cast<int>(n);
    } else if (arg == "--script") {
      const char* v = value();
      if (!v) return false;
      a.script = v;
    } else if (arg == "--journal") {
      const char* v = value();
      if (!v) return false;
      a.journal = v;
    } else if (arg == "--factory") {
      const char* v = value();
      if (!v) return false;
      a.options.factoryNumber = v;
      factoryGiven = true;
    } else if (arg == "--no-pace") {
      a.options.paced = false;
    } else if (arg == "--busy") {
      a.busy = true;
    } else if (arg == "--no-ready-notice") {
      a.options.printerReadyNotice = false;
    } else if (arg == "--report-busy") {
      const char* v = value();
      if (!v || !ParseInt(v, 0, 3600000, n)) return false;
      a.options.reportBusyMs = static_cast<int>(n);
    } else if (arg == "--receipt-number") {
      const char* v = value();
      if (!v || !ParseInt(v, 0, 0x7FFFFFFF, n)) return false;
      a.options.firstReceiptNumber = static_cast<uint32_t>(n);
    } else if (arg == "--clock") {
      const char* v = value();
      devsim::DateTime& t = a.options.clockAtZero;
      // All six numbers must be read: "2024-05-01 12:30" gives five and is refused. The fields are
      // written straight into the options.
      if (!v || std::sscanf(v, "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) != 6)
        return false;
      clockGiven = true;
    } else {
      return false;
    }
  }
  // Without a factory number of its own the device is whichever one the
  // bridge is configured for.
  a.options.anyFactoryNumber = !factoryGiven;
  if (!clockGiven) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124 and 4 become 2024 and 5.
    a.options.clockAtZero = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour,        local.tm_min,     local.tm_sec};
  }
  // A model is required, and exactly one of the two transports: the comparison is false when both
  // --pty and --tcp are given and also when neither is.
  return haveModel && (a.pty != (a.tcpPort >= 0));
}

// The journal file always holds the whole journal: written beside and
// renamed over, so that a reader never sees half a file.
class JournalFile {
 public:
  explicit JournalFile(std::string path) : path_(std::move(path)) {}
  // Does nothing without a path. When the new text can't be written, the method returns before the
  // rename, so the previous journal stays in place. The temporary file lies in the same directory
  // because rename can't cross file systems.
  void Write(const devsim::Journal& journal) const {
    if (path_.empty()) return;
    const std::string tmp = path_ + ".tmp";
    {
      // The inner block closes the stream before the rename below.
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << journal.Text();
      // Buffered text may fail only when it reaches the file, so it is flushed before the stream
      // is tested.
      out.flush();
      if (!out) {
        std::fprintf(stderr, "devsim: cannot write %s\n", tmp.c_str());
        return;
      }
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0)
      std::fprintf(stderr, "devsim: cannot replace %s: %s\n", path_.c_str(), std::strerror(errno));
  }

 private:
  std::string path_;
};

int64_t MonotonicNs() {
  using namespace std::chrono;
  // The steady clock does not jump when the computer's time is set, so waits measured with it keep
  // their length.
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The last stretch before an answer is due, watched on the clock.
constexpr int64_t kWatchedUs = 200;

int64_t MonotonicMs() { return MonotonicNs() / 1000000; }

// Sends the whole string, going on after partial writes. The descriptors used here are
// non-blocking, so a full buffer shows up as EAGAIN. False means a real error, with errno still
// set for the caller's message.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Waits until there is room again, at most 100 ms at a time, instead of repeating the
        // write in a tight loop.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Returns the master, or -1 on failure. slavePath receives the name the bridge has to open, and
// slaveKeep a descriptor that the caller must keep open while serving.
int OpenPty(std::string& slavePath, int& slaveKeep) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const char* name = ::ptsname(master);
  if (!name) return -1;
  // ptsname returns a buffer that a later call may overwrite, so the name is copied.
  slavePath = name;
  // Holding the slave open keeps the master readable between the bridge's
  // sessions; raw mode so that no byte is translated on the way.
  slaveKeep = ::open(name, O_RDWR | O_NOCTTY);
  if (slaveKeep < 0) return -1;
  termios t{};
  if (::tcgetattr(slaveKeep, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B57600);
    ::cfsetospeed(&t, B57600);
    ::tcsetattr(slaveKeep, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return master;
}

// Returns a listening socket, or -1 after closing what was opened. actualPort is what main
// announces.
int Listen(int port, int& actualPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Lets a restarted simulator bind the same port while old connections are still in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  // With port 0 the system picks the port during bind, so the number has to be read back from the
  // socket.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  actualPort = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version count only as the sole argument; next to other options ParseArgs refuses
  // them.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("brelint-devsim %s\n", BRELINT_VERSION);
    return 0;
  }
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    Usage();
    return 2;
  }
  args.options.onLog = [](const std::string& text) { std::fprintf(stderr, "devsim: %s\n", text.c_str()); };

  auto device = devsim::Device::Create(args.options);
  if (!args.script.empty()) {
    // The script is applied before the device is announced, so no client meets it half prepared. A
    // script problem ends the program with 2, like a bad command line.
    const std::string problem = devsim::ApplyScriptFile(args.script, *device);
    if (!problem.empty()) {
      std::fprintf(stderr, "devsim: %s: %s\n", args.script.c_str(), problem.c_str());
      return 2;
    }
  }
  JournalFile journalFile(args.journal);
  device->journal().onChange = [&] { journalFile.Write(device->journal()); };
  // Creates the journal file before the PTY or TCP line is printed, so a reader that waits for
  // that line need not wait for a first entry.
  journalFile.Write(device->journal());

  // SIGTERM and SIGINT are only taken while the loop waits in ppoll.
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // Both signals stay blocked outside ppoll. Otherwise one could arrive between the test of
  // stopRequested and the wait, and the loop would sleep on without noticing it.
  sigset_t blocked, waitMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  ::sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  // waitMask starts as the mask inherited from the parent process, which may itself block these
  // signals, so they are taken out explicitly.
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);

  int listenFd = -1, linkFd = -1, slaveKeep = -1;
  if (args.pty) {
    std::string path;
    linkFd = OpenPty(path, slaveKeep);
    if (linkFd < 0) {
      std::fprintf(stderr, "devsim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    std::printf("PTY %s\n", path.c_str());
  } else {
    int port = 0;
    listenFd = Listen(args.tcpPort, port);
    if (listenFd < 0) {
      std::fprintf(stderr, "devsim: cannot listen on 127.0.0.1:%d: %s\n", args.tcpPort, std::strerror(errno));
      return 1;
    }
    std::printf("TCP 127.0.0.1:%d\n", port);
  }
  // Standard output is buffered in blocks when it is a pipe; without the flush a waiting parent
  // process would not see the address.
  std::fflush(stdout);

  const int64_t startMs = MonotonicMs();
  // Receive and Take get their time from here: milliseconds since the start of serving, so due is
  // compared on the same scale.
  auto now = [&] { return MonotonicMs() - startMs; };
  auto closeConnection = [&] {
    // Acts only on a TCP connection. On a pseudo-terminal listenFd is -1, and the link stays open
    // for the bridge's next session.
    if (listenFd < 0 || linkFd < 0) return;
    ::close(linkFd);
    // With linkFd at -1 the next round polls the listening socket again.
    linkFd = -1;
    device->Disconnected();
  };

  char buf[4096];
  while (!stopRequested) {
    pollfd fds[1];
    nfds_t count = 0;
    if (linkFd >= 0)
      fds[count++] = {linkFd, POLLIN, 0};
    else if (listenFd >= 0)
      fds[count++] = {listenFd, POLLIN, 0};  // one connection at a time

    const int64_t due = device->NextDue();
    // With nothing due the loop wakes once a second.
    timespec timeout{1, 0};
    // When the next answer is due, on the clock: the wait ends a little
    // before it and the rest is watched, since the kernel wakes a waiting
    // process some tens of microseconds late (its timer slack and the
    // wake-up itself) and the device would answer later than the time it
    // counts.
    int64_t dueNs = -1;
    if (due >= 0) {
      // An answer already overdue gives 0 instead of a negative wait.
      const int64_t wait = std::max<int64_t>(0, due - now());
      dueNs = MonotonicNs() + wait * 1000000;
      // Example: an answer due in 5 ms gives 5000 - 200 = 4800 us of sleep, and the last 200 us
      // are watched. Waits too short for the margin become 0.
      const int64_t waitUs = std::max<int64_t>(0, wait * 1000 - kWatchedUs);
      timeout = {static_cast<time_t>(waitUs / 1000000), static_cast<long>(waitUs % 1000000) * 1000L};
    }
    // ppoll swaps in waitMask and starts waiting in one step, which is why a stop signal can't
    // slip in between.
    const int ready = ::ppoll(fds, count, &timeout, &waitMask);
    // Only a timeout leads into the watching loop. When input arrives first it is handled at once,
    // and the next round works out the wait anew.
    if (ready == 0 && dueNs >= 0)
      while (MonotonicNs() < dueNs) {
      }
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "devsim: poll: %s\n", std::strerror(errno));
      break;
    }
    if (stopRequested) break;

    if (ready > 0 && fds[0].fd == listenFd && (fds[0].revents & POLLIN)) {
      // If accept fails, linkFd stays -1 and the listener is polled again.
      linkFd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (linkFd >= 0) {
        // Small answers go out at once instead of being held back to be joined with later data,
        // which would disturb the simulated timing.
        const int one = 1;
        ::setsockopt(linkFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::fprintf(stderr, "devsim: connection accepted\n");
      }
    } else if (ready > 0 && fds[0].fd == linkFd && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(linkFd, buf, sizeof buf);
      if (n > 0) {
        // Compared after Receive, so that a BUSY line appears only when the input changed the
        // device's busy time.
        const int64_t busyBefore = device->BusyMs();
        device->Receive(std::string(buf, static_cast<size_t>(n)), now());
        if (args.busy && device->BusyMs() != busyBefore) {
          std::printf("BUSY %lld\n", static_cast<long long>(device->BusyMs()));
          std::fflush(stdout);
        }
      } else if (listenFd >= 0 && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
        std::fprintf(stderr, "devsim: connection closed by the bridge\n");
        closeConnection();
      } else if (n < 0 && errno == EIO) {
        // The pseudo-terminal's other side is closed; we hold it open, so
        // this passes. Do not spin on it.
        ::usleep(10000);
      }
    }

    // Runs in each round, whether or not input came, since answers fall due by time alone.
    for (const devsim::Chunk& chunk : device->Take(now())) {
      if (chunk.dropConnection) {
        if (listenFd >= 0 && linkFd >= 0) {
          std::fprintf(stderr, "devsim: dropping the connection\n");
          closeConnection();
        }
        // Chunks after a drop in the same batch find linkFd at -1 and are discarded.
        continue;
      }
      if (linkFd >= 0 && !WriteAll(linkFd, chunk.bytes)) {
        std::fprintf(stderr, "devsim: write failed: %s\n", std::strerror(errno));
        closeConnection();
      }
    }
  }

  // Reached after a stop signal and after a poll error alike.
  journalFile.Write(device->journal());
  if (linkFd >= 0) ::close(linkFd);
  if (listenFd >= 0) ::close(listenFd);
  if (slaveKeep >= 0) ::close(slaveKeep);
  return 0;
}
