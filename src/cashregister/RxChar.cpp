#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::ComPortRxChar(int count) {
  (void)count;
  throw std::logic_error("ComPortRxChar is not built yet");
}

std::string TForm1::BCDToBarkod(const uint8_t bytes[7]) {
  (void)bytes;
  throw std::logic_error("BCDToBarkod is not built yet");
}
