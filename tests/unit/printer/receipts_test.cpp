// Receipts on the fiscal printer from file to archive: each line goes out
// when the printer has answered the one before, the local table follows the
// articles the printer creates or re-prices, and the ready report that
// follows the end archives the file under the receipt number.
#include "PrinterFixture.h"

namespace printer_test {
namespace {

const std::vector<Row> kTable = {
    {1, "8600000000017", "8600000000017", "HLEB", 50.00, 2},
    {2, "8600000000024", "8600000000024", "MLEKO", 100.00, 2},
    {3, "8600000000031", "8600000000031", "SOK", 80.00, 2},
};
const std::string kOneItem = ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}});

TEST_F(PrinterFixture, EveryKindOfArticleEndsInStepAndTheFileUnderItsNumber) {
  devsim::Options o;
  o.firstReceiptNumber = 300;
  StartPrinter(kTable, o);
  Drop("00017.bon", ReceiptFile({
                        {5000, 2000, "HLEB", "8600000000017"},           // known
                        {5000, 1000, "HLEB", "8600000000017", 2, true},  // voided
                        {12000, 1000, "MLEKO", "8600000000024"},         // new price (0x02)
                        {8500, 1000, "SOK JABUKA", "8600000000031"},     // another article under the code
                        {6000, 1500, "JOGURT", "8600000000048"},         // new (0x07), bar code
                        {30000, 1000, "KAFA", "XY-7"},                   // new, own code
                    }));
  Run(10000);

  EXPECT_TRUE(Exists(Archived("00017.300.bon")));
  EXPECT_FALSE(Exists(bon + "/00017.bon"));
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  const std::vector<Row> expected = {
      {1, "8600000000017", "8600000000017", "HLEB", 50.00, 2},
      {2, "8600000000024", "8600000000024", "MLEKO", 120.00, 2},
      {3, "", "", "SOK", 80.00, 2},  // rewritten without the code it handed on
      {4, "8600000000031", "8600000000031", "SOK JABUKA", 85.00, 2},
      {5, "8600000000048", "8600000000048", "JOGURT", 60.00, 2},
      {6, "XY-7", "            6", "KAFA", 300.00, 2},
  };
  EXPECT_EQ(SavedRows(), expected);
  EXPECT_EQ(LocalArticles(), sim->articles().all());

  const auto receipts = sim->journal().Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].end, devsim::JournalReceipt::End::Closed);
  EXPECT_EQ(cashregister_test::Sold(receipts[0]), (std::vector<int>{1, -1, 2, 4, 5, 6}));
  // Sales wait 300 ms before they go out, voids 100 ms.
  const auto sales = SentAt(0x03);
  const auto voids = SentAt(0x04);
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_GT(voids[0] - sales[0], 100);

  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_FALSE(f().receipt.receiptInProgress);
  EXPECT_TRUE(f().errorText.empty());
  // The printer reported ready by itself: the bridge asked nothing more.
  EXPECT_EQ(Sent(0x0D), 1);
}

