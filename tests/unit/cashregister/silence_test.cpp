// A device that does not answer: the answer timer sends again, then asks the
// operator about a receipt or gives an article or service command up.
#include "ReceiptFixture.h"
#include "shell/dialogunit.h"

namespace cashregister_test {
namespace {

const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};
const std::string kOneItem = ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}});
const std::string kSilence = "Greska!|Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.";

struct SilenceCase {
  std::string name;
  int model;
  uint8_t command;                   // never answered
  std::vector<std::string> buttons;  // pressed at each question, in order
  int sends;                         // requests of that command in all
  std::string archivedAs;            // empty: the receipt goes to the error folder
};

class ReceiptSilence : public ReceiptFixture, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(ReceiptSilence, FourSendsThenTheQuestion) {
  const SilenceCase c = GetParam();
  Start(c.model, kTable);
  sim->faults().NoAnswer(c.command, devsim::kAlways);
  std::vector<int64_t> askedAt;
  for (const std::string& button : c.buttons)
    host.On(
        "Greska!", "prekida", button, [&](platform::TForm&) { askedAt.push_back(loop.NowMs()); }, 1);
  Drop("00017.bon", kOneItem);
  Run(40000);

  EXPECT_EQ(Shown(), std::vector<std::string>(c.buttons.size(), kSilence));
  const std::vector<int64_t> at = SentAt(c.command);
  ASSERT_EQ(static_cast<int>(at.size()), c.sends);
  // 3000 ms apart (plus the builders' own pauses), the question 3000 ms after
  // the fourth.
  for (int i = 1; i < 4; ++i) {
    EXPECT_GE(at[i] - at[i - 1], 3000);
    EXPECT_LE(at[i] - at[i - 1], 3100);
  }
  ASSERT_FALSE(askedAt.empty());
  EXPECT_GE(askedAt[0] - at[3], 3000);
  EXPECT_LE(askedAt[0] - at[3], 3100);
  EXPECT_FALSE(f().receipt.receiptInProgress);

  if (c.archivedAs.empty()) {
    EXPECT_EQ(Read(greska + "/00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
    EXPECT_EQ(f().running, 0);
    EXPECT_TRUE(f().BtnStart.Visible());
    return;
  }
  EXPECT_TRUE(Exists(Archived(c.archivedAs)));
  EXPECT_TRUE(f().Timer.Enabled());
  // Nothing is left behind for the description of some later file.
  EXPECT_TRUE(f().errorText.empty());
  // A late acknowledgement of the receipt given up carries nothing on.
  const size_t writes = port.writes.size();
  const bool tessaro = c.model == 1 || c.model == 5;
  port.Deliver(tessaro ? LongAnswer(0x1F, Bytes({0x00, 0x00})) : LongAnswer(0x20, Bytes({0xFF}), 2));
  Run(1000);
  EXPECT_EQ(port.writes.size(), writes);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ReceiptSilence,
    ::testing::Values(SilenceCase{"TessaroSaleContinue", 1, 0x0B, {"BtnErrOk"}, 4, "00017.0.bon"},
                      SilenceCase{"QuadrelSaleStop", 2, 0x03, {"BtnErrStop"}, 4, ""},
                      // The opening ahead of model 3's article check is watched too.
                      SilenceCase{"NoviFirstOpeningContinue", 3, 0x01, {"BtnErrOk"}, 4, "00017.bon"},
                      // A stored frame sent again once: the next silence asks at once.
                      SilenceCase{"NoviEndRepeat", 3, 0x0B, {"BtnRepeat", "BtnErrOk"}, 5, "00017.bon"},
                      SilenceCase{"TessaroSaleRepeat", 1, 0x0B, {"BtnRepeat", "BtnErrOk"}, 5, "00017.0.bon"},
                      // Prijava and Placanje count afresh: three more re-sends.
                      SilenceCase{"MiravelPaymentRepeat", 5, 0x13, {"BtnRepeat", "BtnErrStop"}, 8, ""},
                      SilenceCase{"MiravelOpeningRepeat", 5, 0x01, {"BtnRepeat", "BtnErrOk"}, 8, "00017.0.bon"}),
    [](const auto& info) { return info.param.name; });

// The answer that the fourth send finally gets, after the question has been
// put, closes the question; no choice is carried out and the receipt goes on.
TEST_F(ReceiptFixture, LateAnswerClosesTheQuestion) {
  for (int model : {1, 3}) {
    SCOPED_TRACE(model);
    Start(model, kTable);
    const uint8_t sale = model == 1 ? 0x0B : 0x03;
    sim->faults().NoAnswer(sale, 3);
    sim->faults().Late(sale, 4000).After(3);
    host.Clear();
    host.shown.clear();
    host.On(
        "Greska!", "prekida", "BtnErrStop", [&](platform::TForm&) { loop.Advance(2000); }, 1);
    Drop("00017.bon", kOneItem);
    Run(20000);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].answer, "(closed)");
    EXPECT_TRUE(Exists(Archived(model == 1 ? "00017.1.bon" : "00017.bon")));
    EXPECT_FALSE(Exists(greska + "/00017.opis"));
    EXPECT_EQ(f().running, 1);
    EXPECT_EQ(sim->journal().Receipts().at(0).end, devsim::JournalReceipt::End::Closed);
    stdfs::remove_all(arhiva + "/1-1-2025");
  }
}

