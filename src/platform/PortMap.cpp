/*
 * Decides which device path a COM number opens, keeps the operator's choices as text and lists the
 * devices to choose from. Text becomes a PortMap in ParsePortMap, is looked up in ResolvePort and
 * turns back into text in PortMapText. No state is kept between calls. Files and folders are read
 * through the FileSystem passed in, but NoRightsText asks the operating system directly.
 */
#include "platform/PortMap.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The devices of one kernel name ("ttyUSB") in number order: ttyUSB2
// before ttyUSB10.
std::vector<std::string> Numbered(const std::vector<DirEntry>& entries, const std::string& prefix) {
  // Sorting the pairs compares the numbers first, so 2 comes before 10, which plain names would
  // reverse.
  std::vector<std::pair<long, std::string>> found;
  for (const DirEntry& e : entries) {
    if (e.name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = e.name.substr(prefix.size());
    // The prefix alone is not enough: "ttySAC0" also starts with "ttyS", but its rest "AC0" is no
    // number.
    if (AllDigits(number)) found.emplace_back(std::strtol(number.c_str(), nullptr, 10), e.name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

}  // namespace

int ComNumber(const std::string& name) {
  if (name.size() <= 3 || name.compare(0, 3, "COM") != 0) return 0;
  const std::string digits = name.substr(3);
  // Three digits at most keep atoi within range: COM999 gives 999, COM1000 gives 0. COM0 also
  // gives 0, the same answer as a name that is no port.
  if (!AllDigits(digits) || digits.size() > 3) return 0;
  return std::atoi(digits.c_str());
}

std::string DefaultDevicePath(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

PortMap ParsePortMap(const std::string& text) {
  PortMap map;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A file saved with CRLF line ends would otherwise leave the '\r' at the end of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first '=' splits the line, so a path may contain further ones. Nothing is trimmed: "COM1
    // =x" has the name "COM1 " and is passed over.
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const int n = ComNumber(line.substr(0, eq));
    // A later line for the same port replaces an earlier one, and an empty path puts the port back
    // to its default.
    if (n >= 1 && n <= kMappedPorts) map.paths[n - 1] = line.substr(eq + 1);
  }
  return map;
}

std::string PortMapText(const PortMap& map) {
  std::string text = "# Uredjaji COM portova: COMn=putanja (bez reda: /dev/ttyS<n-1>)\n";
  for (int i = 0; i < kMappedPorts; ++i)
    if (!map.paths[i].empty()) text += "COM" + std::to_string(i + 1) + "=" + map.paths[i] + "\n";
  return text;
}

PortMap ReadPortMap(FileSystem& fs, const std::string& file) {
  const std::optional<std::string> text = fs.ReadFile(file);
  return text ? ParsePortMap(*text) : PortMap{};
}

bool WritePortMap(FileSystem& fs, const std::string& file, const PortMap& map) {
  return fs.WriteFile(file, PortMapText(map));
}

PortDevice ResolvePort(int n, const PortMap& map) {
  if (const char* env = std::getenv(("BRELINT_COM" + std::to_string(n)).c_str()); env && *env)
    return {env, PortSource::Environment};
  // The range check must come before the array access; COM9 skips the map and gets /dev/ttyS8.
  if (n >= 1 && n <= kMappedPorts && !map.paths[n - 1].empty()) return {map.paths[n - 1], PortSource::Map};
  return {DefaultDevicePath(n), PortSource::Default};
}

std::vector<std::string> PresentSerialDevices(FileSystem& fs, const DeviceRoots& roots) {
  std::vector<std::string> devices;
  const std::string byId = JoinPath(roots.dev, "serial/by-id");
  std::vector<std::string> stable;
  for (const DirEntry& e : fs.List(byId)) stable.push_back(JoinPath(byId, e.name));
  std::sort(stable.begin(), stable.end());
  devices = stable;

  const std::vector<DirEntry> dev = fs.List(roots.dev);
  for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
    for (const std::string& name : Numbered(dev, prefix)) {
      if (std::string(prefix) == "ttyS") {
        const std::optional<std::string> type = fs.ReadFile(JoinPath(roots.sysTty, name + "/type"));
        // The file's text may end in a line break, which atoi ignores. A device whose type cannot
        // be read stays in the list.
        if (type && std::atoi(type->c_str()) == 0) continue;
      }
      devices.push_back(JoinPath(roots.dev, name));
    }
  }
  return devices;
}

std::string NoRightsText(const std::string& port, const std::string& path) {
  // errno is looked at only after access has failed. Failures other than EACCES, such as a missing
  // device, give no text.
  if (::access(path.c_str(), R_OK | W_OK) == 0 || errno != EACCES) return {};
  // Root's group would be no advice: the device then only lacks its group.
  std::string groupName = "dialout";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_gid != 0)
    if (const struct group* g = ::getgrgid(st.st_gid)) groupName = g->gr_name;
  std::string user = "$USER";
  // Without an account entry the text keeps "$USER", which the shell fills in when the command is
  // pasted.
  if (const passwd* p = ::getpwuid(::geteuid())) user = p->pw_name;
  return "Nema prava pristupa portu " + port + " (" + path + ")! Korisnik " + user + " mora biti u grupi " + groupName +
         ": sudo adduser " + user + " " + groupName + ", pa se odjavite i ponovo prijavite.";
}

}  // namespace platform
