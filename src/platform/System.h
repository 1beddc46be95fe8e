// The real clock and random generator of the computer.
#pragma once

#include <random>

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

}  // namespace platform
