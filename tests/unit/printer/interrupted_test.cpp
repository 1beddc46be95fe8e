// A receipt the last run left on the fiscal printer is settled by the
// printer's first status answer after Start, without a question: a receipt
// number past the one the record kept means the printer closed it (filed
// as printed under that number), the same number that it never did
// (printed again, after cancelling what the printer holds open).
#include <filesystem>

#include "PrinterFixture.h"
#include "core/Journal.h"

namespace printer_test {
namespace {

namespace stdfs = std::filesystem;

const std::vector<Row> kHleb = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};
const std::string kSale = ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}});

struct Interrupted : PrinterFixture {
  // A new run of the bridge on the same working directory and the same
  // printer, as after the process was killed.
  void NewRun() {
    app.reset();
    port.Close();
    Configure(4, 1);  // "DA": the receipt folder is emptied at Start
  }
  std::vector<devsim::JournalReceipt::End> Ends() const {
    std::vector<devsim::JournalReceipt::End> out;
    for (const auto& r : sim->journal().Receipts()) out.push_back(r.end);
    return out;
  }
};

using End = devsim::JournalReceipt::End;

TEST_F(Interrupted, ThePrinterSaysWhetherItClosedTheReceipt) {
  struct Case {
    const char* what;
    int state;              // the printer as the last run left it, -1: as the receipt left it
    int64_t recordNumber;   // the record's receipt number, -1: the one the run kept
    std::vector<End> ends;  // the printer's receipts at the end
    std::string archived;   // the archive's name of the file
    std::string message;    // the start of what the operator is told
  } cases[] = {
      {"closed, not filed",
       -1,
       -1,
       {End::Closed},
       "00017.300.bon",
       "Prekinut rad|Rad je prekinut dok je stampac radio na fajlu 00017.bon. Stampac je zatvorio racun broj 300"},
      {"never reached the printer",
       0,
       299,
       {End::Closed},
       "00017.300.bon",
       "Prekinut rad|Rad je prekinut dok je stampac radio na fajlu 00017.bon. Stampac nije zatvorio taj racun"},
      {"left open",
       2,
       299,
       {End::Cancelled, End::Closed},
       "00017.300.bon",
       "Prekinut rad|Rad je prekinut dok je stampac radio na fajlu 00017.bon. Stampac nije zatvorio taj racun"},
      {"payment begun",
       3,
       299,
       {End::Cancelled, End::Closed},
       "00017.300.bon",
       "Prekinut rad|Rad je prekinut dok je stampac radio na fajlu 00017.bon. Stampac nije zatvorio taj racun"},
      {"paid in full",
       4,
       299,
       {End::Closed},
       "00017.300.bon",
       "Prekinut rad|Rad je prekinut dok je stampac radio na fajlu 00017.bon. Stampac je zatvorio racun broj 300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& d : {bon, greska, arhiva}) {
      stdfs::remove_all(d);
      stdfs::create_directory(d);
    }
    host.shown.clear();
    devsim::Options o;
    o.firstReceiptNumber = 300;
    StartPrinter(kHleb, o);
    if (c.state < 0) {
      // The day folder cannot be made: the printed receipt stays with its
      // record, as a kill between the close and the move leaves it.
      Write(arhiva + "/1-1-2025", "");
      Drop("00017.bon", kSale);
      Run(10000);
      ASSERT_EQ(Ends(), std::vector<End>{End::Closed});
      stdfs::remove(arhiva + "/1-1-2025");
    } else {
      f().Stop();
      Drop("00017.bon", kSale);
      ASSERT_TRUE(f().journal.Begin(bon, "00017.bon", true, 4, c.recordNumber));
      ASSERT_TRUE(f().journal.Sent());
      sim->faults().PrinterState(c.state);
    }
    ASSERT_TRUE(Exists(Path(kJournalFile)));

    NewRun();
    host.policy.choice = 1;  // were the operator asked, the file would be printed again
    const size_t mark = host.shown.size();
    f().BtnStartClick();
    ASSERT_EQ(f().running, 1);
    Run(20000);
    EXPECT_EQ(Ends(), c.ends);
    EXPECT_EQ(Read(Archived(c.archived)), kSale);
    EXPECT_FALSE(Exists(bon + "/00017.bon"));
    EXPECT_FALSE(Exists(Path(kJournalFile)));
    ASSERT_EQ(Shown(mark).size(), 1u) << "told, not asked";
    EXPECT_EQ(Shown(mark)[0].rfind(c.message, 0), 0u) << Shown(mark)[0];
    EXPECT_TRUE(f().Timer.Enabled());
    f().Stop();
  }
}

// A printer whose number is below the record's cannot tell (another
// printer, a counter reset): the operator decides as for a cash register.
TEST_F(Interrupted, ALowerNumberIsLeftToTheOperator) {
  devsim::Options o;
  o.firstReceiptNumber = 300;
  StartPrinter(kHleb, o);
  f().Stop();
  Drop("00017.bon", kSale);
  ASSERT_TRUE(f().journal.Begin(bon, "00017.bon", true, 4, 500));
  ASSERT_TRUE(f().journal.Sent());
  NewRun();
  host.policy.choice = 3;  // "U greske"
  const size_t mark = host.shown.size();
  f().BtnStartClick();
  Run(5000);
  ASSERT_EQ(Shown(mark).size(), 1u);
  EXPECT_EQ(Shown(mark)[0].rfind("Prekinut rad|Rad je prekinut dok je uredjaj radio na fajlu 00017.bon.", 0), 0u)
      << Shown(mark)[0];
  EXPECT_EQ(Read(greska + "/00017.err"), kSale);
  EXPECT_TRUE(sim->journal().Receipts().empty());
  EXPECT_FALSE(Exists(Path(kJournalFile)));
}

}  // namespace
}  // namespace printer_test
