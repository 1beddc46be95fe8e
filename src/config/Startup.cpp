#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::FormActivate() {
  throw std::logic_error("FormActivate is not built yet");
}

void TForm1::ModelLayout() {
  throw std::logic_error("ModelLayout is not built yet");
}

void TForm1::OtvoriKonfiguraciju() {
  throw std::logic_error("OtvoriKonfiguraciju is not built yet");
}
