// Files that end in neither folder: one set aside stays in its input folder
// and is listed, counted, printed and kept in the status file like any
// other end, and a restart lists it again from the working directory's
// list of files set aside.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <gmock/gmock.h>

#include "unit/config/BridgeFixture.h"

using namespace bridge_test;

namespace {

// The disk, with the receipt folder's files unreadable, as a file of
// another user is.
struct UnreadableReceipts : platform::DiskFileSystem {
  std::string folder;
  bool failing = false;
  std::optional<std::string> ReadFile(const std::string& path) override {
    failing = path.rfind(folder + "/", 0) == 0;
    if (failing) return std::nullopt;
    return DiskFileSystem::ReadFile(path);
  }
  std::string LastError() const override { return failing ? "Permission denied" : DiskFileSystem::LastError(); }
};

struct ActivityTest : BridgeFixture {
  UnreadableReceipts fs;
  std::vector<std::string> lines;

  void SetUp() override {
    BridgeFixture::SetUp();
    MakeFolders();
    fs.folder = bon;
  }

  void Launch() {
    CreateApp(fs);
    StoreRecord(1, 0, 0);
    app->activity.onLine = [this](const std::string& l) { lines.push_back(l); };
    app->activity.KeepStatusFile(Path("brelint.status"));
    app->Run();
    ASSERT_EQ(f().running, 1);
  }

  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    // Without the time in front.
    for (const Activity::Entry& e : app->activity.Entries()) out.push_back(Activity::EntryText(e).substr(10));
    return out;
  }
};

TEST_F(ActivityTest, AFileSetAsideIsListedCountedAndKeptAcrossARestart) {
  Launch();
  Write(bon + "/00001.bon", "100");
  loop.Advance(400);

  const std::string why = "fajl nije moguce procitati (Permission denied).";
  EXPECT_THAT(lines, ::testing::Contains("FILE 00001.bon set-aside " + why));
  EXPECT_THAT(Listed(), ::testing::ElementsAre("00001.bon  izdvojen: " + why));
  EXPECT_EQ(app->activity.StatusText(), "Stanje: radi") << "no longer in progress";
  EXPECT_EQ(app->activity.TotalsText(),
            "Danas: arhivirano 0, odbijeno 0, bez odgovora 0, prekinuo operater 0, izdvojeno 1");
  EXPECT_THAT(Read(Path("brelint.status")), ::testing::HasSubstr("recent 08:00:00  00001.bon  izdvojen: " + why));
  EXPECT_TRUE(Exists(bon + "/00001.bon"));

  // The list of files set aside was written today, by the test clock.
  std::tm tm{};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = 8;
  tm.tm_isdst = -1;
  const struct timespec at[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("izdvojeni.txt").c_str(), at, 0), 0);
  lines.clear();
  Launch();
  EXPECT_THAT(Listed(), ::testing::ElementsAre("00001.bon  izdvojen, vise se ne uzima"));
  EXPECT_THAT(app->activity.TotalsText(), ::testing::EndsWith(", izdvojeno 1"));
  EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::StartsWith("FILE "))))
      << "taken no more, so not ended again";
}

}  // namespace
