#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::BtnStartClick() {
  throw std::logic_error("BtnStartClick is not built yet");
}

void TForm1::BtnStart1Click() {
  throw std::logic_error("BtnStart1Click is not built yet");
}

void TForm1::BitBtn1Click() {
  throw std::logic_error("BitBtn1Click is not built yet");
}

void TForm1::BtnIzvestajiClick() {
  throw std::logic_error("BtnIzvestajiClick is not built yet");
}

void TForm1::BtnKonfigClick() {
  throw std::logic_error("BtnKonfigClick is not built yet");
}

void TForm1::BitBtn2Click() {
  throw std::logic_error("BitBtn2Click is not built yet");
}

void TForm1::Podesi() {
  throw std::logic_error("Podesi is not built yet");
}

void TForm1::MinimizeToTray() {
  throw std::logic_error("MinimizeToTray is not built yet");
}

void TForm1::MinimizeNormalni() {
  throw std::logic_error("MinimizeNormalni is not built yet");
}

void TForm1::Minimize() {
  throw std::logic_error("Minimize is not built yet");
}

void TForm1::Restore() {
  throw std::logic_error("Restore is not built yet");
}

void TForm1::FormMouseMove(int x) {
  (void)x;
  throw std::logic_error("FormMouseMove is not built yet");
}

void TForm1::Vratiti1Click() {
  throw std::logic_error("Vratiti1Click is not built yet");
}

void TForm1::Zatvori1Click() {
  throw std::logic_error("Zatvori1Click is not built yet");
}

void TForm1::FormClose() {
  throw std::logic_error("FormClose is not built yet");
}

void TForm1::FormDestroy() {
  throw std::logic_error("FormDestroy is not built yet");
}
