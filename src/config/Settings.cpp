#include "config/Settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <utility>

#include "core/MainForm.h"
#include "core/Models.h"
#include "core/Text.h"

namespace {

// Only six digits of the factory number travel in a frame; a longer number
// would address a device of another number without anyone noticing.
constexpr std::size_t kFactoryDigits = 6;
// The width of the article table's name field.
constexpr int64_t kNameWidth = 36;
constexpr const char* kUnsupported = "Izabrani model fiskalnog uredjaja ne podrzava ovu funkcionalnost!";

bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Settings ReadSettings(platform::DataSet& t) {
  t.First();
  auto intOf = [&](const char* name) { return t.FieldByName(name).AsInteger(); };
  auto textOf = [&](const char* name) { return t.FieldByName(name).AsString(); };
  Settings s;
  s.bon = textOf("Bon");
  s.komanda = textOf("Komanda");
  s.greska = textOf("Greska");
  s.arhiva = textOf("Arhiva");
  s.duzina = textOf("Duzina");
  s.ibfm = textOf("IBFM");
  s.ip = textOf("IP");
  const int port = intOf("Port");
  if (port >= 1 && port <= 8) s.port = port;
  const int model = intOf("Model");
  if (model >= 1 && model <= 5) s.model = model;
  s.tcp = intOf("Konekcija") == 1;
  s.rounding = intOf("Zaokruzi") == 1;
  s.tray = intOf("Tray") == 1;
  const int emptying = intOf("IsprazniBonFolder");
  if (emptying >= 1 && emptying <= 3) s.emptying = emptying;
  return s;
}

void ApplyModelRules(Settings& s) {
  const ModelFacts& m = Model(s.model);
  if (!m.tcp) s.tcp = false;
  if (!m.rounding) s.rounding = false;
}

std::optional<Refusal> TcpRefusal(const Settings& s) {
  if (!s.tcp || Model(s.model).tcp) return std::nullopt;
  return Refusal{"Greska", kUnsupported};
}

std::optional<Refusal> RoundingRefusal(const Settings& s) {
  if (!s.rounding || Model(s.model).rounding) return std::nullopt;
  return Refusal{"Greska", kUnsupported};
}

std::optional<Refusal> CheckSettings(const Settings& s) {
  if (!AllDigits(s.ibfm)) return Refusal{"GRESKA!", "Broj kase mora biti numericki!"};
  if (s.tcp && text::Trim(s.ip).empty()) return Refusal{"Greska", "Morate uneti IP adresu!"};
  for (const std::string* field : {&s.bon, &s.komanda, &s.greska, &s.arhiva, &s.duzina, &s.ibfm})
    if (field->empty()) return Refusal{"GRESKA!", "Svi parametri moraju biti definisani!"};
  if (s.ibfm.size() > kFactoryDigits) return Refusal{"GRESKA!", "Broj kase moze imati najvise 6 cifara!"};
  // A name length outside the table's name field would reject every
  // receipt (0 or less) or cut names the table cannot hold.
  const std::optional<int64_t> length = platform::StrToInt(s.duzina);
  if (!length || *length < 1 || *length > kNameWidth)
    return Refusal{"GRESKA!", "Duzina naziva mora biti broj od 1 do 36!"};
  // A longer path would be cut by the table to another folder.
  const std::pair<const std::string*, const char*> folders[] = {{&s.bon, "Putanja za bonove"},
                                                                {&s.komanda, "Putanja za komande"},
                                                                {&s.greska, "Putanja za greske"},
                                                                {&s.arhiva, "Putanja za arhivu"}};
  for (const auto& [folder, label] : folders)
    if (folder->size() > kFolderWidth)
      return Refusal{"GRESKA!", std::string(label) + " moze imati najvise 50 znakova!"};
  const std::string ip = text::Trim(s.ip);
  in_addr address{};
  if (!ip.empty() && inet_pton(AF_INET, ip.c_str(), &address) != 1)
    return Refusal{"Greska", "IP adresa mora biti u obliku 192.168.1.50!"};
  return std::nullopt;
}

void StoreSettings(platform::DataSet& t, const Settings& s, const std::string& file) {
  t.First();
  t.Edit();
  try {
    t.FieldByName("Bon").SetAsString(s.bon);
    t.FieldByName("Komanda").SetAsString(s.komanda);
    t.FieldByName("Greska").SetAsString(s.greska);
    t.FieldByName("Arhiva").SetAsString(s.arhiva);
    t.FieldByName("Duzina").SetAsString(s.duzina);
    t.FieldByName("Port").SetAsInteger(s.port);
    t.FieldByName("Model").SetAsInteger(s.model);
    t.FieldByName("IBFM").SetAsString(s.ibfm);
    t.FieldByName("IP").SetAsString(text::Trim(s.ip));
    // TCP/IP only when it was chosen: a stored link of neither kind becomes
    // the serial port, the one every model has.
    t.FieldByName("Konekcija").SetAsInteger(s.tcp ? 1 : 0);
    t.FieldByName("Zaokruzi").SetAsInteger(s.rounding ? 1 : 0);
    t.FieldByName("Tray").SetAsInteger(s.tray ? 1 : 0);
    t.FieldByName("IsprazniBonFolder").SetAsInteger(s.emptying);
  } catch (...) {
    // A half-edited record must not reach the file with a later save.
    t.Cancel();
    throw;
  }
  t.Post();
  t.SaveToFile(file);
}

void SettingsIntoSession(TForm1& f) {
  platform::DataSet& t = f.SetKonfiguracija;
  t.First();
  const int port = t.FieldByName("Port").AsInteger();
  f.nameLength = t.FieldByName("Duzina").AsInteger();
  f.hostAddress = t.FieldByName("IP").AsString();
  f.factoryNumber = t.FieldByName("IBFM").AsString();
  f.portNumber = t.FieldByName("Port").AsString();
  f.modelIndex = t.FieldByName("Model").AsInteger();
  // Only COM1 to COM8 can be chosen; another stored number opens no device
  // the operator never picked.
  if (port >= 1 && port <= 8) f.ComPort.SetPortName("COM" + f.portNumber);
}

platform::PortMap ReadPorts(Env& env) { return platform::ReadPortMap(env.fs, env.WorkFile(platform::kPortMapFile)); }

void StorePorts(Env& env, const platform::PortMap& map) {
  const std::string file = env.WorkFile(platform::kPortMapFile);
  if (!platform::WritePortMap(env.fs, file, map)) throw platform::Error("Ne mogu da upisem " + file + "!");
}

std::optional<Refusal> CheckDevicePath(int n, const std::string& path) {
  const bool control = std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  if (path.empty() || (path[0] == '/' && !control)) return std::nullopt;
  return Refusal{"GRESKA!", "COM" + std::to_string(n) + " mora biti putanja uredjaja, npr. /dev/ttyUSB0!"};
}

std::string PortItem(int n, const platform::PortMap& map) {
  const platform::PortDevice device = platform::ResolvePort(n, map);
  std::string item = "COM" + std::to_string(n) + " = " + device.path;
  if (device.source == platform::PortSource::Environment) item += " (BRELINT_COM" + std::to_string(n) + ")";
  return item;
}
