// Whether another program still writes a file. On Linux a file can be opened
// and read while its writer is half way through it, so the bridge asks this
// before it takes a receipt or command file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/FileSystem.h"

namespace platform {

namespace {

// What the last look at a file saw, for file systems without leases.
struct Seen {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  ino_t inode = 0;
};

std::mutex seenMutex;
std::map<std::string, Seen> seenFiles;

// Without leases a writer shows only by the file changing: a file counts as
// finished once its size and modification time are the same as at the
// previous look (one poll tick earlier).
bool ChangedSinceLastLook(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  const Seen now{static_cast<int64_t>(st.st_size),
                 static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_ino};
  std::lock_guard<std::mutex> lock(seenMutex);
  auto it = seenFiles.find(path);
  if (it != seenFiles.end() && it->second.size == now.size && it->second.mtimeNs == now.mtimeNs &&
      it->second.inode == now.inode) {
    seenFiles.erase(it);
    return false;
  }
  // Files that were looked at once and then went away are forgotten before
  // the memory grows.
  if (seenFiles.size() >= 256) seenFiles.clear();
  seenFiles[path] = now;
  return true;
}

}  // namespace

bool DiskFileSystem::BeingWritten(const std::string& path) {
  // A read lease is refused (EAGAIN) while any process has the file open for
  // writing. Non-blocking, so that a device or pipe put in the file's place
  // cannot hold the poll.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;  // the reader's own open reports what is wrong
  // A writer that opens the file while the lease is held makes the kernel
  // signal the holder; the signal chosen is one whose default is to be
  // ignored, so that the short lease can never end the program.
  ::fcntl(fd, F_SETSIG, SIGURG);
  const int r = ::fcntl(fd, F_SETLEASE, F_RDLCK);
  const int err = errno;
  if (r == 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  if (r == 0) return false;
  if (err == EAGAIN) return true;
  // Leases not permitted here (another owner, a file system without them).
  return ChangedSinceLastLook(path);
}

}  // namespace platform
