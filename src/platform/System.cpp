/*
 * Supplies the computer's clock, random numbers and a file lock that marks a running program. The
 * clock converts between DateTime and system time through the C library's local time functions.
 * InstanceLock takes a record lock and notes its process id in the file, while LockHolder asks the
 * kernel and not that note. Both describe the lock with WholeFile, so they speak of the same
 * range.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

Random::~Random() = default;
SystemClock::~SystemClock() = default;
SerialPort::~SerialPort() = default;
TcpClient::~TcpClient() = default;

DateTime ComputerClock::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // Taken from the same instant as the seconds, so the two parts cannot straddle a second.
  t.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

void ComputerClock::SetLocalTime(const DateTime& t) {
  const char* env = std::getenv("BRELINT_SET_CLOCK");
  if (env && std::strcmp(env, "0") == 0) {
    std::printf("CLOCK %04d-%02d-%02d %02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
    // Flushed at once, so that a program reading the output through a pipe sees the line without
    // delay.
    std::fflush(stdout);
    return;
  }
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Leaves it to mktime to find out whether summer time applies on that date.
  tm.tm_isdst = -1;
  timeval tv{};
  tv.tv_sec = std::mktime(&tm);
  tv.tv_usec = 0;
  // The result is not checked: a computer that refuses keeps its own time.
  (void)settimeofday(&tv, nullptr);
}

void SystemRandom::Randomize() {
  // Until this is called the engine runs from its fixed seed and repeats the same sequence in each
  // run.
  engine_.seed(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
}

int SystemRandom::Next(int range) {
  if (range <= 0) return 0;
  // Both bounds are inclusive: range 6 gives 0 to 5.
  return std::uniform_int_distribution<int>(0, range - 1)(engine_);
}

namespace {

// A write lock on the whole file. Record locks, not flock: another program
// can ask who holds one (F_GETLK) without taking it for a moment.
struct flock WholeFile(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so writing the process id does
  // not matter to the lock.
  l.l_len = 0;
  return l;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  struct flock l = WholeFile(F_WRLCK);
  if (::fcntl(fd_, F_SETLK, &l) != 0) return;
  held_ = true;
  const std::string pid = std::to_string(ProcessId()) + "\n";
  // Written only once the lock is won, so a second program leaves the holder's id alone. Emptying
  // the file first keeps digits of a longer old id from remaining.
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
}

InstanceLock::~InstanceLock() {
  // Closing the file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::optional<long> LockHolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Asking for a write lock makes any lock of another process a conflict; the kernel then
  // overwrites l with that lock, or sets F_UNLCK. A lock of the calling process is not reported.
  struct flock l = WholeFile(F_WRLCK);
  const bool asked = ::fcntl(fd, F_GETLK, &l) == 0;
  ::close(fd);
  if (!asked || l.l_type == F_UNLCK) return std::nullopt;
  return static_cast<long>(l.l_pid);
}

long ProcessId() { return static_cast<long>(::getpid()); }

}  // namespace platform
