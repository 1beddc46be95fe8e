#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::RECEIVED() {
  throw std::logic_error("RECEIVED is not built yet");
}

std::string TForm1::DekodirajGresku(uint8_t b11, uint8_t b12, uint8_t b13, uint8_t b14) {
  (void)b11;
  (void)b12;
  (void)b13;
  (void)b14;
  throw std::logic_error("DekodirajGresku is not built yet");
}
