// Files that end in neither folder: one set aside stays in its input folder
// and is listed, counted, printed and kept in the status file like any
// other end, and a restart lists it again from the working directory's
// list of files set aside.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <ctime>

#include "unit/config/BridgeFixture.h"

using namespace bridge_test;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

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

// A file's time set to hour:minute of the test clock's day, 1-1-2025.
void Touch(const std::string& path, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const struct timespec at[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), at, 0), 0) << path;
}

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
  Touch(Path("izdvojeni.txt"), 8, 0);
  lines.clear();
  Launch();
  EXPECT_THAT(Listed(), ::testing::ElementsAre("00001.bon  izdvojen, vise se ne uzima"));
  EXPECT_THAT(app->activity.TotalsText(), ::testing::EndsWith(", izdvojeno 1"));
  EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::StartsWith("FILE "))))
      << "taken no more, so not ended again";
}

// Nothing in the archive or the error folder is replaced: an earlier file
// of the same name is kept beside the newer one as "<name>.N", and a
// restart lists it under the name it had.
TEST_F(ActivityTest, FilesKeptBesideNewerOnesAreListedUnderTheirOwnNames) {
  const std::string day = arhiva + "/1-1-2025";
  stdfs::create_directory(day);
  struct File {
    std::string path;
    int hour, minute;
  } files[] = {
      {day + "/00001.1.bon.1", 8, 0},    {day + "/00001.1.bon", 8, 5},    {day + "/OF.sys.1", 8, 10},
      {greska + "/00002.opis.1", 8, 15}, {greska + "/00002.opis", 8, 20}, {greska + "/00002.err.1", 8, 15},
      {greska + "/00002.err", 8, 20},    {day + "/00003.0.bon", 8, 25},
  };
  for (const File& file : files) {
    Write(file.path, EndsWith(file.path, ".opis") || EndsWith(file.path, ".opis.1") ? "\r\nNeispravan red\r\n" : "x");
    Touch(file.path, file.hour, file.minute);
  }
  Launch();
  EXPECT_THAT(Listed(), ::testing::ElementsAre("00003.bon  bez odgovora uredjaja, u arhivi 00003.0.bon",
                                               "00002.bon  odbijen: Neispravan red",
                                               "00002.bon  odbijen: Neispravan red", "OF.sys  arhiviran kao OF.sys.1",
                                               "00001.bon  arhiviran, racun 1", "00001.bon  arhiviran, racun 1"));
  EXPECT_EQ(app->activity.TotalsText(), "Danas: arhivirano 3, odbijeno 2, bez odgovora 1, prekinuo operater 0");
}

}  // namespace
