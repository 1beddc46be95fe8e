// The article window's device loops against the simulated fiscal printer on
// the virtual clock: read, write, write-all with its clearing up to the last
// number, the emptying, the window closed, a refusal notice and a silence.
// At the end the printer's memory and the local table are compared field by
// field.
#include "PrinterFixture.h"

namespace printer_test {
namespace {

using Op = cashregister_test::ArticleOp;

struct PrinterTransfer : PrinterFixture {
  // The bridge stopped, the article window open and its operator logged in.
  void Open(const std::vector<Row>& rows) {
    OpenArticleWindow(4, rows);
    Run(200);
    ASSERT_TRUE(f().operatorLoggedIn);
    host.shown.clear();
    port.writes.clear();
  }
  bool ButtonsOn() { return app->frmArt.BtnKasaRead.Enabled() && app->frmArt.BtnSync.Enabled(); }
  bool AnyLoop() {
    const ArticleLoopState& l = f().articleLoop;
    return l.readAllRunning || l.writeTableRunning || l.writeAllRunning || l.emptyingRunning;
  }
  void RunToEnd(int64_t limitMs = 3'000'000) {
    RunLoopToEnd([this] { return ButtonsOn() && !AnyLoop(); }, limitMs);
  }
  std::vector<Row> DeviceRows() {
    std::vector<Row> out;
    for (const auto& [number, a] : sim->articles().all())
      out.push_back({number, a.barcode, a.barcode, a.name, a.price / 100.0, a.taxGroup});
    return out;
  }
  // The requests of one short command (Sent counts the long ones).
  int Short(uint8_t command) const {
    int n = 0;
    for (const std::string& w : port.writes)
      if (w.size() >= 4 && static_cast<uint8_t>(w[0]) == 0x5F && static_cast<uint8_t>(w[1]) == command) ++n;
    return n;
  }
};

const std::vector<Row> kStock = {{1, "3860001234567", "3860001234567", "SOK", 120.5, 2},
                                 {2, "", "", "HLEB", 50, 1},
                                 {7, "42", "42", "MLEKO 1L", 1.99, 0}};

TEST_F(PrinterTransfer, EveryLoopRunsToItsEndAndTheMemoryMatchesTheTable) {
  for (Op op : {Op::Read, Op::Write, Op::WriteAll, Op::Empty}) {
    SCOPED_TRACE(static_cast<int>(op));
    Open(kStock);
    // The printer holds something the table does not, between its rows and
    // at its last number; a write finds the first row's number free.
    sim->articles().Set(3, {"STARO", "", 3, 700});
    sim->articles().Set(60000, {"KRAJ", "", 3, 900});
    if (op != Op::Read) sim->articles().Erase(1);
    if (op == Op::Read) {
      for (const Row& r : kStock)
        sim->articles().Set(r.sifra, {r.naziv, r.barkod, r.tax, static_cast<uint32_t>(r.cena * 100 + 0.5)});
    }

    Press(op);
    EXPECT_FALSE(ButtonsOn()) << "the buttons are off while the loop runs";
    RunToEnd();
    EXPECT_TRUE(ButtonsOn());
    EXPECT_FALSE(host.busyCursor);
    EXPECT_EQ(Shown(), std::vector<std::string>{});

    std::vector<Row> expected = kStock;
    expected.insert(expected.begin() + 2, {3, "", "", "STARO", 7, 3});
    switch (op) {
      case Op::Read:
        // The first record asked for by number, then one "next" each, and
        // one more past the last.
        expected.push_back({60000, "", "", "KRAJ", 9, 3});
        EXPECT_EQ(Short(0x82), 1);
        EXPECT_EQ(Short(0x84), 5);
        EXPECT_EQ(TableRows(), DeviceRows());
        EXPECT_EQ(TableRows(), expected);
        break;
      case Op::Write:
        EXPECT_EQ(Sent(0x13), 3);
        expected.push_back({60000, "", "", "KRAJ", 9, 3});
        EXPECT_EQ(DeviceRows(), expected);
        break;
      case Op::WriteAll:
        // The rows, then one clearing per number after the last row, up to
        // the printer's last; a number between the rows is not cleared.
        EXPECT_EQ(Sent(0x13), 3);
        EXPECT_EQ(Sent(0x0F), 60000 - 7);
        EXPECT_EQ(DeviceRows(), expected);
        break;
      case Op::Empty:
        // One clearing of the whole memory; the table keeps one row with
        // the first row's name, as after the window's emptying.
        EXPECT_EQ(Sent(0x0F), 1);
        EXPECT_EQ(DeviceRows(), std::vector<Row>{});
        EXPECT_EQ(TableRows(), (std::vector<Row>{{1, "", "", "SOK", 0, 0}}));
        break;
    }
  }
}

TEST_F(PrinterTransfer, AClosedWindowARefusalOrASilenceEndsTheLoop) {
  struct Case {
    const char* what;
    Op op;
    std::function<void(PrinterTransfer&)> fault;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"window closed", Op::Read, [](PrinterTransfer&) {}, {}},
      {"refusal notice",
       Op::Write,
       [](PrinterTransfer& t) { t.sim->faults().Refusal(0x13, 0x32).After(1); },
       {"Obavestenje!|Brisanje baze artikala u toku."}},
      {"silence",
       Op::WriteAll,
       [](PrinterTransfer& t) { t.sim->faults().NoAnswer(0x13, devsim::kAlways).After(1); },
       {"Greska|Doslo je do greske u komunikaciji!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kStock);
    for (int n = 10; n < 400; ++n) sim->articles().Set(n, {"A" + std::to_string(n), "", 1, 100});
    c.fault(*this);
    Press(c.op);
    if (c.shown.empty()) {
      Run(300);
      app->frmArt.FormClose();
      const size_t sent = port.writes.size();
      Run(20'000);
      EXPECT_LE(port.writes.size(), sent + 1) << "at most the request the answer in flight asks for";
      EXPECT_LT(TableRows().size(), 390u) << "the read stopped";
      app->frmArt.FormActivate();
      Run(200);
    } else {
      RunToEnd(60'000);
    }
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_TRUE(ButtonsOn());
    EXPECT_FALSE(AnyLoop());
    EXPECT_FALSE(f().TimerKasa.Enabled());
  }
}

}  // namespace
}  // namespace printer_test
