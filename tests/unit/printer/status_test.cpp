// The status answer by the printer's state, the refusal notices, and how
// the answers are recognised in the bytes as they come.
#include "PrinterFixture.h"

namespace printer_test {
namespace {

const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};

// State 2 at Start: the printer holds a receipt the bridge knows nothing of.
struct OpenAtStart {
  int choice;
  uint8_t sent;  // command sent on the choice, 0 for none
};

class OpenReceiptAtStart : public PrinterFixture, public ::testing::WithParamInterface<OpenAtStart> {};

TEST_P(OpenReceiptAtStart, IsClosedCancelledOrTheBridgeStopsInTheOpen) {
  const OpenAtStart c = GetParam();
  StartByHand(kTable);
  host.On("Greska!", "", kButton[c.choice], {}, 1);
  const size_t mark = port.writes.size();
  Answer(Status(2));
  EXPECT_EQ(Shown(),
            std::vector<std::string>{"Greska!|Stampac je u statusu prodaje. Izaberite neku opciju za nastavak rada."});
  if (c.sent == 0) {
    // Nothing is sent and nothing is taken: the bridge shows that it stands.
    EXPECT_EQ(port.writes.size(), mark);
    ExpectStopped();
    return;
  }
  EXPECT_EQ(SentSince(mark, c.sent), 1);
  // The printer's answer and its ready report start the poll.
  Answer(PrinterAnswer(0x20, true, 0, 0, c.sent));
  EXPECT_FALSE(f().Timer.Enabled());
  Answer(Status(0));
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_EQ(f().running, 1);
}

INSTANTIATE_TEST_SUITE_P(Choices, OpenReceiptAtStart,
                         ::testing::Values(OpenAtStart{1, 0x0B}, OpenAtStart{2, 0x0C}, OpenAtStart{3, 0}),
                         [](const auto& info) { return "Choice" + std::to_string(info.param.choice); });

// Closed or cancelled at Start, and then silent: the bridge asks for the
// status itself, and the unanswered question stops it.
TEST_F(PrinterFixture, SilentPrinterAfterClosingAtStartIsAskedAndThenGivenUp) {
  for (int choice : {1, 2}) {
    SCOPED_TRACE(choice);
    host.Clear();
    StartByHand(kTable);
    host.On("Greska!", "", kButton[choice], {}, 1);
    Answer(Status(2));
    Run(3000);
    EXPECT_EQ(Sent(0x0D), 2);  // Start's, then the bridge's own question
    Run(12000);
    EXPECT_EQ(host.shown.back().text, "Doslo je do greske u komunikaciji!");
    ExpectStopped();
  }
}

// The other states at Start, each with the frame it sends.
struct StateCase {
  uint8_t state;
  uint8_t sent;
  bool commandActive;
};

class StatusState : public PrinterFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StatusState, SendsWhatTheStateNeeds) {
  const StateCase c = GetParam();
  StartByHand(kTable);
  const size_t mark = port.writes.size();
  Answer(Status(c.state));
  EXPECT_EQ(port.writes.size(), mark + 1);
  EXPECT_EQ(SentSince(mark, c.sent), 1);
  EXPECT_EQ(f().command.commandActive, c.commandActive);
  EXPECT_FALSE(f().Timer.Enabled());
  EXPECT_TRUE(Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(States, StatusState,
                         ::testing::Values(StateCase{3, 0x0B, false}, StateCase{4, 0x0B, false},
                                           StateCase{30, 0x05, true}, StateCase{31, 0x06, true},
                                           StateCase{70, 0x0D, false}),
                         [](const auto& info) { return "State" + std::to_string(info.param.state); });

TEST_F(PrinterFixture, FreeTextLeftOpenGetsABlankLine) {
  StartByHand(kTable);
  const size_t mark = port.writes.size();
  Answer(Status(30));
  ASSERT_EQ(port.writes.size(), mark + 1);
  EXPECT_EQ(port.writes.back().substr(10, 2), std::string(" \0", 2));
}

// A busy printer is asked again every 5 s until it is ready.
class BusyState : public PrinterFixture, public ::testing::WithParamInterface<int> {};

TEST_P(BusyState, IsPolledEveryFiveSeconds) {
  Start(4, kTable, {}, false);
  sim->faults().PrinterBusy(3, GetParam());
  f().BtnStartClick();
  Run(20000);
  const auto at = SentAt(0x0D);
  ASSERT_EQ(at.size(), 4u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 5000);
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_TRUE(Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(States, BusyState, ::testing::Values(10, 11, 12, 13, 20, 21, 22),
                         [](const auto& info) { return "State" + std::to_string(info.param); });

// State 1 ends a command or report; with the totals to clear, they are
// cleared first.
struct AfterReport {
  bool command, report, clearTotals;
  bool poll;
  uint8_t sent;
};

class ReadyAfterReport : public PrinterFixture, public ::testing::WithParamInterface<AfterReport> {};

TEST_P(ReadyAfterReport, EndsTheCommand) {
  const AfterReport c = GetParam();
  StartByHand(kTable);
  f().command.commandActive = c.command;
  f().command.reportActive = c.report;
  f().command.clearTotalsAfterReport = c.clearTotals;
  const size_t mark = port.writes.size();
  Answer(Status(1));
  EXPECT_EQ(f().Timer.Enabled(), c.poll);
  EXPECT_EQ(port.writes.size(), mark + (c.sent ? 1 : 0));
  if (c.sent) {
    EXPECT_EQ(SentSince(mark, c.sent), 1);
  }
  EXPECT_FALSE(f().command.clearTotalsAfterReport);
  if (!c.clearTotals) {
    EXPECT_FALSE(f().command.commandActive);
    EXPECT_FALSE(f().command.reportActive);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, ReadyAfterReport,
                         ::testing::Values(AfterReport{true, false, false, true, 0},
                                           AfterReport{false, true, false, true, 0},
                                           AfterReport{true, false, true, false, 0x12},
                                           AfterReport{false, false, false, true, 0}));

TEST_F(PrinterFixture, ReadyArchivesOnlyAReceiptThePrinterHasJustClosed) {
  StartByHand(kTable);
  // A name kept from an earlier receipt, and a file of that name waiting.
  f().receipt.bonFileName = "00017.bon";
  Drop("00017.bon", "x");
  Answer(Status(0, 4711));
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
  EXPECT_FALSE(Exists(Archived("00017.4711.bon")));
  EXPECT_TRUE(f().Timer.Enabled());
}

TEST_F(PrinterFixture, ReadyWithTheReportsWindowOpenClosesItAndStarts) {
  Start(4, kTable, {}, false);
  port.Open();
  bool closed = false;
  host.On("Izvestaji", "", "", [&](platform::TForm& form) {
    // A report has run; its status request finds the printer ready.
    f().GetStatus();
    // Until its answer, not the one to Start's request.
    for (int ms = 0; ms < 100 && !form.CloseRequested(); ++ms) loop.Advance(1);
    closed = form.CloseRequested();
  });
  app->frmIzvestaji.ShowModal();
  EXPECT_TRUE(closed);
  Run(100);
  EXPECT_EQ(f().running, 1);
  EXPECT_TRUE(f().Timer.Enabled());
}

// A refused status: the choices, with no message kept when no file is in
// hand.
class StatusRefused : public PrinterFixture, public ::testing::WithParamInterface<int> {};

TEST_P(StatusRefused, ChoiceDecides) {
  const int choice = GetParam();
  StartByHand(kTable);
  host.On("Greska!", "", kButton[choice], {}, 1);
  const size_t mark = port.writes.size();
  Answer(PrinterAnswer(0x23, false, 0, 0x08, 13));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska!|Doslo je do greske / Nema papira u fiskalnom stampacu(3). "
                                              "Izaberite neku opciju za nastavak rada."});
  EXPECT_TRUE(f().errorText.empty());
  if (choice == 1) {
    EXPECT_TRUE(f().Timer.Enabled());
    EXPECT_EQ(f().running, 1);
  } else if (choice == 2) {
    ExpectStopped();
  } else {
    // The refused request was the status: it is asked again.
    EXPECT_EQ(SentSince(mark, 0x0D), 1);
    EXPECT_TRUE(f().TimerKasa.Enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Choices, StatusRefused, ::testing::Values(1, 2, 3));

// Refusal notices by their reason byte.
struct Notice {
  int reason;
  std::string text;
};

class RefusalNotice : public PrinterFixture, public ::testing::WithParamInterface<Notice> {};

TEST_P(RefusalNotice, InformsAndTheBridgeDoesNotWaitOn) {
  Start(4, kTable, {}, false);
  sim->faults().Refusal(0x0D, GetParam().reason);
  f().BtnStartClick();
  Run(5000);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Obavestenje!|" + GetParam().text});
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Reasons, RefusalNotice,
                         ::testing::Values(Notice{0x10, "Pogresan parametar"},
                                           Notice{0x32, "Brisanje baze artikala u toku."},
                                           Notice{0x07,
                                                  "Stampac trenutno nije u mogucnosti da izvrsi zadatu "
                                                  "operaciju."}));

TEST_F(PrinterFixture, RefusalNoticeDuringAReceiptGivesItUp) {
  StartPrinter(kTable);
  sim->faults().Refusal(0x03, 0x07);
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}}));
  Run(5000);
  EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
  EXPECT_TRUE(f().errorText.empty());
  ExpectStopped();
}

// ---- Recognition ------------------------------------------------------------

TEST_F(PrinterFixture, StatusInTwentySingleBytesIsHandledOnTheLast) {
  StartByHand(kTable);
  std::string frame = Status(0).substr(0, 9);
  frame[8] = 8;  // N = 8: 20 bytes in all, byte 15 the status code
  frame += std::string("\xFF\x00\x00\x00\x00\x00\x0D\x00", 8);
  frame += std::string("\x00\x00\x0D", 3);
  ASSERT_EQ(frame.size(), 20u);
  for (size_t i = 0; i < frame.size(); ++i) {
    EXPECT_FALSE(f().Timer.Enabled()) << i;
    Answer(frame.substr(i, 1));
  }
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_EQ(f().link.rxLength, 0);
}

TEST_F(PrinterFixture, BytesThatMakeNoFrameAreDropped) {
  StartByHand(kTable);
  const int sequence = f().link.frameSequence;
  Answer("\x41");
  EXPECT_EQ(f().link.rxLength, 0);
  // Past the buffer without a frame: thrown away, and the next answer is read.
  Answer("\xAA" + std::string(299, '\x01'));
  EXPECT_LE(f().link.rxLength, kRxBufferSize);
  Answer(Status(0));
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_EQ(f().link.frameSequence, sequence + 2);
}

TEST_F(PrinterFixture, LongAnswerOfAnotherKindStaysUntilTheNextFrame) {
  StartByHand(kTable);
  std::string odd = Status(0);
  odd[7] = 0x21;
  Answer(odd);
  EXPECT_EQ(f().link.rxLength, static_cast<int>(odd.size()));
  EXPECT_FALSE(f().Timer.Enabled());
  f().GetStatus();
  EXPECT_EQ(f().link.rxLength, 0);
}

TEST_F(PrinterFixture, ClockAnswerSetsTheComputersClock) {
  StartByHand(kTable);
  Answer(Bytes({0x5F, 0x60, 0x07, 0x1E, 0x2D, 0x0E, 0x03, 0x0F, 0x06, 0x7C, 0x0D}));
  ASSERT_EQ(clock.sets.size(), 1u);
  const auto& t = clock.sets[0];
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
            (std::vector<int>{2024, 6, 15, 14, 45, 30}));
}

