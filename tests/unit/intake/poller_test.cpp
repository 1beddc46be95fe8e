// The folder poll: which file a tick takes, the command files and their
// refusals, files whose writer has not finished, and files that cannot be
// opened.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "IntakeFixture.h"

namespace intake_test {
namespace {

using Msgs = std::vector<std::string>;

const std::string kBadParams = "Losi parametri u fajlu!";
const std::string kDrawer =
    "Komandu za otvaranje fioke moguce je koristiti samo kod kase Tessaro i Miravel i stampaca Lumora!";
const std::string kPeriodic =
    "Komandu za stampanje periodicnog izvestaja moguce je koristiti samo kod stampaca Lumora!";

struct PollFixture : IntakeFixture {
  void SetUp() override {
    IntakeFixture::SetUp();
    setenv("BRELINT_DATE_FORMAT", "%d.%m.%Y", 1);
  }
  void TearDown() override {
    unsetenv("BRELINT_DATE_FORMAT");
    IntakeFixture::TearDown();
  }
  void EmptyFolder(const std::string& folder) {
    for (const auto& e : stdfs::directory_iterator(folder)) stdfs::remove_all(e.path());
  }
  std::string ValidReceipt() { return Crlf({Header(), Item(10000, 1000), Pay(10000, 0)}); }
};

struct CommandCase {
  const char* file;
  std::string content;
  int model;
  std::string refusal;  // empty: the operation starts
  int command = -1;     // byte 7 of the frame it sends, -1 for none
  int byte9 = -1;       // report kind or display mode
  bool clearsTotals = false;
};

TEST_F(PollFixture, CommandFilesStartTheirOperationOrAreRefused) {
  std::string longText;
  for (int i = 0; i < 257; ++i) longText += "red " + std::to_string(i) + "\r\n";
  const CommandCase cases[] = {
      {"of.SYS", "", 1, "", 0x29},
      {"OF.sys", "", 2, kDrawer},
      {"OF.sys", "", 3, kDrawer},
      {"OF.sys", "", 4, "", 0x15},
      {"README.txt", "", 1, "Nepoznata komanda!"},
      // The emptying on every model: the check article into position 0 on
      // the cash register, the printer's whole memory at once.
      {"IK.sys", "", 5, "", 0x74, 0},
      {"ik.SYS", "", 4, "", 0x0F, 1},
      {"PD1.sys", "Dobrodosli\r\n", 4, "", 0x1D, 0},
      {"pd2.sys", "Hvala\r\n", 4, "", 0x1D, 1},
      {"PD0.sys", "", 4, "", 0x1D, 2},
      {"PD1.sys", "x\r\n", 1, "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Lumora!"},
      {"FT.sys", "x\r\n", 5, "Komandu za stampanje slobodnog teksta moguce je koristiti samo kod stampaca Lumora!"},
      {"FT.sys", longText, 4, kBadParams},
      {"DI.sys", "", 4, "", 0x08, 0},
      {"DI.sys", "", 1, "Komandu za stampanje dnevnog izvestaja moguce je koristiti samo kod stampaca Lumora!"},
      {"PS.sys", "", 4, "", 0x08, 1},
      {"PS.sys", "", 3, "Komandu za stampanje preseka stanja moguce je koristiti samo kod stampaca Lumora!"},
      {"PI.sys", "15.03.2024\r\n20.03.2024\r\n", 4, "", 0x08, 2},
      {"PI.sys", "15.03.2024\r\n20.03.2024\r\n", 1, kPeriodic},
      {"PI.sys", "15.03.2024\r\nsutra\r\n", 4, kBadParams},
      {"PI.sys", "31.02.2024\r\n20.03.2024\r\n", 4, kBadParams},
      {"AIB.sys", "1\r\n60000\r\n", 4, "", 0x08, 3},
      {"AIB.sys", "0\r\n10\r\n", 4, kBadParams},
      {"AIB.sys", "10\r\n60001\r\n", 4, kBadParams},
      {"AIB.sys", "abc\r\n10\r\n", 4, kBadParams},
      {"AIB.sys", "1\r\n10\r\n", 2, "Komandu za izvestaj po artiklima moguce je koristiti samo kod stampaca Lumora!"},
      // Negative numbers pass, and the first may be above the second.
      {"AI.sys", "20\r\n-5\r\n", 4, "", 0x08, 3, true},
      // Below what the frame's 32 bits carry: the report refused it with
      // the file in hand and the poll stopped.
      {"AI.sys", "-2147483649\r\n1\r\n", 4, kBadParams},
      {"AI.sys", "1\r\n10\r\n", 5,
       "Komandu za stampanje izvestaja po artiklima moguce je koristiti samo kod stampaca Lumora!"},
      {"OI.sys", "17\r\n1\r\n", 4, kBadParams},
      {"OI.sys", "16\r\n1\r\n", 4, "", 0x08, 4},
      {"OI.sys", "16\r\n1\r\n", 1, kPeriodic},
      {"KI.sys", "65\r\n1\r\n", 4, kBadParams},
      {"KI.sys", "1\r\n", 4, kBadParams},
      {"KI.sys", "99999999999999999999\r\n1\r\n", 4, kBadParams},
      {"KI.sys", "64\r\n64\r\n", 4, "", 0x08, 5},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " on model " + std::to_string(c.model) + ": " + c.content.substr(0, 30));
    EmptyFolder(komanda);
    EmptyFolder(greska);
    SetModel(c.model);
    f().command.commandActive = false;
    f().command.clearTotalsAfterReport = false;
    f().TimerKasa.SetEnabled(false);
    f().link.rxLength = 3;
    port.writes.clear();
    Write(komanda + "/" + c.file, c.content);

    Tick();

    EXPECT_EQ(f().command.commandFileName, c.file);
    if (c.refusal.empty()) {
      EXPECT_TRUE(f().command.commandActive);
      EXPECT_FALSE(f().Timer.Enabled());
      EXPECT_TRUE(Exists(komanda + "/" + c.file)) << "stays until the device has answered";
      EXPECT_EQ(ErrorFolder(), Msgs{});
      EXPECT_EQ(f().command.clearTotalsAfterReport, c.clearsTotals);
      if (c.command >= 0) {
        ASSERT_FALSE(port.writes.empty());
        const std::string& frame = port.writes.back();
        ASSERT_GE(frame.size(), 10u);
        EXPECT_EQ(static_cast<uint8_t>(frame[7]), c.command);
        if (c.byte9 >= 0) {
          EXPECT_EQ(static_cast<uint8_t>(frame[9]), c.byte9);
        }
      }
    } else {
      EXPECT_EQ(Opis(std::string(c.file) + ".opis"), Msgs{c.refusal});
      EXPECT_TRUE(Exists(greska + "/" + std::string(c.file).substr(0, 2) + ".err"));
      EXPECT_FALSE(f().command.commandActive);
      EXPECT_TRUE(f().Timer.Enabled()) << "polling goes on";
      EXPECT_EQ(port.writes, Msgs{});
      if (c.refusal == kBadParams) {
        EXPECT_EQ(f().link.rxLength, 0);
      }
    }
  }
}

TEST_F(PollFixture, ReportParametersTravelAsRead) {
  SetModel(4);
  Write(komanda + "/AIB.sys", "1\r\n60000\r\n");
  Tick();
  ASSERT_FALSE(port.writes.empty());
  const std::string frame = port.writes.back();
  ASSERT_GE(frame.size(), 18u);
  EXPECT_EQ(frame.substr(10, 8), std::string("\x01\x00\x00\x00\x60\xEA\x00\x00", 8));
}

TEST_F(PollFixture, FreeTextFillsItsLines) {
  SetModel(4);
  f().command.freeTextLines[10].text = "from an earlier job";
  Write(komanda + "/FT.sys", "Prvi red\r\n\r\nTreci red   \r\n");
  Tick();
  EXPECT_TRUE(f().command.commandActive);
  const freetext* t = f().command.freeTextLines;
  EXPECT_EQ((std::vector<int>{t[0].lineNumber, t[1].lineNumber, t[2].lineNumber, t[3].lineNumber}),
            (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ((Msgs{t[0].text, t[1].text, t[2].text}), (Msgs{"Prvi red", "", "Treci red"}));
  EXPECT_FALSE(t[0].printed);
  EXPECT_EQ(t[10].text, "");
  ASSERT_FALSE(port.writes.empty());
  EXPECT_EQ(static_cast<uint8_t>(port.writes.back()[7]), 0x07);

  // 256 lines still fit.
  EmptyFolder(komanda);
  f().command.commandActive = false;
  std::string full;
  for (int i = 1; i <= 256; ++i) full += std::to_string(i) + "\r\n";
  Write(komanda + "/FT.sys", full);
  Tick();
  EXPECT_TRUE(f().command.commandActive);
  EXPECT_EQ(f().command.freeTextLines[255].text, "256");
}

TEST_F(PollFixture, AnEmptyFreeTextIsDoneWithoutTheDevice) {
  SetModel(4);
  Write(komanda + "/FT.sys", "");
  Tick();
  EXPECT_TRUE(Exists(arhiva + "/1-1-2025/FT.sys"));
  EXPECT_FALSE(Exists(komanda + "/FT.sys"));
  EXPECT_EQ(port.writes, Msgs{});
  EXPECT_FALSE(f().command.commandActive);
  EXPECT_TRUE(f().Timer.Enabled());
}

TEST_F(PollFixture, OnlyOrdinaryReceiptFilesAreTakenInNameOrder) {
  Write(bon + "/.00001.bon", ValidReceipt());
  stdfs::create_directory(bon + "/00002.bon");
  Write(root + "/elsewhere.bon", ValidReceipt());
  stdfs::create_symlink(root + "/elsewhere.bon", bon + "/00003.bon");
  ASSERT_EQ(mkfifo((bon + "/00004.bon").c_str(), 0644), 0);
  Write(bon + "/00004.txt", ValidReceipt());
  Write(bon + "/00006.bon", "x\r\n");
  Write(bon + "/00005.BON", "x\r\n");

  Tick();
  EXPECT_EQ(f().receipt.bonFileName, "00005.BON");
  EXPECT_EQ(Opis("00005.opis"), Msgs{"U bonu ne postoji nijedan red."});
  loop.Advance(30);
  EXPECT_EQ(f().receipt.bonFileName, "00006.bon");
  loop.Advance(300);
  EXPECT_EQ(f().receipt.bonFileName, "00006.bon") << "nothing else is a receipt file";
  EXPECT_TRUE(Exists(bon + "/00004.txt"));
  EXPECT_TRUE(Exists(bon + "/.00001.bon"));
}

TEST_F(PollFixture, ACommandComesBeforeAReceipt) {
  Write(bon + "/00001.bon", ValidReceipt());
  Write(komanda + "/README.txt", "");
  Write(komanda + "/OF.sys", "");
  Tick();
  // OF.sys sorts first; the drawer opens and the poll waits for the device.
  EXPECT_EQ(f().command.commandFileName, "OF.sys");
  EXPECT_EQ(f().receipt.bonFileName, "");
  EXPECT_TRUE(Exists(bon + "/00001.bon"));

  // With the command done, the next command file is refused and the poll
  // goes on to the receipt.
  stdfs::remove(komanda + "/OF.sys");
  f().command.commandActive = false;
  f().TimerKasa.SetEnabled(false);
  Tick();
  EXPECT_EQ(Opis("README.txt.opis"), Msgs{"Nepoznata komanda!"});
  EXPECT_EQ(f().receipt.bonFileName, "");
  loop.Advance(30);
  EXPECT_EQ(f().receipt.bonFileName, "00001.bon");
}

TEST_F(PollFixture, AReceiptNamedAsTheLastOneWaitsUntilStop) {
  f().receipt.bonFileName = "00017.bon";
  Write(bon + "/00017.bon", ValidReceipt());
  Write(bon + "/00018.bon", "neispravan");
  Tick();
  // The first file listed is the one of the last name: it is left alone,
  // and the later one goes on past it.
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
  EXPECT_FALSE(Exists(bon + "/00018.bon"));
  EXPECT_EQ(ErrorFolder(), (Msgs{"00018.err", "00018.opis"}));
  EXPECT_TRUE(f().Timer.Enabled());

  f().BtnStart1Click();
  EXPECT_EQ(f().receipt.bonFileName, "");
  f().BtnStartClick();  // receipt folder mode "NE"
  ASSERT_TRUE(f().Timer.Enabled());
  loop.Advance(30);
  EXPECT_EQ(f().receipt.bonFileName, "00017.bon");
}

TEST_F(PollFixture, AHalfWrittenReceiptIsTakenOnlyOnceClosed) {
  const std::string path = bon + "/00020.bon";
  const Msgs lines{Header(), Item(10000, 1000), Item(2500, 2000), Pay(5000, 2), Pay(10000, 0)};
  f().running = 1;
  f().Timer.SetEnabled(true);
  {
    std::ofstream writer(path, std::ios::binary);
    for (const std::string& line : lines) {
      writer << line << "\r\n";
      writer.flush();
      loop.Advance(30);
      EXPECT_EQ(f().receipt.bonFileName, "") << "taken after: " << line;
      EXPECT_EQ(ErrorFolder(), Msgs{});
      EXPECT_EQ(port.writes, Msgs{});
    }
    // Complete to the eye but still open: not yet.
    loop.Advance(300);
    EXPECT_EQ(f().receipt.bonFileName, "");
    EXPECT_TRUE(Exists(path));
  }
  loop.Advance(30);
  EXPECT_EQ(f().receipt.bonFileName, "00020.bon");
  EXPECT_EQ(ErrorFolder(), Msgs{});
  std::vector<int> tags;
  for (int i = 0; i <= 5; ++i) tags.push_back(f().receipt.receiptLines[i].tag);
  EXPECT_EQ(tags, (std::vector<int>{100, 200, 200, 300, 300, -1}));
}

TEST_F(PollFixture, ACommandFileStillWrittenHoldsEveryFileBack) {
  Write(bon + "/00001.bon", ValidReceipt());
  {
    std::ofstream writer(komanda + "/OF.sys", std::ios::binary);
    Tick();
    loop.Advance(300);
    EXPECT_EQ(f().command.commandFileName, "");
    EXPECT_EQ(f().receipt.bonFileName, "");
  }
  loop.Advance(30);
  EXPECT_EQ(f().command.commandFileName, "OF.sys");
}

TEST_F(PollFixture, BeingWrittenWhileAWriterHoldsTheFile) {
  const std::string path = root + "/w.bon";
  Write(path, "100");
  EXPECT_FALSE(disk.BeingWritten(path));
  const int reader = ::open(path.c_str(), O_RDONLY);
  EXPECT_FALSE(disk.BeingWritten(path)) << "a reader is no writer";
  const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
  EXPECT_TRUE(disk.BeingWritten(path));
  ::close(writer);
  EXPECT_FALSE(disk.BeingWritten(path));
  ::close(reader);
  EXPECT_FALSE(disk.BeingWritten(root + "/missing.bon"));
}

// A file system whose reads fail a given number of times.
struct FlakyDisk : platform::DiskFileSystem {
  int failures = 0;
  std::optional<std::string> ReadFile(const std::string& path) override {
    const bool input = path.find("/Bon/") != std::string::npos || path.find("/UKasu/") != std::string::npos;
    if (input && failures > 0) {
      --failures;
      return std::nullopt;
    }
    return DiskFileSystem::ReadFile(path);
  }
};

TEST_F(PollFixture, AFileThatCannotBeOpenedIsTriedOnceMore) {
  FlakyDisk flaky;
  fsUsed = &flaky;
  Build();
  struct Case {
    const char* folder;
    const char* file;
    int failures;
    std::string dialog;  // empty: read on the second try
  } cases[] = {
      {"Bon", "00001.bon", 1, ""},
      {"Bon", "00002.bon", 2, "Doslo je do problema sa otvaranjem bon fajla!"},
      {"UKasu", "PD1.sys", 1, ""},
      {"UKasu", "PD1.sys", 2, "Doslo je do problema sa otvaranjem fajla!"},
  };
  SetModel(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " failing " + std::to_string(c.failures));
    EmptyFolder(komanda);
    EmptyFolder(bon);
    f().command.commandActive = false;
    f().TimerKasa.SetEnabled(false);
    f().receipt.bonFileName = "";
    host.shown.clear();
    const std::string path = root + "/" + c.folder + "/" + c.file;
    Write(path, std::string(c.folder) == "Bon" ? ValidReceipt() : "Dobrodosli\r\n");
    flaky.failures = c.failures;
    const int64_t paused = loop.PausedMs();
    Tick();
    EXPECT_EQ(loop.PausedMs() - paused, 300);
    EXPECT_EQ(ErrorFolder(), Msgs{});
    std::vector<std::string> dialogs;
    for (const auto& s : host.shown)
      if (s.title == "Greska!") dialogs.push_back(s.text + " -> " + s.answer);
    if (c.dialog.empty()) {
      EXPECT_EQ(dialogs, Msgs{});
    } else {
      // Told once, set aside, and the poll goes on past it.
      EXPECT_EQ(dialogs, Msgs{c.dialog + " -> U redu"});
      EXPECT_TRUE(f().Timer.Enabled());
      EXPECT_TRUE(Exists(path));
      EXPECT_NE(Read(Path("izdvojeni.txt")).find(std::string(c.folder) == "Bon" ? "bon/" : "komanda/"),
                std::string::npos);
      EXPECT_FALSE(f().command.commandActive);
      const size_t shown = host.shown.size();
      loop.Advance(300);
      EXPECT_EQ(host.shown.size(), shown) << "taken no more";
    }
  }
  app.reset();
}

}  // namespace
}  // namespace intake_test

