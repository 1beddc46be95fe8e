// The bridge's own frame builders against each simulated model, in process:
// one receipt driven by the bridge's answer handling from the opening to the
// archive, and the article write of every model stored as the device would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "devsim/Device.h"
#include "platform/Locale.h"
#include "support/SimLink.h"
#include "support/TestBridge.h"

namespace {

namespace stdfs = std::filesystem;

// Joins the bridge under test to a simulated device of the same model. The sim is built on the
// loop and port before the port opens, so the device is already there when the bridge starts to
// use the line.
struct Bridge : testsupport::TestBridge {
  explicit Bridge(int model) {
    MakeRoot("devsim-builders");
    MakeFolders();
    CaptureErrors();
    CreateApp();
    EnterFolders();
    TFrmKonf& k = app->FrmKonf;
    k.EdtBroj.SetText("4711");
    k.rbCOM.SetChecked(true);
    // The combo box counts from 0 while models count from 1, so model 4 is item 3; modelIndex
    // below keeps the number from 1.
    k.CBModel.SetItemIndex(model - 1);
    f().modelIndex = model;
    f().factoryNumber = "4711";
    f().link.frameSequence = 253;  // the sequence byte wraps on the way
    devsim::Options o;
    o.model = model;
    o.factoryNumber = "4711";
    // Model 4 dates receipts from this clock, so the journal lines expected of it further down
    // read date=2025-01-01 time=08:00 and change with this value.
    o.clockAtZero = {2025, 1, 1, 8, 0, 0};
    sim = std::make_unique<testsupport::SimLink>(loop, port, o);
    port.Open();
  }
  ~Bridge() {
    // The sim was made with the loop and port, so it goes before Dismantle. Left to the member's
    // own destruction, it would go only after this body, with the bridge already taken down.
    sim.reset();
    Dismantle();
  }

  std::unique_ptr<testsupport::SimLink> sim;
};

racun Line(int tag) {
  racun r;
  r.tag = tag;
  return r;
}

class Receipt : public ::testing::TestWithParam<int> {};

// Header, one item, one card payment and the end: the opening goes out from
// here, every further frame from the bridge's handling of the device's
// previous answer, until the receipt file is archived.
TEST_P(Receipt, RunsFromTheOpeningToTheArchive) {
  const int model = GetParam();
  Bridge b(model);
  // Puts the article in memory at 12050 hundredths, the same price as the item's 120.5. Model 4
  // starts empty because it creates an article from the sale itself.
  if (model != 4) b.sim->articles().Set(7, {"SOK", "", 2, 12050});
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // run. Without it the later check that it has left the folder would prove nothing.
  std::ofstream(b.bon + "/00017.bon") << "receipt\r\n";

  racun header = Line(kTagHeader);
  header.headerNumber = 3;
  header.receiptDate = {2024, 3, 15};
  // Only the hour and minute count here; 1899-12-30 is day zero of the Delphi date type, the usual
  // date part of a bare time.
  header.receiptTime = {1899, 12, 30, 9, 41};
  racun item = Line(kTagItem);
  item.articleNumber = 7;
  item.quantity = 2.5;
  item.price = 120.5;
  item.name = "SOK";
  item.taxGroup = 2;
  item.code = "123";
  item.deviceCode = "123";
  racun payment = Line(kTagPayment);
  payment.paymentType = 2;
  // Covers the receipt exactly: 2.5 times 120.5 is 301.25, which the journal holds as 30125.
  payment.paymentAmount = 301.25;
  TForm1& f = b.f();
  f.receipt.receiptLines[0] = header;
  f.receipt.receiptLines[1] = item;
  f.receipt.receiptLines[2] = payment;
  f.receipt.receiptLines[3] = Line(kTagEnd);
  // Prijava is called directly below, so the state of a receipt under way is set by hand: the file
  // name, the step and check positions in receiptLines, and the article number of the item.
  f.receipt.bonFileName = "00017.bon";
  f.receipt.stepIndex = 0;
  f.receipt.checkIndex = 1;
  f.receipt.nextArticleNumber = 7;
  f.receipt.receiptContext = true;
  f.receipt.receiptInProgress = true;
  f.running = 1;
  // Off for the run, so that finding it enabled at the end shows that finishing the receipt turned
  // it on again.
  f.Timer.SetEnabled(false);
  f.Prijava(f.receipt.receiptLines[0]);
  b.loop.Advance(3000);

  const auto receipts = b.sim->journal().Receipts();
  // Must come before the checks on the receipt: a model whose handling reports itself as not built
  // is skipped here instead of failing on an empty journal.
  if (!b.errors.empty() && b.errors.front().find("is not built yet") != std::string::npos)
    GTEST_SKIP() << b.errors.front();
  // Stops the test on a wrong count, since receipts[0] is read next. The journal can be short
  // without any error reported, hence the test for empty before front() in the message.
  ASSERT_EQ(receipts.size(), 1u) << b.sim->journal().Text() << (b.errors.empty() ? "" : b.errors.front());
  const devsim::JournalReceipt& r = receipts[0];
  EXPECT_EQ(r.end, devsim::JournalReceipt::End::Closed);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].article, 7);
  // Quantities are journalled in thousandths and money in hundredths: 2.5 becomes 2500 and 120.5
  // becomes 12050.
  EXPECT_EQ(r.items[0].quantity, 2500u);
  EXPECT_EQ(r.items[0].price, 12050);
  ASSERT_EQ(r.payments.size(), 1u);
  EXPECT_EQ(r.payments[0].type, 2);
  EXPECT_EQ(r.payments[0].amount, 30125);
  if (model != 4) {  // the fiscal printer dates its receipts itself
    EXPECT_EQ(r.header, 3);
    EXPECT_EQ(r.year * 10000 + r.month * 100 + r.day, 20240315);
    EXPECT_EQ(r.hour * 100 + r.minute, 941);
  }
  EXPECT_FALSE(f.receipt.receiptInProgress);
  EXPECT_FALSE(stdfs::exists(b.bon + "/00017.bon"));
  EXPECT_TRUE(f.Timer.Enabled()) << "polling again";
  EXPECT_TRUE(b.host.shown.empty());
  EXPECT_TRUE(b.errors.empty()) << b.errors.front();
}

