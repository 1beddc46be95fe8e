// The article window's device loops against the simulated cash registers,
// on the virtual clock: every loop of every model runs to its end, and the
// device's memory and the local table are compared field by field.
#include <cmath>
#include <map>

#include "ReceiptFixture.h"
#include "core/ArticleTable.h"
#include "platform/Cp1251.h"

namespace cashregister_test {
namespace {

using Op = ArticleOp;

const char* Name(Op op) {
  switch (op) {
    case Op::Read:
      return "read";
    case Op::Write:
      return "write";
    case Op::WriteAll:
      return "write-all";
    case Op::Empty:
      return "empty";
  }
  return "";
}

const std::string kTest = platform::Utf8ToCp1251("ТЕСТ АРТИКАЛ 1");

struct TransferFixture : ReceiptFixture {
  // The bridge stopped, the article window open, as the operator uses it.
  void Open(int model, const std::vector<Row>& rows, devsim::Options options = {}) {
    OpenArticleWindow(model, rows, options);
    host.shown.clear();
  }

  bool ButtonsOn() { return app->frmArt.BtnKasaRead.Enabled() && app->frmArt.BtnKEmpty.Enabled(); }
  bool AnyLoop() {
    const ArticleLoopState& l = f().articleLoop;
    return l.readAllRunning || l.writeTableRunning || l.writeAllRunning || l.emptyingRunning || l.emptyCheckPending;
  }
  // Runs until the loop has ended and nothing is in flight.
  void RunToEnd(int64_t limitMs = 2'000'000) {
    RunLoopToEnd([this] { return ButtonsOn() && !AnyLoop(); }, limitMs);
  }

