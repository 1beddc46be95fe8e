// Folders and files as the bridge uses them. Paths are byte strings in the
// system's own encoding, joined with '/'.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Devices.h"

namespace platform {

enum class EntryKind { File, Directory, Link, Other };

struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::File;
};

class FileSystem {
 public:
  virtual ~FileSystem();
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool CreateDir(const std::string& path) = 0;
  // Fails when the destination exists, as the bridge's move cascade expects.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // Entries of a folder other than "." and "..", in the file system's order;
  // empty when the folder cannot be listed.
  virtual std::vector<DirEntry> List(const std::string& folder) = 0;
  // List for a poll that looks at the same folders again and again: the
  // entries as List gives them, taken again from the folder only when it
  // may have changed since the last call for it. Without a way to know,
  // every call lists.
  virtual std::vector<DirEntry> ListForPoll(const std::string& folder) { return List(folder); }
  // How a poll that has just listed these folders (with ListForPoll) and
  // found nothing to take may wait instead of looking again: a descriptor
  // that turns readable once any of them may have changed, and the longest
  // it may wait before it must list them again in any case. Nothing when a
  // change could go unseen, or has come since the listing.
  struct PollWait {
    int fd = -1;
    int maxMs = 0;
  };
  virtual std::optional<PollWait> WaitForChange(const std::vector<std::string>& folders) {
    (void)folders;
    return std::nullopt;
  }
  // Whole file, or nothing when it cannot be opened.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Creates or overwrites; false when the file cannot be written.
  virtual bool WriteFile(const std::string& path, const std::string& content) = 0;
  // True while another program still has the file open for writing.
  virtual bool BeingWritten(const std::string& path) = 0;
  // Creates a file that must not exist yet, not even as a symbolic link
  // (which is never followed), and flushes it to disk; false when it
  // exists or cannot be written, and nothing is left behind then.
  virtual bool CreateNewFile(const std::string& path, const std::string& content) = 0;
  // Puts content in place of path whole or not at all, as a crash or a
  // power cut may find it: a new file beside it, flushed, renamed over it,
  // and the folder flushed. A symbolic link at path is replaced, not
  // followed.
  virtual bool ReplaceFileDurably(const std::string& path, const std::string& content) = 0;
  // Flushes a folder's entries (a rename or delete in it) to disk.
  virtual bool SyncFolder(const std::string& folder) = 0;
  // A symbolic link at path, whatever it points at or whether it points at
  // anything.
  virtual bool IsLink(const std::string& path) = 0;
  // Size in bytes and modification time (seconds) of a file; false when it
  // cannot be looked at.
  virtual bool Describe(const std::string& path, int64_t& size, int64_t& modified) = 0;
  // The system's text for why the last call that failed failed ("No space
  // left on device"); empty before any failure.
  virtual std::string LastError() const = 0;
  // Replaces the file whole or not at all: a reader sees the old content or
  // the new, never a part. Not flushed to disk, unlike ReplaceFileDurably:
  // for a snapshot rewritten on every change a crash may lose the last one,
  // which the next change puts right. Without a way to do that, a plain
  // write.
  virtual bool WriteFileWhole(const std::string& path, const std::string& content) { return WriteFile(path, content); }
  // The local time the file was last written, or nothing when it is gone.
  virtual std::optional<DateTime> ModifiedAt(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
};

// The real one, on std::filesystem and the operating system.
class DiskFileSystem : public FileSystem {
 public:
  DiskFileSystem();
  ~DiskFileSystem() override;
  bool DirectoryExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool CreateDir(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool DeleteFile(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& folder) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  bool WriteFile(const std::string& path, const std::string& content) override;
  bool BeingWritten(const std::string& path) override;
  bool CreateNewFile(const std::string& path, const std::string& content) override;
  bool ReplaceFileDurably(const std::string& path, const std::string& content) override;
  bool SyncFolder(const std::string& folder) override;
  bool IsLink(const std::string& path) override;
  bool Describe(const std::string& path, int64_t& size, int64_t& modified) override;
  std::string LastError() const override { return lastError_; }
  // Written beside it under a hidden name (never through a link there),
  // then renamed over it.
  bool WriteFileWhole(const std::string& path, const std::string& content) override;
  std::optional<DateTime> ModifiedAt(const std::string& path) override;
  // Keeps the last listing of each folder and lists again only after the
  // kernel's change notification (inotify) reported something in it, after
  // kFullListingMs in any case, and on every call where no notification
  // can be had (network file systems, which report only local changes).
  std::vector<DirEntry> ListForPoll(const std::string& folder) override;
  static constexpr int kFullListingMs = 2000;
  // The change notification's descriptor, while every folder is watched
  // on a local file system and nothing has been reported since its
  // listing; the wait lasts until the oldest listing is kFullListingMs old.
  std::optional<PollWait> WaitForChange(const std::vector<std::string>& folders) override;

 private:
  struct Watches;
  std::unique_ptr<Watches> watches_;
  std::string lastError_;
  // Notes errno's text as the last failure and returns false.
  bool Failed();
};

// Joins a folder and a name with '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
