// The poll's listing: a folder is listed again only when the kernel has
// reported a change in it, and then shows exactly what a fresh listing does.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace {

namespace stdfs = std::filesystem;

// Runs the disk file system's poll calls on real folders under /tmp and counts true listings.
// ListForPoll reaches the disk through the virtual List, so each real look adds one, as does a
// test's own call to List. The first test compares the poll's answer with a fresh listing after
// each change; the second follows the offer of a wait as folders are listed, changed and listed
// again.
struct CountingDisk : platform::DiskFileSystem {
  int listings = 0;
  std::vector<platform::DirEntry> List(const std::string& folder) override {
    ++listings;
    return DiskFileSystem::List(folder);
  }
};

// Sorted, since a directory gives its entries in no fixed order. Anything but a plain file gets a
// slash, so a folder sub reads sub/ and cannot pass for a file of that name.
std::vector<std::string> Names(const std::vector<platform::DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name + (e.kind == platform::EntryKind::File ? "" : "/"));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PollListing, AnUnchangedFolderIsNotListedAndEveryKindOfChangeIsSeen) {
  char tmpl[] = "/tmp/brelint-poll-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, other = dir + "-other";
  stdfs::create_directory(other);
  std::ofstream(dir + "/kept.bon") << "x";
  std::ofstream(other + "/moved.bon") << "x";

  CountingDisk disk;
  EXPECT_EQ(Names(disk.ListForPoll(dir)), std::vector<std::string>{"kept.bon"});
  const int first = disk.listings;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Names(disk.ListForPoll(dir)), std::vector<std::string>{"kept.bon"});
  EXPECT_EQ(disk.listings, first) << "nothing changed: no listing";

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // Order matters: 00001.bon from the first step becomes 00002.bon in the rename and is removed
  // later, and the file moved out is the one just moved in.
  const std::vector<Step> steps = {
      {"a new file", [&] { std::ofstream(dir + "/00001.bon") << "100"; }},
      {"a file written to", [&] { std::ofstream(dir + "/kept.bon", std::ios::app) << "more"; }},
      {"a file moved in", [&] { stdfs::rename(other + "/moved.bon", dir + "/moved.bon"); }},
      {"a file moved out", [&] { stdfs::rename(dir + "/moved.bon", other + "/moved.bon"); }},
      {"a rename inside", [&] { stdfs::rename(dir + "/00001.bon", dir + "/00002.bon"); }},
      {"a mode change", [&] { ::chmod((dir + "/kept.bon").c_str(), 0600); }},
      {"a folder made", [&] { stdfs::create_directory(dir + "/sub"); }},
      {"a file removed", [&] { stdfs::remove(dir + "/00002.bon"); }},
      {"the folder removed and made again",
       [&] {
         // The path stays the same but the directory is a new one, so a watch tied to the old
         // directory would miss new.bon.
         stdfs::remove_all(dir);
         stdfs::create_directory(dir);
         std::ofstream(dir + "/new.bon") << "x";
       }},
  };
  for (const Step& s : steps) {
    const int before = disk.listings;
    s.change();
    EXPECT_EQ(Names(disk.ListForPoll(dir)), Names(disk.List(dir))) << s.what;
    // The fresh List above adds one by itself, so only a count beyond before + 1 shows that
    // ListForPoll listed too. Appending and chmod leave the names alone; for them this count is
    // the real check.
    EXPECT_GT(disk.listings, before + 1) << s.what << ": listed again";
    const int after = disk.listings;
    disk.ListForPoll(dir);
    disk.ListForPoll(dir);
    EXPECT_LE(disk.listings, after + 1) << s.what << ": quiet again after one more look";
  }

  // A folder that does not exist is looked for on every call.
  const int before = disk.listings;
  disk.ListForPoll(dir + "/missing");
  disk.ListForPoll(dir + "/missing");
  EXPECT_EQ(disk.listings, before + 2);
  stdfs::remove_all(dir);
  stdfs::remove_all(other);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 asks without blocking, and nothing is read, so asking leaves the descriptor's
  // state as it was.
  return ::poll(&p, 1, 0) == 1;
}

TEST(PollListing, AWaitIsOfferedOnlyWhileEveryFolderIsListedAndUnchanged) {
  char tmpl[] = "/tmp/brelint-wait-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string a = std::string(tmpl) + "/a", b = std::string(tmpl) + "/b";
  stdfs::create_directory(a);
  stdfs::create_directory(b);
  platform::DiskFileSystem disk;
  EXPECT_FALSE(disk.WaitForChange({a, b})) << "nothing listed yet";
  disk.ListForPoll(a);
  EXPECT_FALSE(disk.WaitForChange({a, b})) << "b not listed yet";
  disk.ListForPoll(b);
  const auto wait = disk.WaitForChange({a, b});
  ASSERT_TRUE(wait);
  EXPECT_GT(wait->maxMs, 0);
  EXPECT_LE(wait->maxMs, platform::DiskFileSystem::kFullListingMs);
  EXPECT_FALSE(Readable(wait->fd));

  // A change in either folder makes the descriptor readable, and no wait is
  // offered until the folder has been listed again.
  for (const std::string& folder : {a, b}) {
    std::ofstream(folder + "/00001.bon") << "100";
    EXPECT_TRUE(Readable(wait->fd)) << folder;
    // Refused although the other folder is unchanged: one changed folder is enough to withhold the
    // wait for both.
    EXPECT_FALSE(disk.WaitForChange({a, b})) << folder;
    EXPECT_EQ(Names(disk.ListForPoll(folder)), std::vector<std::string>{"00001.bon"});
    EXPECT_TRUE(disk.WaitForChange({a, b})) << folder;
    // The descriptor from the first offer is used throughout, so it has to fall quiet again once
    // the change is listed, or the next wait would end at once.
    EXPECT_FALSE(Readable(wait->fd)) << folder;
  }

  // A folder that is not there cannot be watched.
  const std::string missing = std::string(tmpl) + "/missing";
  disk.ListForPoll(missing);
  // Folder a is listed and unchanged here, so the refusal comes from the missing one alone.
  EXPECT_FALSE(disk.WaitForChange({a, missing}));
  stdfs::remove_all(tmpl);
}

}  // namespace
