#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::Prijava(racun line) {
  (void)line;
  throw std::logic_error("Prijava is not built yet");
}

void TForm1::ProdajaArt(racun line) {
  (void)line;
  throw std::logic_error("ProdajaArt is not built yet");
}

void TForm1::Placanje(racun line) {
  (void)line;
  throw std::logic_error("Placanje is not built yet");
}

void TForm1::KrajRacuna() {
  throw std::logic_error("KrajRacuna is not built yet");
}

void TForm1::PonistiArt(racun line) {
  (void)line;
  throw std::logic_error("PonistiArt is not built yet");
}

void TForm1::StornirajRacun() {
  throw std::logic_error("StornirajRacun is not built yet");
}

void TForm1::PrijavaOperatera() {
  throw std::logic_error("PrijavaOperatera is not built yet");
}
