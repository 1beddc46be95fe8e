/*
 * Reports on the bridge of this directory by combining two sources: the lock tells whether one
 * runs and under which process id, and the status file tells what it is doing. The file is
 * believed only when its pid field matches the lock's holder, so one left by an earlier run is not
 * reported as current. Wrong usage goes to stderr with exit code 2.
 */
#include "shell/StatusCli.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/System.h"

namespace {

void Print(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

}  // namespace

int RunStatusCommand(const std::vector<std::string>& args, std::FILE* out) {
  if (!args.empty()) {
    std::fprintf(stderr, "Upotreba: brelint status\n");
    return 2;
  }
  const std::optional<long> pid = platform::LockHolder(kLockFile);
  if (!pid) {
    Print(out, "Brelint ne radi u ovom direktorijumu.");
    return 3;
  }
  // A file that cannot be opened yields no lines, which leaves fields empty and ends in the "not
  // yet written" answer below.
  std::ifstream in(kStatusFile, std::ios::binary);
  std::map<std::string, std::string> fields;
  std::vector<std::string> recent;
  for (std::string line; std::getline(in, line);) {
    // Splits at the first space only: "recent a b" gives the key "recent" and the value "a b". A
    // repeated key keeps its last value, except "recent", which collects them in file order.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "recent")
      recent.push_back(value);
    else
      fields[key] = value;
  }
  Print(out, "Brelint radi u ovom direktorijumu, pid " + std::to_string(*pid) + ".");
  // A bridge that has only just started has not written it yet.
  if (fields.empty() || fields["pid"] != std::to_string(*pid)) {
    Print(out, "Stanje jos nije zapisano.");
    return 1;
  }
  auto orNone = [](const std::string& v, const char* none) { return v == "-" ? std::string(none) : v; };
  Print(out, fields["status"]);
  Print(out, "Veza: " + fields["link"]);
  Print(out, "Poslednji odgovor uredjaja: " + orNone(fields["answer"], "jos nijedan"));
  Print(out, "Fajl u obradi: " + orNone(fields["file"], "nema"));
  Print(out, fields["today"]);
  if (!recent.empty()) {
    Print(out, "Poslednji fajlovi:");
    for (const std::string& r : recent) Print(out, "  " + r);
  }
  return fields["state"] == "running" ? 0 : 1;
}