TEST_F(PrinterFixture, ArticleNumbersAbove32767AreMirrored) {
  StartPrinter({{40000, "8600000000017", "8600000000017", "HLEB", 50.00, 2}});
  Drop("00018.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}, {7000, 1000, "SIR", "8600000000055"}}));
  Run(5000);
  EXPECT_TRUE(Exists(Archived("00018.1.bon")));
  ASSERT_EQ(SavedRows().size(), 2u);
  EXPECT_EQ(SavedRows()[1].sifra, 40001);
}

// A refused sale: the printer's state decides the question and its choices.
struct RefusedSale {
  uint8_t state;
  int choice;
  std::string buttons;  // captions offered, left to right
  std::string ends;     // "archive", "error" or "again" (taken again and printed)
  bool running;
  int closed, cancelled;  // receipts the printer closed and cancelled
};

class SaleRefused : public PrinterFixture, public ::testing::WithParamInterface<RefusedSale> {};

TEST_P(SaleRefused, OperatorDecidesAndTheFileTellsTheTruth) {
  const RefusedSale c = GetParam();
  StartPrinter(kTable);
  // The second sale is refused for want of paper, the receipt open.
  sim->faults().PrinterError(0x03, 0x08, c.state).After(1);
  if (c.choice) host.On("Greska!", "", kButton[c.choice], {}, 1);
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}, {10000, 1000, "MLEKO", "8600000000024"}}));
  Run(10000);

  if (c.choice) {
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0],
              "Greska!|Doslo je do greske prilikom prodaje/ Nema papira u fiskalnom stampacu(3). "
              "Izaberite neku opciju za nastavak rada.");
    const auto& d = f().Dialog;
    EXPECT_EQ(d->BtnErrOk.Caption() + "|" + d->BtnErrStop.Caption() + "|" + d->BtnRepeat.Caption(), c.buttons);
  } else {
    EXPECT_TRUE(Shown().empty());
  }
  if (c.ends == "error") {
    EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
    EXPECT_TRUE(Exists(greska + "/00017.err"));
  } else {
    EXPECT_FALSE(Exists(greska + "/00017.opis"));
    EXPECT_TRUE(Exists(Archived(c.ends == "again" ? "00017.2.bon" : "00017.1.bon")));
  }
  EXPECT_FALSE(Exists(bon + "/00017.bon"));
  EXPECT_TRUE(f().errorText.empty());
  EXPECT_EQ(f().running, c.running ? 1 : 0);
  EXPECT_EQ(f().Timer.Enabled(), c.running);
  int closed = 0, cancelled = 0;
  for (const auto& r : sim->journal().Receipts()) {
    closed += r.end == devsim::JournalReceipt::End::Closed;
    cancelled += r.end == devsim::JournalReceipt::End::Cancelled;
  }
  EXPECT_EQ(closed, c.closed);
  EXPECT_EQ(cancelled, c.cancelled);
}

const std::string kOpen = "Zatvori prethodni|Storniraj prethodni|Nastavi dalje";
const std::string kLine = "Nastavi|Zaustavi|Ponovi";

INSTANTIATE_TEST_SUITE_P(
    States, SaleRefused,
    ::testing::Values(
        // State 2: close it short, cancel it, or skip the line; none of them
        // prints what the file asks.
        RefusedSale{2, 1, kOpen, "error", true, 1, 0}, RefusedSale{2, 2, kOpen, "error", true, 0, 1},
        RefusedSale{2, 3, kOpen, "error", true, 1, 0},
        // States 3 and 4 after a sale of this receipt went through: the
        // receipt in payment is this one, closed without a question and
        // filed as cut short. It was taken again and printed a second time.
        RefusedSale{3, 0, "", "error", true, 1, 0}, RefusedSale{4, 0, "", "error", true, 1, 0},
        // Any other state: give up and go on, give up and stop, or repeat.
        RefusedSale{0, 1, kLine, "error", true, 0, 0}, RefusedSale{0, 2, kLine, "error", false, 0, 0},
        RefusedSale{0, 3, kLine, "archive", true, 1, 0}),
    [](const auto& info) {
      return "State" + std::to_string(info.param.state) + "Choice" + std::to_string(info.param.choice);
    });

// The refused line skipped is the payment: the end goes out next. It went
// out as a payment of nothing, whose answer stepped past the end with
// nothing sent: the bridge stayed started with its poll stopped.
TEST_F(PrinterFixture, SkippingARefusedPaymentEndsTheReceipt) {
  StartPrinter(kTable);
  sim->faults().PrinterError(0x09, 0x08, 2);
  host.On("Greska!", "", "BtnRepeat", {}, 1);  // "Nastavi dalje"
  Drop("00017.bon", kOneItem);
  Run(10000);
  EXPECT_EQ(SentAt(0x09).size(), 1u);
  EXPECT_EQ(SentAt(0x0B).size(), 1u);
  EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
  EXPECT_FALSE(Exists(bon + "/00017.bon"));
  EXPECT_EQ(f().running, 1);
  EXPECT_TRUE(f().Timer.Enabled());
}

