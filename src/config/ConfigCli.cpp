#include "config/ConfigCli.h"

#include <strings.h>

#include <cstdio>

#include "config/OfflineApp.h"
#include "config/Settings.h"
#include "platform/Cp1251.h"

namespace {

constexpr const char* kUsage = "Upotreba: brelint config get [POLJE...] | brelint config set POLJE=VREDNOST...";

int Fail(const std::string& message, int code = 1) {
  PrintUtf8Line(stderr, message);
  return code;
}

// The table's own spelling of a field name given in any case; empty when
// the table has no such field.
std::string CanonicalName(const platform::DataSet& table, const std::string& name) {
  for (const platform::FieldDef& d : table.FieldDefs())
    if (strcasecmp(d.name.c_str(), name.c_str()) == 0) return d.name;
  return {};
}

std::string RangeMessage(const std::string& field, int low, int high) {
  if (high == low + 1) return field + " mora biti " + std::to_string(low) + " ili " + std::to_string(high) + "!";
  return field + " mora biti od " + std::to_string(low) + " do " + std::to_string(high) + "!";
}

// Puts one value into the settings as the configuration window would take
// it from the operator, with the window's reactions. Returns the refusal,
// or empty.
std::string Apply(Settings& s, const std::string& field, const std::string& value) {
  std::string* text = field == "Bon"       ? &s.bon
                      : field == "Komanda" ? &s.komanda
                      : field == "Greska"  ? &s.greska
                      : field == "Arhiva"  ? &s.arhiva
                      : field == "Duzina"  ? &s.duzina
                      : field == "IBFM"    ? &s.ibfm
                      : field == "IP"      ? &s.ip
                                           : nullptr;
  if (text) {
    *text = value;
    return {};
  }

  struct Range {
    const char* field;
    int low, high;
  };
  static const Range kRanges[] = {{"Port", 1, 8},     {"Model", 1, 5}, {"Konekcija", 0, 1},
                                  {"Zaokruzi", 0, 1}, {"Tray", 0, 1},  {"IsprazniBonFolder", 1, 3}};
  const std::optional<int64_t> number = platform::StrToInt(value);
  for (const Range& r : kRanges) {
    if (field != r.field) continue;
    if (!number || *number < r.low || *number > r.high) return RangeMessage(field, r.low, r.high);
    break;
  }
  if (!number) return RangeMessage(field, 0, 1);
  const int v = static_cast<int>(*number);
  if (field == "Port") {
    s.port = v;
  } else if (field == "Model") {
    s.model = v;
    ApplyModelRules(s);
  } else if (field == "Konekcija") {
    s.tcp = v == 1;
    if (const std::optional<Refusal> r = TcpRefusal(s)) return r->text;
  } else if (field == "Zaokruzi") {
    s.rounding = v == 1;
    if (const std::optional<Refusal> r = RoundingRefusal(s)) return r->text;
  } else if (field == "Tray") {
    s.tray = v == 1;
  } else if (field == "IsprazniBonFolder") {
    s.emptying = v;
  }
  return {};
}

// COMn of the port map, in any case: its number, or 0.
int PortField(const std::string& name) {
  if (name.size() < 4 || strncasecmp(name.c_str(), "COM", 3) != 0) return 0;
  const int n = platform::ComNumber("COM" + name.substr(3));
  return n >= 1 && n <= platform::kMappedPorts ? n : 0;
}

// A table field, or COMn with the device the map gives it (the default
// device when it names none). Device paths are the system's bytes, not
// the table's code page.
void PrintField(platform::DataSet& table, const platform::PortMap& ports, const std::string& field) {
  if (const int n = PortField(field)) {
    const std::string& path = ports.paths[n - 1];
    std::printf("%s=%s\n", field.c_str(), (path.empty() ? platform::DefaultDevicePath(n) : path).c_str());
    return;
  }
  PrintUtf8Line(stdout, field + "=" + table.FieldByName(field).AsString());
}

// The name as get and set take it: the table's spelling, COMn for a port,
// empty when unknown.
std::string FieldName(const platform::DataSet& table, const std::string& name) {
  if (const int n = PortField(name)) return "COM" + std::to_string(n);
  return CanonicalName(table, name);
}

}  // namespace

int RunConfigCommand(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "get" && args[0] != "set") || (args[0] == "set" && args.size() < 2))
    return Fail(kUsage, 2);
  try {
    OfflineApp offline;
    // A stored file that cannot be read is not replaced by the built-in record.
    if (!offline.Messages().empty()) return Fail(offline.Messages().front());
    platform::DataSet& table = offline.Form1().SetKonfiguracija;
    platform::PortMap ports = ReadPorts(offline.env());

    if (args[0] == "get") {
      std::vector<std::string> fields;
      for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string name = FieldName(table, args[i]);
        if (name.empty()) return Fail("Nepoznato polje: " + platform::Utf8ToCp1251(args[i]), 2);
        fields.push_back(name);
      }
      if (fields.empty()) {
        for (const platform::FieldDef& d : table.FieldDefs()) fields.push_back(d.name);
        for (int n = 1; n <= platform::kMappedPorts; ++n) fields.push_back("COM" + std::to_string(n));
      }
      table.First();
      for (const std::string& f : fields) PrintField(table, ports, f);
      return 0;
    }

    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::size_t eq = args[i].find('=');
      if (eq == std::string::npos) return Fail(kUsage, 2);
      const std::string name = FieldName(table, args[i].substr(0, eq));
      if (name.empty()) return Fail("Nepoznato polje: " + platform::Utf8ToCp1251(args[i].substr(0, eq)), 2);
      const std::string value = args[i].substr(eq + 1);
      values.emplace_back(name, PortField(name) ? value : platform::Utf8ToCp1251(value));
    }
    // The model first, as in the window: it decides which link and rounding
    // may be chosen.
    Settings settings = ReadSettings(table);
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& [field, value] : values) {
        if ((field == "Model") != (pass == 0)) continue;
        if (const int n = PortField(field)) {
          if (const std::optional<Refusal> r = CheckDevicePath(n, value)) return Fail(r->text);
          ports.paths[n - 1] = value;
          continue;
        }
        const std::string refusal = Apply(settings, field, value);
        if (!refusal.empty()) return Fail(refusal);
      }
    if (const std::optional<Refusal> r = CheckSettings(settings)) return Fail(r->text);
    StoreSettings(table, settings, offline.env().WorkFile(kConfigFile));
    StorePorts(offline.env(), ports);
    table.First();
    for (const auto& entry : values) PrintField(table, ports, entry.first);
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
