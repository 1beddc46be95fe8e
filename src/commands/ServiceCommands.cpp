#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::Izvestaj(int kind, const std::string& first, const std::string& last) {
  (void)kind;
  (void)first;
  (void)last;
  throw std::logic_error("Izvestaj is not built yet");
}

void TForm1::LcdShow(const std::string& text, int mode) {
  (void)text;
  (void)mode;
  throw std::logic_error("LcdShow is not built yet");
}

void TForm1::FreeTextBegin() {
  throw std::logic_error("FreeTextBegin is not built yet");
}

void TForm1::FreeTextPrint(const std::string& text) {
  (void)text;
  throw std::logic_error("FreeTextPrint is not built yet");
}

void TForm1::FreeTextEnd() {
  throw std::logic_error("FreeTextEnd is not built yet");
}

void TForm1::GetStatus() {
  throw std::logic_error("GetStatus is not built yet");
}

void TForm1::OtvoriFioku() {
  throw std::logic_error("OtvoriFioku is not built yet");
}

void TForm1::IzlazPrinter() {
  throw std::logic_error("IzlazPrinter is not built yet");
}
