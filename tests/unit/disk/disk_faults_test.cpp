// The disk fails under a printed receipt: the archive folder removed, read
// only, or full, and the working directory full while artikli.dat is saved
// during the receipt's check. Each time the bridge stops on screen with the
// cause, the receipt stays in its folder with its record, and the next
// Start asks about it instead of printing it again.
//
// A read-only and a full file system are real: a small tmpfs mounted in a
// mount namespace of this test process (a user namespace as well when not
// root), so nothing is mounted for anyone else and nothing outlives the
// process. Where the machine allows neither, those cases are skipped with
// the reason.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Journal.h"
#include "unit/cashregister/ReceiptFixture.h"

namespace {

using cashregister_test::ReceiptFile;
using cashregister_test::Row;
namespace stdfs = std::filesystem;

const std::vector<Row> kHleb = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};
const std::string kSale = ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}});
// A new article: the check writes it to the device and saves the table.
const std::string kNewArticle = ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}});

bool WriteProc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// This process in a mount namespace of its own, once; empty when done,
// else why not.
const std::string& OwnMounts() {
  static const std::string why = []() -> std::string {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0 ? ::unshare(CLONE_NEWNS) != 0 : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("unshare: ") + std::strerror(errno);
    if (uid != 0) {
      WriteProc("/proc/self/setgroups", "deny");
      if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "the user namespace's id maps could not be written";
    }
    // Nothing mounted here reaches the namespace this process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    return std::string();
  }();
  return why;
}

// Fills the file system of the folder to the last byte.
void Fill(const std::string& folder) {
  const int fd = ::open((folder + "/.fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, "x", 1) > 0) {
  }
  ::fsync(fd);
  ::close(fd);
}

struct DiskFaults : cashregister_test::ReceiptFixture {
  std::vector<std::string> mounts;

  void TearDown() override {
    sim.reset();
    app.reset();
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    ReceiptFixture::TearDown();
  }

  // A tmpfs of the given size over the folder; skips the test when the
  // machine does not allow it.
  void Mount(const std::string& folder, const char* options) {
    if (!OwnMounts().empty()) GTEST_SKIP() << "no small file system can be mounted here (" << OwnMounts() << ")";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0)
      GTEST_SKIP() << "no small file system can be mounted here (mount tmpfs: " << std::strerror(errno) << ")";
    mounts.push_back(folder);
  }
  void ReadOnly(const std::string& folder) {
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }

  // Stopped on screen with the cause, the file and its record kept; the
  // next run, once the disk is put right, asks before anything is sent
  // again and the receipt is filed once.
  void ExpectStoppedThenAsked(const std::string& cause) {
    EXPECT_EQ(f().running, 0);
    EXPECT_FALSE(f().Timer.Enabled());
    EXPECT_TRUE(f().BtnStart.Visible());
    EXPECT_FALSE(f().BtnStart1.Visible());
    ASSERT_FALSE(Shown().empty());
    EXPECT_NE(Shown().back().find(cause), std::string::npos) << Shown().back();
    EXPECT_TRUE(Exists(bon + "/00017.bon"));
    ASSERT_TRUE(Exists(Path(kJournalFile)));
    EXPECT_NE(Read(Path(kJournalFile)).find("fajl=00017.bon"), std::string::npos);
  }
  size_t Closed() const {
    size_t n = 0;
    for (const auto& r : sim->journal().Receipts())
      if (r.end == devsim::JournalReceipt::End::Closed) ++n;
    return n;
  }
  void StartAgainAndArchive(size_t printed) {
    f().interruptedPolicy = 2;  // "Arhiviraj": the device printed it
    const size_t mark = host.shown.size();
    f().BtnStartClick();
    ASSERT_EQ(f().running, 1);
    Run(3000);
    ASSERT_FALSE(Shown(mark).empty());
    EXPECT_EQ(Shown(mark)[0].rfind("Prekinut rad|", 0), 0u) << Shown(mark)[0];
    EXPECT_EQ(Closed(), printed) << "nothing printed again";
    EXPECT_FALSE(Exists(bon + "/00017.bon"));
    EXPECT_FALSE(Exists(Path(kJournalFile)));
    EXPECT_TRUE(f().Timer.Enabled());
  }
};

TEST_F(DiskFaults, TheArchiveFolderRemoved) {
  Start(1, kHleb);
  stdfs::remove_all(arhiva);
  Drop("00017.bon", kSale);
  Run(3000);
  ASSERT_EQ(Closed(), 1u);
  ExpectStoppedThenAsked("nije moguce premestiti u folder " + arhiva);
  stdfs::create_directory(arhiva);
  StartAgainAndArchive(1);
}

TEST_F(DiskFaults, TheArchiveFolderReadOnly) {
  Mount(arhiva, "size=256k");
  ReadOnly(arhiva);
  Start(1, kHleb);
  Drop("00017.bon", kSale);
  Run(3000);
  ASSERT_EQ(Closed(), 1u);
  ExpectStoppedThenAsked("Read-only file system");
  ASSERT_EQ(::mount(nullptr, arhiva.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
  StartAgainAndArchive(1);
}

TEST_F(DiskFaults, TheArchiveFileSystemFull) {
  Mount(arhiva, "size=64k");
  Start(1, kHleb);
  // The day folder is there; the receipt itself finds no room.
  stdfs::create_directory(arhiva + "/1-1-2025");
  Fill(arhiva);
  Drop("00017.bon", kSale);
  Run(3000);
  ASSERT_EQ(Closed(), 1u);
  ExpectStoppedThenAsked("No space left on device");
  stdfs::remove(arhiva + "/.fill");
  StartAgainAndArchive(1);
}

// The working directory fills while the check's new article is written to
// the device: its save to artikli.dat fails. The bridge stops with the
// cause and the record, never stays started with the receipt stalled.
TEST_F(DiskFaults, TheWorkingDirectoryFullWhileTheTableIsSaved) {
  Mount(root, "size=2m");
  MakeFolders();
  Start(1, kHleb);
  bool filled = false;
  auto device = port.onWrite;
  port.onWrite = [&, device](const std::string& bytes) {
    // The record is on disk before the first frame; then the disk is full.
    if (!filled && bytes.size() > 7 && static_cast<uint8_t>(bytes[7]) == 0x74) {
      filled = true;
      Fill(root);
    }
    device(bytes);
  };
  Drop("00017.bon", kNewArticle);
  Run(3000);
  ASSERT_TRUE(filled);
  EXPECT_EQ(sim->articles().Count(), 2u) << "the device holds the new article";
  EXPECT_EQ(Closed(), 0u);
  ExpectStoppedThenAsked("Nije moguce sacuvati artikli.dat");
  EXPECT_NE(Shown().back().find("No space left on device"), std::string::npos) << Shown().back();
  for (int i = 0; i < 100 && f().running == 0; ++i) Run(100);
  EXPECT_EQ(f().running, 0) << "stays stopped";
  port.onWrite = device;
  stdfs::remove(root + "/.fill");
  // Nothing that prints had gone out: nothing to ask, the receipt is
  // simply taken.
  const size_t mark = host.shown.size();
  f().BtnStartClick();
  Run(3000);
  EXPECT_EQ(Shown(mark), std::vector<std::string>{});
  EXPECT_EQ(Closed(), 1u);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
  EXPECT_EQ(SavedRows().size(), 2u) << table().RecordCount() << " rows in the table; " << Shown().back();
}

}  // namespace
