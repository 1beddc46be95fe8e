// The stored configuration without its window: the values of the one
// record of Konfiguracija.dat, the rules that tie them together, the checks
// of OK, and the store. The configuration window and `brelint config` both
// go through here, so they accept and refuse the same things.
#pragma once

#include <optional>
#include <string>

#include "platform/DataSet.h"

class TForm1;

#include "core/ConfigTable.h"

struct Settings {
  std::string bon, komanda, greska, arhiva;
  std::string duzina;  // as typed: OK stores it through the table's conversion
  std::string ibfm, ip;
  int port = 1;   // 1 to 8
  int model = 1;  // 1 to 5
  bool tcp = false;
  bool rounding = false;
  bool tray = false;
  int emptying = 1;  // 1 "NE", 2 "DA", 3 "DA, SA UPOZORENJEM"
};

// A refusal as the message dialog shows it.
struct Refusal {
  std::string title, text;
};

// The record as stored. A value outside its range leaves the default.
Settings ReadSettings(platform::DataSet& table);
// The model decides which link and rounding may stay chosen.
void ApplyModelRules(Settings& s);
// The refusals of choosing TCP or rounding on a model without them.
std::optional<Refusal> TcpRefusal(const Settings& s);
std::optional<Refusal> RoundingRefusal(const Settings& s);
// The checks of OK, in their order; the first refusal.
std::optional<Refusal> CheckSettings(const Settings& s);
// Into the record, posted and saved to the file. A name length that is not
// a whole number raises the table's conversion error and leaves the record
// and the file as they were.
void StoreSettings(platform::DataSet& table, const Settings& s, const std::string& file);
// The stored values the session keeps: factory number, port number, model,
// host address and name length; the serial port's name for COM1 to COM8.
void SettingsIntoSession(TForm1& form1);
