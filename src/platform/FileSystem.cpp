#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

bool DiskFileSystem::CreateDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool DiskFileSystem::RenameFile(const std::string& from, const std::string& to) {
  // A move never replaces a file silently: the destination must not exist.
  long r = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (r == 0) return true;
  if (errno != ENOSYS && errno != EINVAL) return false;
  // File systems without the no-replace rename: link and unlink.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  return ::unlink(from.c_str()) == 0;
}

bool DiskFileSystem::DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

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
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DiskFileSystem::WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace platform