  // The device's memory as table rows (as a read would give them back).
  std::vector<Row> DeviceRows() {
    std::vector<Row> out;
    for (const auto& [position, a] : sim->articles().all()) {
      const std::string name = f().modelIndex == 1 || f().modelIndex == 5 ? f().dekodiraj(a.name) : a.name;
      out.push_back({position, a.barcode, a.barcode, name, a.price / 100.0, a.taxGroup});
    }
    return out;
  }
  // Positions of the article requests of one kind, in order.
  std::vector<int> Positions(uint8_t longCommand, uint8_t shortCommand) {
    std::vector<int> out;
    for (const std::string& w : port.writes) {
      const auto* b = reinterpret_cast<const uint8_t*>(w.data());
      if (w.size() >= 12 && b[0] == 0xAA && b[7] == longCommand) out.push_back(b[9] | (b[10] << 8));
      if (w.size() >= 6 && b[0] == 0x5F && b[1] == shortCommand) out.push_back((b[3] << 8) | b[4]);
    }
    return out;
  }
  std::vector<int> Writes() { return Positions(f().modelIndex == 3 ? 0x15 : 0x74, 0x85); }
  std::vector<int> Reads() { return Positions(f().modelIndex == 3 ? 0x14 : 0x73, 0x80); }
};

struct DeviceModel {
  int number;
  int first, last;
};
const DeviceModel kModels[] = {{1, 0, 3999}, {2, 1, 3000}, {3, 1, 3000}, {5, 0, 11999}};

// Rows every model can hold, with codes equal to the bar codes, so that a
// read gives them back whole.
std::vector<Row> StockFor(const DeviceModel& m) {
  return {{m.first, "3860001234567", "3860001234567", "SOK", 120.5, 2},
          {m.first + 1, "", "", platform::Utf8ToCp1251("ХЛЕБ"), 50, 1},
          {m.first + 6, "42", "42", "MLEKO 1L", 1.99, 0}};
}

TEST_F(TransferFixture, EveryLoopOfEveryModelRunsToItsEnd) {
  for (const DeviceModel& m : kModels) {
    for (Op op : {Op::Read, Op::Write, Op::WriteAll, Op::Empty}) {
      SCOPED_TRACE(std::string("model ") + std::to_string(m.number) + " " + Name(op));
      const std::vector<Row> stock = StockFor(m);
      Open(m.number, stock);
      // The device holds something the table does not, at the first and the
      // last position, and the table's rows too.
      sim->articles().Set(m.first + 3, {"STARO", "", 3, 700});
      sim->articles().Set(m.last, {"KRAJ", "", 3, 900});
      if (op == Op::Write || op == Op::WriteAll) sim->articles().Erase(m.first);
      port.writes.clear();

      Press(op);
      EXPECT_FALSE(ButtonsOn()) << "the buttons are off while the loop runs";
      RunToEnd();
      EXPECT_TRUE(ButtonsOn());
      EXPECT_FALSE(host.busyCursor);
      EXPECT_EQ(host.shown.size(), 0u) << host.shown.front().text;

      switch (op) {
        case Op::Read: {
          // Every position once; model 1 never asks for 704.
          const std::vector<int> reads = Reads();
          const int expected = m.last - m.first + 1 - (m.number == 1 ? 1 : 0);
          EXPECT_EQ(static_cast<int>(reads.size()), expected);
          EXPECT_EQ(reads.front(), m.first);
          EXPECT_EQ(reads.back(), m.last);
          EXPECT_EQ(std::count(reads.begin(), reads.end(), 704), m.number == 1 ? 0 : 1);
          EXPECT_EQ(TableRows(), DeviceRows());
          EXPECT_EQ(TableRows().size(), 5u);
          break;
        }
        case Op::Write: {
          EXPECT_EQ(Writes(), (std::vector<int>{m.first, m.first + 1, m.first + 6}));
          std::vector<Row> expected = stock;
          expected.insert(expected.begin() + 2, {m.first + 3, "", "", "STARO", 7, 3});
          expected.push_back({m.last, "", "", "KRAJ", 9, 3});
          EXPECT_EQ(DeviceRows(), expected);
          break;
        }
        case Op::WriteAll: {
          // The rows, the last one twice on the cash registers that write
          // it again, then every position after it up to the last.
          const std::vector<int> writes = Writes();
          EXPECT_EQ(writes.back(), m.last);
          EXPECT_EQ(std::count(writes.begin(), writes.end(), m.first + 7), 1);
          EXPECT_EQ(static_cast<int>(writes.size()), 3 + (m.number == 3 ? 0 : 1) + (m.last - (m.first + 6)));
          // A position between the table's rows is not in the fill range:
          // write-all clears only what comes after the table.
          std::vector<Row> expected = stock;
          expected.insert(expected.begin() + 2, {m.first + 3, "", "", "STARO", 7, 3});
          EXPECT_EQ(DeviceRows(), expected);
          break;
        }
        case Op::Empty: {
          // The device holds the test article alone (models 2 and 3 in
          // position 1), the table its test row alone, and artikli.dat says so.
          const std::vector<Row> device = DeviceRows();
          if (m.number == 1 || m.number == 5) {
            EXPECT_EQ(device, std::vector<Row>{});
            EXPECT_EQ(TableRows(), (std::vector<Row>{{0, "0000000000000", "", kTest, 1, 0}}));
          } else {
            ASSERT_EQ(device.size(), 1u);
            EXPECT_EQ(device[0].sifra, 1);
            EXPECT_EQ(device[0].naziv.substr(0, 12), kTest.substr(0, 12));
            const Row test =
                m.number == 2 ? Row{0, "0000000000000", "", kTest, 0, 0} : Row{1, "0000000000000", "", kTest, 1, 0};
            EXPECT_EQ(TableRows(), std::vector<Row>{test});
          }
          EXPECT_EQ(SavedRows(), TableRows());
          break;
        }
      }
    }
  }
}

TEST_F(TransferFixture, TheEmptyingCheckRefusesWhenTheDailyReportIsDue) {
  struct Case {
    int model;
    std::string warning;
  };
  const std::string first = "Upozorenje!|Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!";
  for (const Case& c : {Case{1, first}, Case{2, first}, Case{3, first},
                        Case{5, "Upozorenje!|Morate uraditi dnevni izvestaj da bi ispraznili kasu!"}}) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    const DeviceModel& m = *std::find_if(std::begin(kModels), std::end(kModels),
                                         [&](const DeviceModel& x) { return x.number == c.model; });
    Open(c.model, StockFor(m));
    sim->faults().DailyReportDue();
    const std::vector<Row> before = TableRows();
    const auto memory = sim->articles().all();

    Press(Op::Empty);
    RunToEnd(60'000);

    EXPECT_EQ(Shown(), std::vector<std::string>{c.warning});
    EXPECT_EQ(sim->articles().all(), memory) << "nothing cleared";
    EXPECT_EQ(TableRows(), before);
    // At most the check article went out; nothing was cleared.
    EXPECT_LE(Writes().size(), 1u);

    // The next loop is a write loop like any other.
    sim->faults().DailyReportDue(false);
    host.shown.clear();
    port.writes.clear();
    Press(Op::Write);
    RunToEnd();
    EXPECT_EQ(Writes(), (std::vector<int>{m.first, m.first + 1, m.first + 6}));
  }
}

TEST_F(TransferFixture, ClosingTheWindowEndsTheLoopAtItsNextAnswer) {
  for (const DeviceModel& m : kModels) {
    for (Op op : {Op::Read, Op::WriteAll, Op::Empty}) {
      SCOPED_TRACE(std::string("model ") + std::to_string(m.number) + " " + Name(op));
      Open(m.number, StockFor(m));
      Press(op);
      Run(400);  // a few positions
      app->frmArt.FormClose();
      const size_t sent = port.writes.size();
      Run(20'000);
      // At most the frames the answer in flight asks for, then nothing.
      EXPECT_LE(port.writes.size(), sent + 2);
      EXPECT_FALSE(f().TimerKasa.Enabled());
      // Reopening the window gives the buttons back.
      app->frmArt.FormActivate();
      EXPECT_TRUE(ButtonsOn());
      EXPECT_FALSE(AnyLoop());
    }
  }
}

TEST_F(TransferFixture, ARefusalOrASilenceEndsTheLoopWithItsMessage) {
  struct Case {
    int model;
    Op op;
    bool silent;
    std::string message;
  };
  const std::string silence = "Greska|Doslo je do greske u komunikaciji!";
  const Case cases[] = {
      {1, Op::Write, false, "Greska!|Kasa je odbila upis artikla 1!"},
      {5, Op::Read, false, "Greska!|Kasa je odbila citanje artikla 2!"},
      {3, Op::WriteAll, false, "Greska!|Kasa je odbila upis artikla 2!"},
      {1, Op::Read, true, silence},
      {2, Op::Write, true, silence},
      {3, Op::Empty, true, silence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("model ") + std::to_string(c.model) + " " + Name(c.op));
    const DeviceModel& m = *std::find_if(std::begin(kModels), std::end(kModels),
                                         [&](const DeviceModel& x) { return x.number == c.model; });
    Open(c.model, StockFor(m));
    const int command = c.model == 2       ? 0x85
                        : c.op == Op::Read ? (c.model == 3 ? 0x14 : 0x73)
                                           : (c.model == 3 ? 0x15 : 0x74);
    if (c.silent)
      sim->faults().NoAnswer(c.model == 3 && c.op == Op::Empty ? 0x15 : command, devsim::kAlways).After(1);
    else
      sim->faults().Negative(command, c.model == 3 ? 0x00 : 0x02).After(c.op == Op::Read ? 2 : 1);
    Press(c.op);
    RunToEnd(60'000);
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_FALSE(AnyLoop());
    EXPECT_TRUE(ButtonsOn());
  }
}

TEST_F(TransferFixture, AMessageOverTheOpenWindowLeavesItsLoopRunning) {
  // Model 2 refuses the full article mode and the write goes on in the
  // limited mode after its message. The window under the message becomes
  // active again when it closes; that must neither turn the rest of the
  // write into a read nor give the buttons back in the middle.
  Open(2, StockFor(kModels[1]));
  sim->faults().DailyReportDue();
  bool buttonsDuringLoop = true;
  host.On(
      "Greska", "Ogranicene", "", [&](platform::TForm&) {}, 1);
  host.On("Artikli", "", "BtnPromeni", [&](platform::TForm&) {
    Press(Op::Write);
    for (int i = 0; i < 10000 && host.shown.size() < 2; ++i) Run(1);
    buttonsDuringLoop = ButtonsOn();
    RunToEnd();
  });
  app->frmArt.ShowModal();
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Artikli|", "Greska|Nije uradjen dnevni izvestaj.Ogranicene mogucnosti!!"}));
  EXPECT_FALSE(buttonsDuringLoop);
  EXPECT_EQ(Writes(), (std::vector<int>{1, 2, 7}));
  EXPECT_EQ(Reads(), std::vector<int>{});
}

TEST_F(TransferFixture, WriteWithNothingToWriteEndsAtOnce) {
  for (const DeviceModel& m : kModels) {
    for (Op op : {Op::Write, Op::WriteAll}) {
      SCOPED_TRACE(std::string("model ") + std::to_string(m.number) + " " + Name(op));
      Open(m.number, {});
      Press(op);
      EXPECT_TRUE(ButtonsOn());
      EXPECT_FALSE(AnyLoop());
      EXPECT_FALSE(host.busyCursor);
      EXPECT_EQ(port.writes, std::vector<std::string>{});
    }
  }
  // Model 1: a first row beyond the limit of write (3999) is not sent; write
  // all takes 4000.
  Open(1, {{4000, "", "", "X", 1, 0}});
  Press(Op::Write);
  EXPECT_TRUE(ButtonsOn());
  EXPECT_TRUE(port.writes.empty());
  Press(Op::WriteAll);
  ASSERT_FALSE(port.writes.empty());
  EXPECT_EQ(Writes().front(), 4000);
}

TEST_F(TransferFixture, Model1PassesOverRow704) {
  Open(1, {{703, "", "", "A", 1, 0}, {704, "", "", "B", 1, 0}, {705, "", "", "C", 1, 0}});
  Press(Op::Write);
  RunToEnd();
  EXPECT_EQ(Writes(), (std::vector<int>{703, 705}));
}

TEST_F(TransferFixture, TheEmptyingKeepsRowsBeyondTheLastPositionAndDeletesTheRest) {
  // Model 5, rows 5 and 6 only: both go, no test row is added; a row the
  // device cannot hold stays.
  Open(5, {{5, "", "", "A", 1, 0}, {6, "", "", "B", 1, 0}, {20000, "", "", "C", 1, 0}});
  Press(Op::Empty);
  RunToEnd();
  ASSERT_EQ(TableRows().size(), 1u);
  EXPECT_EQ(TableRows()[0].sifra, 20000);
  EXPECT_TRUE(sim->articles().all().empty());
}

TEST_F(TransferFixture, ReadDecodesEachModelsRecord) {
  // Model 3's price travels as units and hundredths; model 5 leaves out a
  // name of 0xFF bytes; model 2 reads position 1 first.
  Open(3, {});
  sim->articles().Clear();
  sim->articles().Set(5, {"KAFA", "123", 4, 1250});
  Press(Op::Read);
  RunToEnd();
  EXPECT_EQ(TableRows(), (std::vector<Row>{{5, "123", "123", "KAFA", 12.5, 4}}));

  Open(2, {});
  f().articleLoop.articleModeOpen = true;
  port.writes.clear();
  Press(Op::Read);
  ASSERT_FALSE(port.writes.empty());
  EXPECT_EQ(port.writes.front(), Bytes({0x5F, 0x80, 0x02, 0x00, 0x01, 0x0D}));
}

TEST_F(TransferFixture, Model3StartsEveryOperationWithItsOpeningFrame) {
  Open(3, StockFor(kModels[2]));
  clock.Set({2024, 3, 15, 9, 41, 0, 0});
  Press(Op::Empty);
  ASSERT_EQ(port.writes.size(), 1u);
  const std::string& o = port.writes[0];
  ASSERT_EQ(o.size(), 37u);
  EXPECT_EQ(o.substr(0, 3), Bytes({0xAA, 0x02, 0x11}));
  EXPECT_EQ(o.substr(6, 6), Bytes({0x01, 0x01, 0x19, 0x01, 0x64, 0x64}));
  EXPECT_EQ(o.substr(29, 5), Bytes({0xE8, 3, 15, 9, 41}));
  // The check article: 18 capitals from A to Y.
  EXPECT_EQ(f().articleLoop.testArticleName.size(), 18u);
  for (char c : f().articleLoop.testArticleName) EXPECT_TRUE(c >= 'A' && c <= 'Y');
}

}  // namespace
}  // namespace cashregister_test

namespace cashregister_test {
namespace {

struct CommandEmptying : TransferFixture {
  // IK.sys into the started bridge; runs until the poll has resumed.
  void DropIk() {
    for (const auto& e : stdfs::directory_iterator(greska)) stdfs::remove(e.path());
    Write(komanda + "/IK.sys", "");
    for (int i = 0; i < 2000 && !(f().Timer.Enabled() && !f().command.commandActive && Exists(greska + "/IK.err")); ++i)
      Run(1000);
  }
  void ExpectPollGoesOn() {
    EXPECT_TRUE(f().Timer.Enabled()) << "the poll goes on";
    EXPECT_FALSE(f().command.commandActive);
    EXPECT_FALSE(Exists(komanda + "/IK.sys"));
    // And takes the next file.
    Drop("1.bon", ReceiptFile({{10000, 1000, "SOK", "3860001234567", 2}}));
    Run(3000);
    EXPECT_FALSE(Exists(bon + "/1.bon"));
  }
};

TEST_F(CommandEmptying, IkSysFinishesInTheErrorFolderAndTheBridgeGoesOn) {
  struct Case {
    int model;
    bool reportDue;
    std::string opis;
  };
  const std::string due = "\r\nMorate uraditi dnevni izvestaj da bi ispraznili kasu!\r\n";
  const Case cases[] = {{1, false, "\r\n"}, {2, false, "\r\n"}, {3, false, "\r\n"}, {5, false, "\r\n"},
                        {1, true, due},     {2, true, due},     {3, true, due},     {5, true, due}};
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + (c.reportDue ? " daily report due" : ""));
    const DeviceModel& m = *std::find_if(std::begin(kModels), std::end(kModels),
                                         [&](const DeviceModel& x) { return x.number == c.model; });
    std::vector<Row> rows = StockFor(m);
    Start(c.model, rows);
    if (c.reportDue) sim->faults().DailyReportDue();
    const size_t before = sim->articles().Count();

