// What the bridge knows of each of the five device models, in one table.
// Code that needs a fact of the configured model reads it here instead of
// testing the model number; frame layouts stay with their builders.
#pragma once

#include <cstdint>

// Devices that answer alike: the answers of one family are recognised and
// handled by the same code.
enum class Family {
  None,     // no model configured
  Tessaro,  // models 1 and 5
  Quadrel,  // model 2, short answers in its article mode
  Novi,     // model 3
  Printer,  // model 4, the fiscal printer
};

struct ModelFacts {
  int index;
  const char* name;  // as the configuration window lists it
  Family family;
  // Long-frame header: the family byte and byte 2.
  uint8_t familyByte;
  uint8_t secondByte;
  bool cashRegister;
  // Reached over TCP as well as over the serial line.
  bool tcp;
  // The device can round a receipt's amounts itself (configuration option).
  bool rounding;
  // Rows of the local table the device's article memory holds, and the
  // count past which the operator is told to empty it (-1: never).
  int capacity;
  int warningLimit;
  // Article position 704 is not an article position on this device.
  bool skips704;
  // Digits of SIFRA in the article text file.
  int articleNumberWidth;
  // Closing the program may take the device out of its fiscal printer mode.
  bool leavesPrinterMode;
  // The device as the operator's texts name it: "kase" or "stampaca".
  const char* deviceWord;
  // The first article position of the device's memory; the last is
  // firstPosition + capacity - 1.
  int firstPosition;
};

// The facts of a model, 1 to 5; any other number gives the facts of no
// device (capacity 0, no family).
const ModelFacts& Model(int modelIndex);
