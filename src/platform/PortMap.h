// Which device each of the serial ports COM1 to COM8 opens. The operator
// picks a device path per port in the configuration window or with
// `brelint config set COM1=...`; the choice lies in Portovi.txt beside
// Konfiguracija.dat, one "COMn=path" line per port that has one, so that a
// window started from the desktop and the service open the same device.
// BRELINT_COM<n> in the environment still wins over the file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {

constexpr const char* kPortMapFile = "Portovi.txt";
constexpr int kMappedPorts = 8;

// The device path of COM1 to COM8 (index 0 is COM1); empty: the default.
struct PortMap {
  std::array<std::string, kMappedPorts> paths;
  bool operator==(const PortMap&) const = default;
};

// The file's lines into a map: blank lines, '#' comments and lines of no
// port are passed over, so a hand-edited file never stops the bridge.
PortMap ParsePortMap(const std::string& text);
std::string PortMapText(const PortMap& map);
// A missing or unreadable file is the empty map.
PortMap ReadPortMap(FileSystem& fs, const std::string& file);
bool WritePortMap(FileSystem& fs, const std::string& file, const PortMap& map);

// n of a name "COMn" with digits only; 0 for any other name.
int ComNumber(const std::string& name);
// The device a port has when nothing names one: /dev/ttyS<n-1>.
std::string DefaultDevicePath(int n);

enum class PortSource { Environment, Map, Default };
struct PortDevice {
  std::string path;
  PortSource source = PortSource::Default;
};
// The device COMn opens: BRELINT_COM<n>, then the map (COM1 to COM8), then
// the default.
PortDevice ResolvePort(int n, const PortMap& map);

// Where the serial devices of the computer are looked for; tests point it
// at a tree of their own.
struct DeviceRoots {
  std::string dev = "/dev";
  std::string sysTty = "/sys/class/tty";
};
// The serial devices present, the stable names first: /dev/serial/by-id/*
// (names that stay with the adapter whichever socket it is in), then
// ttyUSB*, ttyACM* and ttyS* in number order. A ttyS the kernel reports as
// having no UART behind it (type 0) is left out.
std::vector<std::string> PresentSerialDevices(FileSystem& fs, const DeviceRoots& roots = {});

// When this process may not read and write the device: the operator's
// text that says so and names the group to join (the device's own group,
// dialout when it cannot be told). Empty when the rights are there or the
// device is missing.
std::string NoRightsText(const std::string& port, const std::string& path);

}  // namespace platform
