#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

std::string TForm1::kodiraj(const std::string& text) {
  (void)text;
  throw std::logic_error("kodiraj is not built yet");
}

std::string TForm1::dekodiraj(const std::string& text) {
  (void)text;
  throw std::logic_error("dekodiraj is not built yet");
}