// The late answer to model 3's opening closes the question and starts the
// check, which finds the local table empty: the bridge stops and the reason
// is shown once the question has gone, not swallowed by it.
TEST_F(ReceiptFixture, CheckRefusalAfterALateAnswerIsStillShown) {
  Start(3, {});
  sim->faults().NoAnswer(0x01, 3);
  sim->faults().Late(0x01, 4000).After(3);
  host.On(
      "Greska!", "prekida", "BtnErrStop", [&](platform::TForm&) { loop.Advance(2000); }, 1);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(20000);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{
                kSilence, "GRESKA|Lokalna baza nije sinhronizovana sa bazom u kasi.Uradite citanje iz kase."}));
  EXPECT_EQ(host.shown[0].answer, "(closed)");
  EXPECT_EQ(host.shown[1].answer, "OK");
  EXPECT_EQ(f().running, 0);
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
}

// A late refusal closes the question and asks its own question once the
// first one has gone.
TEST_F(ReceiptFixture, LateRefusalAsksItsOwnQuestion) {
  Start(1, kTable);
  sim->faults().NoAnswer(0x0B, 3);
  sim->faults().Late(0x0B, 4000).After(3);
  sim->faults().Negative(0x0B, 0x01);  // met by the fourth, once the silence is used up
  host.On(
      "Greska!", "prekida", "BtnErrOk", [&](platform::TForm&) { loop.Advance(2000); }, 1);
  host.On("Greska!", "izvrsavanje", "BtnErrOk");
  Drop("00017.bon", kOneItem);
  Run(20000);
  ASSERT_EQ(host.shown.size(), 2u);
  EXPECT_EQ(host.shown[0].answer, "(closed)");
  EXPECT_EQ(host.shown[1].answer, "Nastavi");
  EXPECT_EQ(Read(greska + "/00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
}

// An article write of the check that stays unanswered: the message, then the
// bridge stops with the receipt file in its folder; Start takes it again.
TEST_F(ReceiptFixture, SilentCheckWriteStopsTheBridgeAndKeepsTheReceipt) {
  Start(5, kTable);
  sim->faults().NoAnswer(0x74, 4);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(20000);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  EXPECT_EQ(host.shown[0].answer, "OK");
  EXPECT_EQ(Sent(0x74), 4);
  EXPECT_EQ(f().running, 0);
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
  EXPECT_TRUE(f().receipt.bonFileName.empty());

  f().BtnStartClick();
  Run(5000);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
  EXPECT_EQ(LocalArticles(), sim->articles().all());
}

// The write's answer that comes while the message is up closes it, and the
// receipt goes on instead of the bridge stopping.
TEST_F(ReceiptFixture, LateCheckWriteAnswerClosesTheMessage) {
  Start(1, kTable);
  sim->faults().NoAnswer(0x74, 3);
  sim->faults().Late(0x74, 4000).After(3);
  host.On(
      "Greska", "komunikaciji", "", [&](platform::TForm&) { loop.Advance(2000); }, 1);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(20000);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].answer, "(closed)");
  EXPECT_EQ(f().running, 1);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
  EXPECT_EQ(LocalArticles(), sim->articles().all());
}

TEST_F(ReceiptFixture, QuadrelShortCommandSentFourTimesThenGivenUp) {
  Start(2, kTable);
  sim->muted = true;
  f().CitanjeArtikla(1);
  const std::string command = f().link.lastShortCommand;
  ASSERT_FALSE(command.empty());
  Run(20000);
  EXPECT_EQ(std::count(port.writes.begin(), port.writes.end(), command), 4);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  EXPECT_TRUE(f().link.lastShortCommand.empty());
  EXPECT_FALSE(f().TimerKasa.Enabled());
}

