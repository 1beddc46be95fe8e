// Running the real programs: a child process with its output read line by
// line, waits with time-outs for lines and files, and an end by the child's
// own pid (SIGTERM, then SIGKILL when it does not go).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A folder of its own for one test, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/brelint-e2e-XXXXXX";
    if (mkdtemp(tmpl)) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) stdfs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The bridge's four folders in the test's folder.
inline void MakeFolders(const TempDir& dir) {
  for (const char* d : {"Bon", "UKasu", "IzKase", "Arhiva"}) stdfs::create_directory(dir / d);
}

// The arguments of brelint config set for the four folders in dir, the
// model on COM1, the factory number 123456 and a receipt folder never
// emptied at Start; more adds to them.
inline std::vector<std::string> ConfigSet(const TempDir& dir, int model, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args{"config",
                                "set",
                                "Bon=" + (dir / "Bon"),
                                "Komanda=" + (dir / "UKasu"),
                                "Greska=" + (dir / "IzKase"),
                                "Arhiva=" + (dir / "Arhiva"),
                                "Model=" + std::to_string(model),
                                "Port=1",
                                "IBFM=123456",
                                "IsprazniBonFolder=1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  // Written under a hidden name and renamed, so that the bridge never sees
  // half a file: the poll passes over names that begin with a dot (a name
  // like OF.sys.part would be taken as a command file of its own).
  const stdfs::path p(path);
  const std::string tmp = (p.parent_path() / ("." + p.filename().string() + ".part")).string();
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
  }
  stdfs::rename(tmp, path);
}

// Waits until the file exists; false after timeoutMs.
inline bool WaitForFile(const std::string& path, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (stdfs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return stdfs::exists(path);
}

// A child process. Its standard output and standard error are gathered in
// lines by a thread each.
class Child {
 public:
  // program with args, in folder cwd, with the environment of this process
  // changed by env ("NAME=value").
  Child(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
        const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      vars[kv.substr(0, kv.find('='))] = kv;
    }
    for (const std::string& kv : env) vars[kv.substr(0, kv.find('='))] = kv;
    std::vector<std::string> envp;
    for (const auto& [name, kv] : vars) envp.push_back(kv);

    std::vector<char*> cargv, cenvp;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (std::string& e : envp) cenvp.push_back(e.data());
    cenvp.push_back(nullptr);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(cargv[0], cargv.data(), cenvp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    readers_.emplace_back([this, fd = out[0]] { Read(fd, outLines_); });
    readers_.emplace_back([this, fd = err[0]] { Read(fd, errLines_); });
  }

  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      WaitExit(5000);
    }
    JoinOutput();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }

  // Waits for a line of standard output that contains text, from line
  // `from` on; returns its index, or nothing after timeoutMs.
  std::optional<size_t> WaitForLine(const std::string& text, int timeoutMs, size_t from = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<size_t> found;
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (size_t i = from; i < outLines_.size() && !found; ++i)
        if (outLines_[i].find(text) != std::string::npos) found = i;
      return found || outDone_;
    });
    return found;
  }

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outLines_;
  }
  std::vector<std::string> ErrorLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errLines_;
  }
  // Standard output and error, for a failure message.
  std::string Output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& l : outLines_) all += "  out: " + l + "\n";
    for (const std::string& l : errLines_) all += "  err: " + l + "\n";
    return all;
  }

  // Waits until both output pipes have closed (the child has ended), so that
  // every line is in.
  void JoinOutput() {
    for (std::thread& t : readers_)
      if (t.joinable()) t.join();
  }

  void Signal(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
  }

  // The exit code once the child has ended, or nothing after timeoutMs; a
  // child ended by a signal gives 128 + the signal.
  std::optional<int> WaitExit(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!status_ && pid_ > 0) {
      int st = 0;
      const pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (Clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

  // Ends the child: SIGTERM, and SIGKILL when it has not gone after
  // timeoutMs. Returns the exit code of the first signal's end, if it came.
  std::optional<int> Stop(int timeoutMs = 5000) {
    Signal(SIGTERM);
    std::optional<int> code = WaitExit(timeoutMs);
    if (!code) {
      Signal(SIGKILL);
      WaitExit(5000);
    }
    return code;
  }

 private:
  void Read(int fd, std::vector<std::string>& lines) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      size_t nl;
      std::lock_guard<std::mutex> lock(mutex_);
      while ((nl = pending.find('\n')) != std::string::npos) {
        lines.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
      cv_.notify_all();
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending.empty()) lines.push_back(pending);
    if (&lines == &outLines_) outDone_ = true;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> outLines_, errLines_;
  bool outDone_ = false;
  std::vector<std::thread> readers_;
};

// Runs a program to its end (a command of the bridge's command line) and
// returns its exit code; its output goes into output when given.
inline int RunToEnd(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    std::string* output = nullptr) {
  Child child(program, args, cwd);
  std::optional<int> code = child.WaitExit(30000);
  if (!code) child.Stop();
  child.JoinOutput();
  if (output) *output = child.Output();
  return code.value_or(-1);
}

// The simulated device on a pseudo-terminal: the path it printed first.
struct Device {
  std::unique_ptr<Child> child;
  std::string pty;

  Device(int model, const std::string& cwd, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--model", std::to_string(model), "--pty"};
    args.insert(args.end(), extra.begin(), extra.end());
    child = std::make_unique<Child>(DEVSIM_BIN, args, cwd);
    if (auto line = child->WaitForLine("PTY ", 10000)) pty = child->Lines()[*line].substr(4);
  }
  ~Device() {
    if (child) child->Stop();
  }
};

// ---- Files of the point-of-sale application -------------------------------

inline std::string Right(long long v, size_t width, char pad = ' ') {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, pad) + s;
}
inline std::string Left(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

struct Item {
  long long price;  // hundredths
  std::string name;
  std::string code;
};

// A receipt file for the name length 33: header, one piece of each item in
// tax group 2, one cash payment of the total.
inline std::string Receipt(const std::vector<Item>& items) {
  std::string out =
      "100"
      "01012025"
      "1230"
      "0000000"
      "07\r\n";
  long long total = 0;
  for (const Item& it : items) {
    out += "200" + Left(it.name, 33) + Right(it.price, 8) + Right(1000, 8) + "00" + Left(it.code, 13) + " 2\r\n";
    total += it.price;
  }
  return out + "300" + Right(total, 8) + " 0\r\n";
}

// A line of the article text file for the name length 33: the article under
// its code, its barcode the same code, tax group 2.
inline std::string ArticleLine(int model, int number, const Item& it) {
  const size_t width = model == 4 || model == 5 ? 5 : 4;
  return Right(number, width, '0') + it.code + Left(it.name, 33) + Right(it.price, 9, '0') + it.code + "02\r\n";
}

// The day folder of the archive for today, as the bridge names it.
inline std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::to_string(tm.tm_mday) + "-" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_year + 1900);
}

// Lines of a journal file of brelint-devsim that start with the word given.
inline std::vector<std::string> JournalLines(const std::string& path, const std::string& word) {
  std::vector<std::string> out;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word, 0) == 0) out.push_back(line);
  return out;
}

}  // namespace e2e
