// The real clock and random generator of the computer.
#pragma once

#include <optional>
#include <random>
#include <string>

#include "platform/Devices.h"

namespace platform {

// Local time of the computer. SetLocalTime sets the system clock; with
// BRELINT_SET_CLOCK=0 in the environment it only prints the time it would
// have set.
class ComputerClock : public SystemClock {
 public:
  DateTime Now() override;
  void SetLocalTime(const DateTime& t) override;
};

class SystemRandom : public Random {
 public:
  void Randomize() override;
  int Next(int range) override;

 private:
  std::mt19937 engine_{12345};
};

// One bridge per working directory: a lock on a file there, held for as
// long as the program runs and released by the system when it ends, however
// it ends. The holder's process id is written into the file as well.
class InstanceLock {
 public:
  // Tries to take the lock on the file at path, creating the file.
  explicit InstanceLock(const std::string& path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The process id of the program that holds the lock on the file at path;
// nothing when no program holds it. Looking does not take the lock.
std::optional<long> LockHolder(const std::string& path);

// This program's process id.
long ProcessId();

}  // namespace platform
