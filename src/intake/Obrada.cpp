#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::Obrada() {
  throw std::logic_error("Obrada is not built yet");
}

double TForm1::RoundTo(int digits, double value) {
  (void)digits;
  (void)value;
  throw std::logic_error("RoundTo is not built yet");
}

bool TForm1::Is_Number(const std::string& text) {
  (void)text;
  throw std::logic_error("Is_Number is not built yet");
}