// 1.5 of a milk the printer sells as article 12, 134.85 in all.
racun MilkItem() {
  racun item = Line(kTagItem);
  item.articleNumber = 12;
  item.quantity = 1.5;
  item.price = 89.9;
  item.name = "MLEKO";
  item.taxGroup = 2;
  item.code = "3860001234567";
  item.deviceCode = item.code;
  return item;
}

// The test names end in an index from 0, so the run for model 4 is the one ending in /3.
INSTANTIATE_TEST_SUITE_P(Models, Receipt, ::testing::Values(1, 2, 3, 4, 5));

// The fiscal printer's own answer handling comes later; here the test takes
// its place and sends the next frame with the bridge's builders on each
// positive answer: log-in, sale, payment, end of receipt.
TEST(Builders, PrinterReceiptThroughTheBuildersAlone) {
  Bridge b(4);
  TForm1& f = b.f();
  const racun item = MilkItem();
  racun payment = Line(kTagPayment);
  payment.paymentAmount = 134.85;
  std::string rx;
  std::vector<int> answered;
  f.ComPort.OnRxChar = [&](int count) {
    rx += f.ComPort.ReadStr(count);
    // Waits for the whole answer, which may arrive in pieces. Byte 8 is the payload length; 9
    // bytes precede the payload and two check bytes and CR follow it, so a length of 16 makes 28
    // bytes. The first condition keeps rx[8] within the string.
    if (rx.size() < 9 || rx.size() < static_cast<size_t>(static_cast<uint8_t>(rx[8])) + 12u) return;
    const std::string answer = rx;
    rx.clear();
    // A failure leaves only this callback. No further frame is sent then, so the list of answered
    // codes below comes out short as well.
    ASSERT_EQ(static_cast<uint8_t>(answer[9]), 0xFF) << "refused";
    const int code = static_cast<uint8_t>(answer[15]);
    answered.push_back(code);
    f.TimerKasa.SetEnabled(false);
    f.link.frameSequence += 2;
    // Each answer triggers the next frame: 1 brings the sale, 3 the payment, 9 the end. Codes 11
    // and 13 have no branch, so the chain stops there.
    if (code == 1) f.ProdajaArt(item);
    if (code == 3) f.Placanje(payment);
    if (code == 9) f.KrajRacuna();
  };
  f.receipt.receiptInProgress = true;
  f.Prijava(Line(kTagHeader));
  b.loop.Advance(3000);

  // The end of the receipt is followed by the printer's own ready notice, a
  // status answer (command code 13).
  EXPECT_EQ(answered, (std::vector<int>{1, 3, 9, 11, 13}));
  const auto receipts = b.sim->journal().Receipts();
  ASSERT_EQ(receipts.size(), 1u) << b.sim->journal().Text();
  const devsim::JournalReceipt& r = receipts[0];
  EXPECT_EQ(r.end, devsim::JournalReceipt::End::Closed);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].article, 12);
  EXPECT_EQ(r.items[0].quantity, 1500u);
  EXPECT_EQ(r.items[0].price, 8990);
  ASSERT_EQ(r.payments.size(), 1u);
  EXPECT_EQ(r.payments[0].amount, 13485);
  // The printer stored the article from the sale itself.
  ASSERT_TRUE(b.sim->articles().Get(12).has_value());
  EXPECT_EQ(b.sim->articles().Get(12)->name, "MLEKO");
  EXPECT_TRUE(b.errors.empty()) << b.errors.front();
}