namespace intake_test {
namespace {

// The error folder has gone while the bridge runs: a refused command file
// cannot be given up with its description, so it stays, the operator is told
// once and the bridge stops instead of refusing the same file every tick.
TEST_F(PollFixture, RefusedFileWithoutAnErrorFolderStopsTheBridge) {
  stdfs::remove_all(greska);
  Write(komanda + "/README.txt", "");
  Tick();
  loop.Advance(3000);
  EXPECT_TRUE(Exists(komanda + "/README.txt"));
  EXPECT_EQ(MessagesSince(0),
            std::vector<std::string>{"Greska|Fajl README.txt nije moguce premestiti u folder " + greska +
                                     " (No such file or directory). Rad je zaustavljen. Proverite "
                                     "folder i pritisnite Start."});
  EXPECT_EQ(f().running, 0);
  EXPECT_FALSE(f().Timer.Enabled());
  // An answer that would start the poll again takes nothing while stopped.
  f().Timer.SetEnabled(true);
  loop.Advance(300);
  EXPECT_EQ(MessagesSince(0).size(), 1u);
  EXPECT_FALSE(f().Timer.Enabled());
}

}  // namespace
}  // namespace intake_test

namespace intake_test {
namespace {

// The disk as a shop's may be: one file that reads fail on, a file that
// goes between the listing and the reading, a full working directory.
struct FaultyDisk : platform::DiskFileSystem {
  std::string unreadable;    // reads of paths ending so fail
  std::string vanishOnRead;  // removed when first read
  bool workDirFull = false;  // the record of the file in hand cannot be written
  std::optional<std::string> ReadFile(const std::string& path) override {
    if (!unreadable.empty() && path.size() >= unreadable.size() &&
        path.compare(path.size() - unreadable.size(), unreadable.size(), unreadable) == 0)
      return std::nullopt;
    if (!vanishOnRead.empty() && path.find(vanishOnRead) != std::string::npos) {
      ::unlink(path.c_str());
      vanishOnRead.clear();
    }
    return DiskFileSystem::ReadFile(path);
  }
  bool ReplaceFileDurably(const std::string& path, const std::string& content) override {
    if (workDirFull) return false;
    return DiskFileSystem::ReplaceFileDurably(path, content);
  }
};

// Every way the intake stops the poll ends with the poll going again, or
// with the bridge shown stopped: never "started" with nothing taken.
TEST_F(PollFixture, ThePollNeverStopsBehindAStartedBridge) {
  FaultyDisk faulty;
  fsUsed = &faulty;
  Build();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool stops;  // the bridge stops (and says why) rather than going on
  } cases[] = {
      {"receipt that cannot be read",
       [&] {
         faulty.unreadable = "/00001.bon";
         Write(bon + "/00001.bon", ValidReceipt());
       },
       false},
      {"receipt gone between listing and reading",
       [&] {
         faulty.vanishOnRead = "00002.bon";
         Write(bon + "/00002.bon", ValidReceipt());
       },
       false},
      {"command file that cannot be read",
       [&] {
         SetModel(4);
         faulty.unreadable = "/PD1.sys";
         Write(komanda + "/PD1.sys", "x\r\n");
       },
       false},
      {"command file gone before its reading",
       [&] {
         SetModel(4);
         faulty.vanishOnRead = "PD2.sys";
         Write(komanda + "/PD2.sys", "x\r\n");
       },
       false},
      {"command file of 250 characters", [&] { Write(komanda + "/" + std::string(250, 'K') + ".sys", ""); }, false},
      {"rejected receipt without an error folder",
       [&] {
         stdfs::remove_all(greska);
         Write(bon + "/00003.bon", "x");
       },
       true},
      {"no room for the record of the receipt",
       [&] {
         faulty.workDirFull = true;
         Write(bon + "/00004.bon", ValidReceipt());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder(bon);
    EmptyFolder(komanda);
    stdfs::create_directories(greska);
    faulty.unreadable.clear();
    faulty.vanishOnRead.clear();
    faulty.workDirFull = false;
    f().receipt.bonFileName.clear();
    f().command.commandActive = false;
    SetModel(1);
    const size_t mark = host.shown.size();
    f().BtnStartClick();
    ASSERT_EQ(f().running, 1);
    c.arrange();
    loop.Advance(600);
    if (c.stops) {
      EXPECT_EQ(f().running, 0);
      EXPECT_TRUE(f().BtnStart.Visible());
      EXPECT_GT(host.shown.size(), mark) << "stopped without a word";
    } else {
      EXPECT_EQ(f().running, 1);
      EXPECT_TRUE(f().Timer.Enabled() || f().TimerKasa.Enabled());
      // The poll takes the next file.
      Write(bon + "/00099.bon", "neispravan");
      loop.Advance(300);
      EXPECT_FALSE(Exists(bon + "/00099.bon"));
    }
    f().BtnStart1Click();
    stdfs::remove(Path("izdvojeni.txt"));
    f().setAsideRead = false;
  }
}

}  // namespace
}  // namespace intake_test
