#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::TimerTimer() {
  throw std::logic_error("TimerTimer is not built yet");
}

bool TForm1::UzmiBon(const std::string& folder, const std::string& extension, std::string& name) {
  (void)folder;
  (void)extension;
  (void)name;
  throw std::logic_error("UzmiBon is not built yet");
}
