#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::PocetakRacuna() {
  throw std::logic_error("PocetakRacuna is not built yet");
}

void TForm1::Provera(int index) {
  (void)index;
  throw std::logic_error("Provera is not built yet");
}

void TForm1::Send() {
  throw std::logic_error("Send is not built yet");
}