// After the end the bridge waits for the ready report; when the printer
// does not send one by itself, the bridge asks for it after the answer
// timer's period.
TEST_F(PrinterFixture, PrinterSilentAfterTheEndIsAskedForItsStatus) {
  devsim::Options o;
  o.printerReadyNotice = false;
  o.firstReceiptNumber = 7;
  StartPrinter(kTable, o);
  Drop("00017.bon", kOneItem);
  Run(2000);
  const auto end = SentAt(0x0B);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_FALSE(Exists(Archived("00017.7.bon")));
  Run(5000);
  const auto status = SentAt(0x0D);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_GE(status[1] - end[0], 3000);
  EXPECT_LT(status[1] - end[0], 3100);
  EXPECT_TRUE(Exists(Archived("00017.7.bon")));
  EXPECT_TRUE(f().Timer.Enabled());
}

TEST_F(PrinterFixture, PrinterThatNeverReportsReadyStopsTheBridgeWithTheReceiptArchived) {
  devsim::Options o;
  o.printerReadyNotice = false;
  StartPrinter(kTable, o);
  sim->faults().NoAnswer(0x0D, devsim::kAlways);
  Drop("00017.bon", kOneItem);
  Run(30000);
  // The status request, three re-sends, then the message.
  EXPECT_EQ(Sent(0x0D), 1 + 4);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  // Closed by the printer: printed, only its number is unknown, and it is
  // not taken again after the next Start.
  EXPECT_TRUE(Exists(Archived("00017.bon")));
  ExpectStopped();
}

// A refused status answer after the end: the receipt goes to the error
// folder with its message, and no message is left behind.
TEST_F(PrinterFixture, RefusedStatusAfterTheEndGivesTheReceiptUp) {
  for (int choice : {1, 2}) {
    SCOPED_TRACE(choice);
    host.Clear();
    host.shown.clear();
    devsim::Options o;
    o.printerReadyNotice = false;
    StartPrinter(kTable, o);
    sim->faults().PrinterError(0x0D, 0x08, 0);
    host.On("Greska!", "", kButton[choice], {}, 1);
    Drop("00017.bon", kOneItem);
    Run(8000);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Greska!|Doslo je do greske / Nema papira u fiskalnom stampacu(3). "
                                                "Izaberite neku opciju za nastavak rada."});
    EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
    EXPECT_TRUE(f().errorText.empty());
    EXPECT_EQ(f().Timer.Enabled(), choice == 1);
    EXPECT_EQ(f().running, choice == 1 ? 1 : 0);
    std::filesystem::remove(greska + "/00017.opis");
    std::filesystem::remove(greska + "/00017.err");
  }
}

// Silence on each step: three re-sends of the same frame, then the step
// goes through.
class StepSilent : public PrinterFixture, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(StepSilent, IsSentAgainAndTheReceiptEnds) {
  StartPrinter(kTable);
  sim->faults().NoAnswer(GetParam(), 3);
  Drop("00017.bon", kOneItem);
  Run(20000);
  EXPECT_EQ(Sent(GetParam()), 4);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

TEST_P(StepSilent, FourthSilenceIsPutToTheOperator) {
  StartPrinter(kTable);
  sim->faults().NoAnswer(GetParam(), devsim::kAlways);
  host.On("Greska!", "", "BtnErrStop", {}, 1);
  Drop("00017.bon", kOneItem);
  Run(20000);
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "Greska!|Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada."});
  EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Steps, StepSilent, ::testing::Values(0x01, 0x03, 0x09, 0x0B), [](const auto& info) {
  char name[16];
  std::snprintf(name, sizeof name, "Cmd%02X", info.param);
  return std::string(name);
});

}  // namespace
}  // namespace printer_test
