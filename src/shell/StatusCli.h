// `brelint status`: what the bridge running in this working directory is
// doing, from the status file it keeps there. Exit code 0 when it runs and
// the device answers, 1 when it is stopped or waits for a silent device, 3
// when no bridge runs here.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// In the working directory: the status file the running bridge keeps, and
// the file it holds locked while it runs (with its process id inside).
inline constexpr const char* kStatusFile = "brelint.status";
inline constexpr const char* kLockFile = "brelint.lock";

int RunStatusCommand(const std::vector<std::string>& args, std::FILE* out = stdout);
