// The article window's device operations from the command line:
//
//   brelint articles pull | push | push-all | clear-device
//   brelint clock-sync
//
// Each runs the same loop as its button (read, write, write-all, empty the
// device; the printer's clock) against the device configured in the
// working directory, with the windows built but not shown, so that every
// message is answered as headless mode answers it. artikli.dat is saved at
// the end as closing the article window saves it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Loop.h"

class Application;

enum class TransferVerb { Pull, Push, PushAll, ClearDevice, ClockSync };

// "pull", "push", "push-all", "clear-device" (after "articles"),
// "clock-sync" (on its own).
std::optional<TransferVerb> ArticlesVerb(const std::string& word);

class TransferCommand {
 public:
  struct Result {
    int exitCode = 0;  // 0 the loop ended normally, 1 refused, silent or stopped
    std::string message;
  };

  // messages: everything the windows showed, in order, as the host keeps
  // it (the run ends non-zero with the last one when there was any).
  // progress: the article counter each time it changes.
  TransferCommand(Application& app, TransferVerb verb, const std::vector<std::string>& messages,
                  std::function<void(const std::string&)> progress);
  ~TransferCommand();

  // Loads the configuration, opens the link and starts the operation
  // (on the printer after the operator's log-in). done runs once, from the
  // loop, when the operation has ended or could not run.
  void Start(std::function<void(const Result&)> done);
  // The run is given up (a signal): done with a non-zero code.
  void Interrupt();

 private:
  void Check();
  void Press();
  void End(int exitCode, const std::string& message);

  Application& app_;
  TransferVerb verb_;
  const std::vector<std::string>& messages_;
  std::function<void(const std::string&)> progress_;
  std::function<void(const Result&)> done_;
  platform::Timer watch_;
  int subscription_ = -1;
  bool pressed_ = false;
  bool ended_ = false;
  int64_t loginStartedMs_ = 0;
};
