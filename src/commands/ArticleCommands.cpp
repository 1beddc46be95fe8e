#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::UpisArtikla(int32_t number, const std::string& name, const std::string& barcode, int32_t taxGroup, double price) {
  (void)number;
  (void)name;
  (void)barcode;
  (void)taxGroup;
  (void)price;
  throw std::logic_error("UpisArtikla is not built yet");
}

void TForm1::CitanjeArtikla(int32_t number) {
  (void)number;
  throw std::logic_error("CitanjeArtikla is not built yet");
}

void TForm1::CitajSledeci() {
  throw std::logic_error("CitajSledeci is not built yet");
}

void TForm1::IsprazniStampac(int32_t first, int32_t last) {
  (void)first;
  (void)last;
  throw std::logic_error("IsprazniStampac is not built yet");
}

void TForm1::IsprazniTotal() {
  throw std::logic_error("IsprazniTotal is not built yet");
}

void TForm1::DatumVreme() {
  throw std::logic_error("DatumVreme is not built yet");
}

void TForm1::PodesiVreme(int year, int month, int day, int hour, int minute, int second) {
  (void)year;
  (void)month;
  (void)day;
  (void)hour;
  (void)minute;
  (void)second;
  throw std::logic_error("PodesiVreme is not built yet");
}
