#include "platform/FileSystem.h"

namespace platform {

// Placeholder: how the bridge tells a file still being written comes with
// the folder poll.
bool DiskFileSystem::BeingWritten(const std::string&) { return false; }

}  // namespace platform
