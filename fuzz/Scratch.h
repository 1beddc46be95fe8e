// Where the targets keep their working directories: on a memory file system
// when the machine has one, so that the bridge's syncs of every record and
// every move cost nothing and the runs go to the input, not to the disk.
#pragma once

#include <filesystem>
#include <string>

namespace fuzzrig {

inline std::string ScratchParent() {
  std::error_code ec;
  return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
}

}  // namespace fuzzrig