// Every frame the bridge builds for the fiscal printer, in the order an
// operator's day could bring them, gets the printer's answer: the command's
// code carried out, the record, the clock, and the ready report after each
// document.
TEST(Builders, ThePrinterAnswersEveryFrameTheBridgeBuilds) {
  Bridge b(4);
  TForm1& f = b.f();
  std::string rx;
  std::vector<std::string> frames;
  f.ComPort.OnRxChar = [&](int count) {
    rx += f.ComPort.ReadStr(count);
    // One delivery may hold several answers, or part of one, so complete frames are taken off the
    // front until the rest is too short. A need of 0 means the length byte has not come yet.
    for (;;) {
      const bool isLong = !rx.empty() && static_cast<uint8_t>(rx[0]) == 0xAA;
      size_t need = 0;
      if (isLong && rx.size() >= 9) need = static_cast<uint8_t>(rx[8]) + 12u;
      // A short frame is start byte, command, length, payload and CR, so a length of 49 makes 53
      // bytes.
      if (!isLong && rx.size() >= 3) need = static_cast<uint8_t>(rx[2]) + 4u;
      if (need == 0 || rx.size() < need) return;
      const std::string a = rx.substr(0, need);
      rx.erase(0, need);
      // Answers are noted as short labels: L and the command code, with ! when refused, or S and
      // the command byte. An article record adds its number, so S84:7 is article 7 and S84:0 means
      // none left.
      char text[16];
      if (isLong)
        std::snprintf(text, sizeof text, "L%d%s", static_cast<uint8_t>(a[15]),
                      static_cast<uint8_t>(a[9]) == 0xFF ? "" : "!");
      else if (static_cast<uint8_t>(a[1]) == 0x84)
        std::snprintf(text, sizeof text, "S84:%d", static_cast<uint8_t>(a[3]) | static_cast<uint8_t>(a[4]) << 8);
      else
        std::snprintf(text, sizeof text, "S%02X", static_cast<uint8_t>(a[1]));
      frames.push_back(text);
      f.TimerKasa.SetEnabled(false);
      f.link.frameSequence += 2;
    }
  };
  racun header = Line(kTagHeader);
  header.headerNumber = 3;
  const racun item = MilkItem();
  racun payment = Line(kTagPayment);
  payment.paymentAmount = 134.85;
  const std::string march1 = platform::FormatShortDate({2024, 3, 1});
  const std::string march15 = platform::FormatShortDate({2024, 3, 15});

  // The order matters, as each step works on what the earlier ones left: the read finds the
  // article just written, and the void needs the sale before it. The reports wait 2000 ms so that
  // the printer is no longer busy when the next frame comes.
  const struct {
    const char* what;
    std::function<void()> send;
    std::vector<std::string> answers;
    int waitMs = 500;
  } steps[] = {
      {"status", [&] { f.GetStatus(); }, {"L13"}},
      {"operator log-in", [&] { f.PrijavaOperatera(); }, {"L1"}},
      {"article write", [&] { f.UpisArtikla(7, "SOK", "0000000000000", 2, 120.5); }, {"L19"}},
      {"article read", [&] { f.CitanjeArtikla(1); }, {"S84:7"}},
      {"next article", [&] { f.CitajSledeci(); }, {"S84:0"}},
      {"clock", [&] { f.DatumVreme(); }, {"S60"}},
      {"display", [&] { f.LcdShow("DOBRO DOSLI", 0); }, {"L29"}},
      {"display off", [&] { f.LcdShow("", 2); }, {"L29"}},
      {"drawer", [&] { f.OtvoriFioku(); }, {"L21"}},
      {"free text", [&] { f.FreeTextBegin(); }, {"L7"}},
      {"free text line", [&] { f.FreeTextPrint("PRVI RED"); }, {"L5"}},
      {"free text end", [&] { f.FreeTextEnd(); }, {"L6", "L13"}},
      {"report by article", [&] { f.Izvestaj(3, "1", "60000"); }, {"L8"}, 2000},
      {"periodic report", [&] { f.Izvestaj(2, march1, march15); }, {"L8"}, 2000},
      {"status after the reports", [&] { f.GetStatus(); }, {"L13"}},
      {"totals", [&] { f.IsprazniTotal(); }, {"L18"}},
      {"receipt opening", [&] { f.Prijava(header); }, {"L1"}},
      {"sale", [&] { f.ProdajaArt(item); }, {"L3"}},
      {"void", [&] { f.PonistiArt(item); }, {"L4"}},
      {"cancel", [&] { f.StornirajRacun(); }, {"L12", "L13"}},
      {"receipt opening", [&] { f.Prijava(header); }, {"L1"}},
      {"sale", [&] { f.ProdajaArt(item); }, {"L3"}},
      {"payment", [&] { f.Placanje(payment); }, {"L9"}},
      {"end of receipt", [&] { f.KrajRacuna(); }, {"L11", "L13"}},
      {"emptying", [&] { f.IsprazniStampac(1, 60000); }, {"L15"}},
  };
  for (const auto& step : steps) {
    // Cleared before sending, so an answer that comes after its own step's wait is counted against
    // the next step and fails it.
    frames.clear();
    step.send();
    b.loop.Advance(step.waitMs);
    EXPECT_EQ(frames, step.answers) << step.what;
  }
  const std::vector<std::string> lines = b.sim->journal().Lines();
  // Status, clock, article and totals commands leave no line here. The closed receipt has number 1
  // although it is the second one opened, because a cancelled receipt uses up no number.
  const std::vector<std::string> expected = {
      "DISPLAY mode=0 text=\"DOBRO DOSLI\"",
      "DISPLAY mode=2 text=\"\"",
      "DRAWER OPEN",
      "FREETEXT BEGIN",
      "FREETEXT LINE \"PRVI RED\"",
      "FREETEXT END",
      "REPORT kind=3 first=1 last=60000",
      "REPORT kind=2 first=240301 last=240315",
      "RECEIPT OPEN header=3 date=2025-01-01 time=08:00",
      "SALE article=12 qty=1.500 price=89.90 tax=2 code=3860001234567 name=\"MLEKO\"",
      "VOID article=12 qty=1.500 price=89.90 tax=2 code=3860001234567 name=\"MLEKO\"",
      "RECEIPT CANCELLED",
      "RECEIPT OPEN header=3 date=2025-01-01 time=08:00",
      "SALE article=12 qty=1.500 price=89.90 tax=2 code=3860001234567 name=\"MLEKO\"",
      "PAYMENT type=0 amount=134.85",
      "RECEIPT CLOSED number=1",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(b.sim->articles().Count(), 0u) << "emptied at the end";
  EXPECT_TRUE(b.errors.empty()) << b.errors.front();
}

TEST(Builders, ArticleWriteOfEveryModelIsStored) {
  for (int model : {1, 2, 3, 4, 5}) {
    Bridge b(model);
    b.sim->muted = true;  // the write alone, without the answer handling
    // Thirteen zeros mean no code and must be stored as an empty one; 120.50 must arrive as 12050.
    b.f().UpisArtikla(7, "SOK", "0000000000000", 2, 120.50);
    b.f().UpisArtikla(8, "MLEKO", "3860001234567", 1, 99.99);
    // The loop is not advanced first, so the simulator has to carry out the write as soon as the
    // bridge sends it.
    EXPECT_EQ(b.sim->articles().Get(7), (devsim::Article{"SOK", "", 2, 12050})) << "model " << model;
    EXPECT_EQ(b.sim->articles().Get(8), (devsim::Article{"MLEKO", "3860001234567", 1, 9999})) << "model " << model;
    EXPECT_TRUE(b.errors.empty()) << b.errors.front();
  }
}

}  // namespace
