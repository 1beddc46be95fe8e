// A program the benchmarks start: its standard output on a pipe, its
// standard error thrown away, ended by its own pid.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Runs a program in a given folder with extra environment entries and reads its output line by
// line. The constructor forks and execs, and the parent keeps the read end of the pipe. WaitFor
// takes lines out of buffer, so a later call sees only what follows the last match. Wait and Stop
// both reap the process and set pid to -1.
struct Child {
  using Clock = std::chrono::steady_clock;

  pid_t pid = -1;
  int out = -1;
  std::string buffer;

  Child(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env) {
    int p[2];
    // Close-on-exec drops both pipe ends in the started program; the copy dup2 makes on descriptor
    // 1 lacks the flag and survives.
    if (::pipe2(p, O_CLOEXEC) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::dup2(p[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      if (::chdir(cwd.c_str()) != 0) _exit(127);
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      _exit(127);
    }
    ::close(p[1]);
    out = p[0];
  }
  ~Child() { Stop(); }

  // The first line holding text, or "" after timeoutMs.
  std::string WaitFor(const std::string& text, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ::fcntl(out, F_SETFL, O_NONBLOCK);
    while (Clock::now() < end) {
      size_t nl;
      // An unfinished line stays in buffer until its newline arrives: "STATUS sta" and then
      // "rted\n" are matched as one line.
      while ((nl = buffer.find('\n')) != std::string::npos) {
        const std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (line.find(text) != std::string::npos) return line;
      }
      char chunk[512];
      const ssize_t n = ::read(out, chunk, sizeof chunk);
      if (n > 0)
        buffer.append(chunk, static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return {};
  }
  void Stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // About two seconds after SIGTERM, 0 means it still runs; if the loop already reaped it,
    // waitpid gives -1 and SIGKILL is skipped.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
    if (out >= 0) ::close(out);
    out = -1;
  }

  // Waits for the program to end; its exit code, or -1 after timeoutMs.
  int Wait(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (Clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        // A reaped pid can be reused, so Stop must not signal it.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }
};

}  // namespace bench
