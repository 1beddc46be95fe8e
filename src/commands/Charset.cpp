// Article names of models 1 and 5 travel in the device's own character set:
// Cyrillic at 0x80-0xBF in the Russian order with the Serbian letters in
// the places of the Russian ones Serbian lacks, and the Serbian Latin
// letters in the ASCII symbol positions of the Yugoslav 7-bit code.
#include <array>

#include "core/MainForm.h"

namespace {

struct Mapping {
  uint8_t from;  // code page 1251
  uint8_t to;    // device
};

// Every byte that changes on the way to the device. Each device byte comes
// from exactly one of them, so the way back is the same list read backwards.
constexpr Mapping kMappings[] = {
    // Latin letters in the ASCII symbol positions: @ [ \ ] ^ ` { | } ~
    {0x40, 0x5F},
    {0x5B, 0x5E},
    {0x5C, 0x5B},
    {0x5D, 0x5C},
    {0x5E, 0x5D},
    {0x60, 0x7F},
    {0x7B, 0x7E},
    {0x7C, 0x7B},
    {0x7D, 0x7C},
    {0x7E, 0x7D},
    // Capitals А..И, Ј, К..Ш, Џ Ђ Ы Ћ Э Њ Љ
    {0xC0, 0x80},
    {0xC1, 0x81},
    {0xC2, 0x82},
    {0xC3, 0x83},
    {0xC4, 0x84},
    {0xC5, 0x85},
    {0xC6, 0x86},
    {0xC7, 0x87},
    {0xC8, 0x88},
    {0xA3, 0x89},
    {0xCA, 0x8A},
    {0xCB, 0x8B},
    {0xCC, 0x8C},
    {0xCD, 0x8D},
    {0xCE, 0x8E},
    {0xCF, 0x8F},
    {0xD0, 0x90},
    {0xD1, 0x91},
    {0xD2, 0x92},
    {0xD3, 0x93},
    {0xD4, 0x94},
    {0xD5, 0x95},
    {0xD6, 0x96},
    {0xD7, 0x97},
    {0xD8, 0x98},
    {0x8F, 0x99},
    {0x80, 0x9A},
    {0xDB, 0x9B},
    {0x8E, 0x9C},
    {0xDD, 0x9D},
    {0x8C, 0x9E},
    {0x8A, 0x9F},
    // Small letters а..и, ј, к..ш, џ ђ ы ћ э њ љ
    {0xE0, 0xA0},
    {0xE1, 0xA1},
    {0xE2, 0xA2},
    {0xE3, 0xA3},
    {0xE4, 0xA4},
    {0xE5, 0xA5},
    {0xE6, 0xA6},
    {0xE7, 0xA7},
    {0xE8, 0xA8},
    {0xBC, 0xA9},
    {0xEA, 0xAA},
    {0xEB, 0xAB},
    {0xEC, 0xAC},
    {0xED, 0xAD},
    {0xEE, 0xAE},
    {0xEF, 0xAF},
    {0xF0, 0xB0},
    {0xF1, 0xB1},
    {0xF2, 0xB2},
    {0xF3, 0xB3},
    {0xF4, 0xB4},
    {0xF5, 0xB5},
    {0xF6, 0xB6},
    {0xF7, 0xB7},
    {0xF8, 0xB8},
    {0x9F, 0xB9},
    {0x90, 0xBA},
    {0xFB, 0xBB},
    {0x9E, 0xBC},
    {0xFD, 0xBD},
    {0x9C, 0xBE},
    {0x9A, 0xBF},
    // Numero sign
    {0xB9, 0x60},
};

using Table = std::array<uint8_t, 256>;

Table Identity() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  return t;
}

const Table& ToDevice() {
  static const Table table = [] {
    Table t = Identity();
    for (const Mapping& m : kMappings) t[m.from] = m.to;
    return t;
  }();
  return table;
}

const Table& FromDevice() {
  static const Table table = [] {
    Table t = Identity();
    for (const Mapping& m : kMappings) t[m.to] = m.from;
    return t;
  }();
  return table;
}

std::string Translate(const std::string& text, const Table& table) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

std::string TForm1::kodiraj(const std::string& text) { return Translate(text, ToDevice()); }

std::string TForm1::dekodiraj(const std::string& text) { return Translate(text, FromDevice()); }
