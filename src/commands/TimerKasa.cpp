#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::TimerKasaTimer() {
  throw std::logic_error("TimerKasaTimer is not built yet");
}