    DropIk();

    EXPECT_TRUE(Exists(greska + "/IK.err"));
    EXPECT_EQ(Read(greska + "/IK.sys.opis"), c.opis);
    if (c.reportDue) {
      EXPECT_EQ(sim->articles().Count(), before);
    } else {
      EXPECT_LE(sim->articles().Count(), 1u) << "emptied, but for the test article";
      EXPECT_FALSE(SavedRows().empty()) << "the test row stays";
    }
    if (!c.reportDue) ExpectPollGoesOn();
  }
}

TEST_F(CommandEmptying, AfterTheWindowWasClosedIkSysEndsAtItsFirstAnswerAsDone) {
  for (const DeviceModel& m : kModels) {
    SCOPED_TRACE("model " + std::to_string(m.number));
    Start(m.number, StockFor(m));
    // The article window was opened and closed in this run.
    f().articleLoop.articleWindowClosed = true;
    const size_t before = sim->articles().Count();

    DropIk();

    EXPECT_TRUE(Exists(greska + "/IK.err"));
    // Model 3 reads the check article back: a closed window fails the check.
    EXPECT_EQ(Read(greska + "/IK.sys.opis"),
              m.number == 3 ? "\r\nMorate uraditi dnevni izvestaj da bi ispraznili kasu!\r\n" : "\r\n");
    EXPECT_GE(sim->articles().Count() + 1, before) << "nothing cleared beyond the test article";
    f().articleLoop.articleWindowClosed = false;
    ExpectPollGoesOn();
  }
}

}  // namespace
}  // namespace cashregister_test
