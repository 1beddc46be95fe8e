// brelint config get [FIELD...] | brelint config set FIELD=VALUE...
//
// Reads and changes Konfiguracija.dat in the current directory (the built-in
// record when it is missing) with the configuration window's own checks.
// get prints FIELD=VALUE lines, every field when none is named; set applies
// the values as the window would, stores the record as its OK does, and
// prints the stored values of the fields it set. No port or connection is
// opened. Messages go to standard error in UTF-8. Besides the table's
// fields, COM1 to COM8 are the devices of the serial ports, kept in the
// port map file beside the table (see platform/PortMap.h).
#pragma once

#include <string>
#include <vector>

// args: the words after "config". Returns the exit code: 0 done, 1 refused
// (the reason on standard error), 2 not understood.
int RunConfigCommand(const std::vector<std::string>& args);
