#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#include <sys/syscall.h>

namespace platform {

namespace fs = std::filesystem;

FileSystem::~FileSystem() = default;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool DiskFileSystem::DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DiskFileSystem::FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DiskFileSystem::CreateDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 || Failed(); }

bool DiskFileSystem::Failed() {
  lastError_ = std::strerror(errno);
  return false;
}

namespace {

// Moves a file to another file system: a copy that must not replace an
// existing file, flushed to disk before the source is removed, so that a
// crash leaves the file in one place or both, never in none.
bool CopyThenDelete(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (ok && ::fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  if (!ok) {
    ::unlink(to.c_str());
    return false;
  }
  return ::unlink(from.c_str()) == 0;
}

}  // namespace

bool DiskFileSystem::RenameFile(const std::string& from, const std::string& to) {
  // A move never replaces a file silently: the destination must not exist.
  long r = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (r == 0) return true;
  // The archive or the error folder may lie on another file system (a
  // network share); a move there is a copy and a delete.
  if (errno == EXDEV) return CopyThenDelete(from, to) || Failed();
  if (errno != ENOSYS && errno != EINVAL) return Failed();
  // File systems without the no-replace rename: link and unlink.
  if (::link(from.c_str(), to.c_str()) != 0) return (errno == EXDEV && CopyThenDelete(from, to)) || Failed();
  return ::unlink(from.c_str()) == 0 || Failed();
}

namespace {

// Writes all of content to fd; errno tells why not.
bool WriteAll(int fd, const std::string& content) {
  for (size_t done = 0; done < content.size();) {
    const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

// Writes all of content to fd and flushes it; errno tells why not.
bool WriteAllAndSync(int fd, const std::string& content) { return WriteAll(fd, content) && ::fsync(fd) == 0; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool DiskFileSystem::CreateNewFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed();
  bool ok = WriteAllAndSync(fd, content);
  const int saved = errno;
  if (::close(fd) != 0 && ok) ok = false;
  if (!ok) {
    errno = saved ? saved : errno;
    Failed();
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool DiskFileSystem::ReplaceFileDurably(const std::string& path, const std::string& content) {
  const std::string fresh = path + ".novi";
  // A leftover of a crash in the middle of the last replacement.
  ::unlink(fresh.c_str());
  if (!CreateNewFile(fresh, content)) return false;
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    Failed();
    ::unlink(fresh.c_str());
    return false;
  }
  return SyncFolder(FolderOf(path));
}

bool DiskFileSystem::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed();
  const bool ok = ::fsync(fd) == 0 || Failed();
  ::close(fd);
  return ok;
}

bool DiskFileSystem::IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool DiskFileSystem::Describe(const std::string& path, int64_t& size, int64_t& modified) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Failed();
  size = static_cast<int64_t>(st.st_size);
  modified = static_cast<int64_t>(st.st_mtime);
  return true;
}

// ---- Listing for the poll ------------------------------------------------------

namespace {

// File systems whose change notification misses what other computers do.
bool RemoteFileSystem(const std::string& folder) {
  struct statfs st {};
  if (::statfs(folder.c_str(), &st) != 0) return true;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
    case 0x47504653UL:  // GPFS
    case 0x013111A8UL:  // IBRIX
    case 0x0BD00BD0UL:  // Lustre
      return true;
    default:
      return false;
  }
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct DiskFileSystem::Watches {
  struct Folder {
    int wd = -1;
    bool changed = true;  // nothing listed yet
    bool trusted = false;
    int64_t listedAt = 0;
    std::vector<DirEntry> entries;
  };
  int fd = -1;
  std::map<std::string, Folder> folders;

  ~Watches() {
    if (fd >= 0) ::close(fd);
  }

  // Reads every notification waiting, marking the folders they concern.
  void Drain() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return;  // EAGAIN: nothing more
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
        off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        for (auto& [name, f] : folders) {
          if (!(e->mask & IN_Q_OVERFLOW) && f.wd != e->wd) continue;
          f.changed = true;
          // The folder itself went (or was moved): watch it anew.
          if (e->mask & IN_IGNORED) f.wd = -1;
        }
      }
    }
  }
};

DiskFileSystem::DiskFileSystem() : watches_(std::make_unique<Watches>()) {}
DiskFileSystem::~DiskFileSystem() = default;

std::vector<DirEntry> DiskFileSystem::ListForPoll(const std::string& folder) {
  Watches& w = *watches_;
  if (w.fd < 0) w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w.fd < 0) return List(folder);
  Watches::Folder& f = w.folders[folder];
  if (f.wd < 0) {
    // Every change of the folder's entries, and of a file's content or
    // state (a writer closing it, a rename, a new owner or mode).
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    f.wd = ::inotify_add_watch(w.fd, folder.c_str(), kMask);
    f.trusted = f.wd >= 0 && !RemoteFileSystem(folder);
    f.changed = true;
  }
  w.Drain();
  const int64_t now = SteadyMs();
  if (f.trusted && !f.changed && now - f.listedAt < kFullListingMs) return f.entries;
  // The watch is in place before the listing, so that nothing that happens
  // during it is missed.
  f.changed = false;
  f.listedAt = now;
  f.entries = List(folder);
  return f.entries;
}

std::optional<FileSystem::PollWait> DiskFileSystem::WaitForChange(const std::vector<std::string>& folders) {
  Watches& w = *watches_;
  if (w.fd < 0 || folders.empty()) return std::nullopt;
  // What has come since the listings is read here; it must not be left
  // for a wait that the descriptor, read empty, would never end.
  w.Drain();
  int64_t oldest = std::numeric_limits<int64_t>::max();
  for (const std::string& folder : folders) {
    const auto it = w.folders.find(folder);
    if (it == w.folders.end()) return std::nullopt;
    const Watches::Folder& f = it->second;
    if (f.wd < 0 || !f.trusted || f.changed) return std::nullopt;
    oldest = std::min(oldest, f.listedAt);
  }
  const int64_t left = kFullListingMs - (SteadyMs() - oldest);
  if (left <= 0) return std::nullopt;
  return PollWait{w.fd, static_cast<int>(left)};
}

bool DiskFileSystem::DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || Failed(); }

std::vector<DirEntry> DiskFileSystem::List(const std::string& folder) {
  std::vector<DirEntry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const auto& e : it) {
    DirEntry d;
    d.name = e.path().filename().string();
    std::error_code ec2;
    if (e.is_symlink(ec2))
      d.kind = EntryKind::Link;
    else if (e.is_directory(ec2))
      d.kind = EntryKind::Directory;
    else if (e.is_regular_file(ec2))
      d.kind = EntryKind::File;
    else
      d.kind = EntryKind::Other;
    out.push_back(std::move(d));
  }
  return out;
}

std::optional<std::string> DiskFileSystem::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Failed();
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DiskFileSystem::WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Failed();
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return static_cast<bool>(out) || Failed();
}

bool DiskFileSystem::WriteFileWhole(const std::string& path, const std::string& content) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string hidden = folder + "." + name + ".new";
  // Made fresh, never written through a link left under the hidden name.
  ::unlink(hidden.c_str());
  const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed();
  bool ok = WriteAll(fd, content);
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(hidden.c_str(), path.c_str()) == 0) return true;
  Failed();
  ::unlink(hidden.c_str());
  return false;
}

std::optional<DateTime> DiskFileSystem::ModifiedAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  return FromTm(tm);
}

}  // namespace platform