// A command file whose device command is given up goes to the error folder,
// and the poll goes on with the next file.
TEST_F(ReceiptFixture, GivenUpCommandFileGoesToTheErrorFolder) {
  Start(1, kTable);
  sim->muted = true;
  f().Timer.SetEnabled(false);
  Write(komanda + "/IK.sys", "");
  f().command.commandActive = true;
  f().command.commandFileName = "IK.sys";
  f().UpisArtikla(5, "", "0000000000000", 0, 0);
  Run(20000);
  EXPECT_EQ(Read(greska + "/IK.sys.opis"), "\r\nDoslo je do greske u komunikaciji!\r\n");
  EXPECT_FALSE(f().command.commandActive);
  EXPECT_TRUE(f().Timer.Enabled());
}

TEST_F(ReceiptFixture, PrinterStatusUnansweredAtStartStopsTheBridge) {
  Start(4, kTable, {}, false);
  sim->muted = true;
  f().BtnStartClick();
  ASSERT_EQ(f().running, 1);
  Run(20000);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  EXPECT_EQ(Sent(0x0D), 4);
  EXPECT_EQ(f().running, 0);
  EXPECT_TRUE(f().BtnStart.Visible());
}

// The printer's receipt frame is sent again as it was stored, sequence byte
// included, and the question puts the choice captions back.
TEST_F(ReceiptFixture, PrinterReceiptFrameResentAsStored) {
  Start(4, kTable, {}, false);
  sim->muted = true;
  port.Open();
  app->Dialog.SetChoiceCaptions("Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje");
  host.On("Greska!", "prekida", "BtnErrOk");
  Write(bon + "/00017.bon", kOneItem);
  f().receipt.bonFileName = "00017.bon";
  f().receipt.receiptInProgress = true;
  racun line;
  line.tag = kTagItem;
  line.articleNumber = 7;
  line.quantity = 1;
  line.price = 50;
  line.name = "HLEB";
  f().ProdajaArt(line);
  Run(20000);
  ASSERT_EQ(Sent(0x03), 4);
  const std::string first = port.writes.front();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(std::count(port.writes.begin(), port.writes.end(), first), 4);
  EXPECT_EQ(Shown(), std::vector<std::string>{kSilence});
  EXPECT_EQ(host.shown[0].answer, "Nastavi");
  EXPECT_TRUE(Exists(Archived("00017.bon")));
}

TEST_F(ReceiptFixture, TickWithNothingInFlightDoesNothing) {
  Start(1, kTable);
  port.writes.clear();
  f().TimerKasaTimer();
  EXPECT_TRUE(port.writes.empty());
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(f().TimerKasa.Enabled());
}

}  // namespace
}  // namespace cashregister_test

namespace cashregister_test {
namespace {

// A frame the port refuses to write is silence like any other: the answer
// timer runs, the frame goes again, and the operator is asked once it never
// gets through. The bridge is never left started with both timers off.
struct FailedWriteCase {
  std::string name;
  int model;
  int failures;  // writes refused from the receipt's first; 0: all of them
  bool asked;    // the silence question came, answered "Zaustavi"
};

class FailedWrite : public ReceiptFixture, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWrite, IsSilence) {
  const FailedWriteCase c = GetParam();
  Start(c.model, kTable);
  int asked = 0;
  host.On("Greska!", "prekida", "BtnErrStop", [&](platform::TForm&) { ++asked; });
  port.FailWrite(1, c.failures);
  Drop("00017.bon", kOneItem);
  Run(40000);
  port.writeFailures().Clear();

  EXPECT_EQ(asked > 0, c.asked);
  EXPECT_FALSE(f().receipt.receiptInProgress);
  if (!c.asked) {
    EXPECT_FALSE(Exists(bon + "/00017.bon"));
    EXPECT_TRUE(f().Timer.Enabled()) << "the poll goes on";
    return;
  }
  EXPECT_EQ(Read(greska + "/00017.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
  EXPECT_TRUE(f().BtnStart.Visible()) << "the bridge shows itself stopped";
}

INSTANTIATE_TEST_SUITE_P(Writes, FailedWrite,
                         ::testing::Values(FailedWriteCase{"QuadrelFirstSendAndResend", 2, 2, false},
                                           FailedWriteCase{"TessaroFirstSend", 1, 1, false},
                                           FailedWriteCase{"QuadrelEveryWrite", 2, 0, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cashregister_test
