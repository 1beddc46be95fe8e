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
#include "core/Env.h"
#include "platform/PortMap.h"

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

// The device of each COM port, kept in Portovi.txt beside Konfiguracija.dat
// (the table's fields stay as they are). A missing file maps nothing.
platform::PortMap ReadPorts(Env& env);
// Written whole; a file that cannot be written raises platform::Error.
void StorePorts(Env& env, const platform::PortMap& map);
// A device typed for COMn must be a whole path; empty gives the port its
// default device back.
std::optional<Refusal> CheckDevicePath(int n, const std::string& path);
// "COM1 = /dev/ttyUSB0" as the port list shows it; a device that
// BRELINT_COM<n> sets instead of the map is marked with the variable.
std::string PortItem(int n, const platform::PortMap& map);
