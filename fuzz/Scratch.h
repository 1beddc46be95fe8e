// Where the targets keep their working directories: on a memory file system
// when the machine has one, so that the bridge's syncs of every record and
// every move cost nothing and the runs go to the input, not to the disk;
// and a bridge assembled there with its four folders.
#pragma once

#include <filesystem>
#include <string>

namespace fuzzrig {

inline std::string ScratchParent() {
  std::error_code ec;
  return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
}

// A working directory <scratch>/<prefix>-XXXXXX with the four folders, the
// error display collected, the windows created and pointed at the folders.
template <typename Bridge>
void Assemble(Bridge& b, const std::string& prefix) {
  b.MakeRoot(prefix, ScratchParent());
  b.MakeFolders();
  b.CaptureErrors();
  b.CreateApp();
  b.EnterFolders();
}

}  // namespace fuzzrig
