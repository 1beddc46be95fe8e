#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

uint8_t TForm1::CRC1(int last, const uint8_t* data) {
  (void)last;
  (void)data;
  throw std::logic_error("CRC1 is not built yet");
}

uint8_t TForm1::CRC2(int last, const uint8_t* data) {
  (void)last;
  (void)data;
  throw std::logic_error("CRC2 is not built yet");
}

void TForm1::FabrickiBrojToBCD(const std::string& text, uint8_t out[3]) {
  (void)text;
  (void)out;
  throw std::logic_error("FabrickiBrojToBCD is not built yet");
}

void TForm1::Suma(const std::string& amount, int p, uint8_t* frame) {
  (void)amount;
  (void)p;
  (void)frame;
  throw std::logic_error("Suma is not built yet");
}

void TForm1::BarkodToBCDDesno(const std::string& text, uint8_t out[7]) {
  (void)text;
  (void)out;
  throw std::logic_error("BarkodToBCDDesno is not built yet");
}

void TForm1::BarkodToBCDLevo(const std::string& text, uint8_t out[7]) {
  (void)text;
  (void)out;
  throw std::logic_error("BarkodToBCDLevo is not built yet");
}

int TForm1::FrameLength(const uint8_t* stored) {
  (void)stored;
  throw std::logic_error("FrameLength is not built yet");
}

void TForm1::Write_(const uint8_t* data, int count) {
  (void)data;
  (void)count;
  throw std::logic_error("Write_ is not built yet");
}
