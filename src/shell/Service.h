// Headless as a service: a bridge that cannot start names the cause (the
// link with its device path, the folder) and tries again every 10 s,
// saying the cause again only when it changes; one that stops by itself
// may start again after a while. `--once` ends the program instead of
// retrying, for scripts.
#pragma once

#include <functional>
#include <string>

#include "platform/Loop.h"

class Application;

struct ServiceOptions {
  // A start that fails ends the program with exit code 1.
  bool once = false;
  // Seconds after a stop of the bridge's own before it starts again; below
  // zero it stays stopped.
  int restartAfterSeconds = -1;
};

class HeadlessService {
 public:
  static constexpr int kRetryMs = 10000;

  // print takes each line (code page 1251, no line break); quit ends the
  // program with the exit code given.
  HeadlessService(Application& app, ServiceOptions options, std::function<void(const std::string&)> print,
                  std::function<void(int code)> quit);
  ~HeadlessService();
  HeadlessService(const HeadlessService&) = delete;
  HeadlessService& operator=(const HeadlessService&) = delete;

  // After the startup load: started, or the cause and the retries.
  void Begin();

  // Why the bridge cannot start now: the link that does not open, a folder
  // that is missing or cannot be written; empty when nothing stands in the
  // way. Opens the link when it is closed.
  std::string Cause();

 private:
  void Attempt();

  Application& app_;
  ServiceOptions options_;
  std::function<void(const std::string&)> print_;
  std::function<void(int)> quit_;
  std::string lastCause_;
  platform::Timer retry_;
  platform::Timer restart_;
};