TEST_F(PrinterFixture, ArticleRecordsFillTheTableUntilNumberZero) {
  StartByHand(kTable);
  table().EmptyDataSet();
  // Number 12, name "AB\nC" then a byte after the end, price 100.00, tax
  // group 2, bar code 4711.
  std::string d(49, '\0');
  d[0] = 12;
  d.replace(2, 6, std::string("AB\nC\0X", 6));
  d[36] = 0x10;
  d[37] = 0x27;
  d[41] = 2;
  d.replace(42, 7, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x47, 0x11}));
  const size_t mark = port.writes.size();
  Answer("\x5F\x84" + std::string(1, static_cast<char>(d.size())) + d + "\x0D");
  EXPECT_EQ(port.writes.size(), mark + 1);  // the next one is asked for
  Answer(Bytes({0x5F, 0x84, 0x02, 0x00, 0x00, 0x0D}));
  EXPECT_EQ(port.writes.size(), mark + 1);
  table().First();
  EXPECT_EQ(table().RecordCount(), 1);
  EXPECT_EQ(table().FieldByName("SIFRA").AsInteger(), 12);
  EXPECT_EQ(table().FieldByName("NAZIV").AsString(), "ABC");
  EXPECT_EQ(table().FieldByName("CENA").AsFloat(), 100.0);
  EXPECT_EQ(table().FieldByName("BARKOD").AsString(), "4711");
  EXPECT_TRUE(app->frmArt.BtnSync.Enabled());
}

}  // namespace
}  // namespace printer_test
