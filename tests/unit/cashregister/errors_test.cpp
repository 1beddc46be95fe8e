// Refusals of the cash registers put to the operator, and what each choice
// leaves behind.
#include "ReceiptFixture.h"

namespace cashregister_test {
namespace {

const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};
const std::string kOneItem = ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}});

const char* kGeneral = "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.";
const char* kButtons[] = {"", "BtnErrOk", "BtnErrStop", "BtnRepeat"};
const std::string kSaleOpis = "\r\nGreska prilikom prodaje artikla!\r\n";

struct RefusalCase {
  int model;
  uint8_t command;  // the request the device refuses, once
  uint32_t code;    // models 1 and 5: byte 10; models 2 and 3: the status byte
  std::string text;
  int choice;
};

class LineRefused : public ReceiptFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LineRefused, OperatorDecides) {
  const RefusalCase c = GetParam();
  Start(c.model, kTable);
  sim->faults().Negative(c.command, c.code);
  host.On("Greska!", "", kButtons[c.choice]);
  Drop("00017.bon", kOneItem);
  Run(5000);

  ASSERT_EQ(Shown(), std::vector<std::string>{"Greska!|" + c.text});
  if (c.choice == 3) {
    // The refused line went again and the receipt went on to its end
    // (models 1 and 5 close it with one more payment).
    const bool closingPayment = (c.model == 1 && c.command == 0x15) || (c.model == 5 && c.command == 0x13);
    EXPECT_EQ(Sent(c.command), closingPayment ? 3 : 2);
    EXPECT_EQ(sim->journal().Receipts().at(0).end, devsim::JournalReceipt::End::Closed);
    EXPECT_TRUE(Exists(Archived(c.model == 1 || c.model == 5 ? "00017.1.bon" : "00017.bon")));
    EXPECT_FALSE(Exists(greska + "/00017.opis"));
    EXPECT_TRUE(f().Timer.Enabled());
    return;
  }
  EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
  EXPECT_TRUE(Exists(greska + "/00017.err"));
  EXPECT_FALSE(Exists(bon + "/00017.bon"));
  EXPECT_FALSE(f().receipt.receiptInProgress);
  if (c.choice == 1) {
    EXPECT_EQ(f().running, 1);
    EXPECT_TRUE(f().Timer.Enabled());
    return;
  }
  EXPECT_EQ(f().running, 0);
  EXPECT_FALSE(f().Timer.Enabled());
  EXPECT_TRUE(f().BtnStart.Visible());
  EXPECT_FALSE(f().BtnStart1.Visible());
  EXPECT_TRUE(f().BtnKonfig.Enabled());
  // One press of Start starts the bridge again.
  f().BtnStartClick();
  EXPECT_EQ(f().running, 1);
  EXPECT_TRUE(f().Timer.Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineRefused,
    ::testing::Values(
        RefusalCase{1, 0x0B, 0x01, kGeneral, 1}, RefusalCase{1, 0x0B, 0x08, kGeneral, 2},
        RefusalCase{1, 0x15, 0x02, kGeneral, 3},
        RefusalCase{5, 0x05, 0x08, "Doslo je do prepunjenja po racunima.Izaberite neku opciju za nastavak rada.", 1},
        RefusalCase{5, 0x05, 0x02,
                    "Kolicina ili iznos je izvan dozvoljenog opsega.Izaberite neku opciju za nastavak rada.", 2},
        RefusalCase{5, 0x13, 0x10, "Morate prvo odstampati dnevni izvestaj.Izaberite neku opciju za nastavak rada.", 3},
        RefusalCase{5, 0x01, 0x01, "Doslo je do greske prilikom prodaje. Izaberite neku opciju za nastavak rada.", 1},
        RefusalCase{2, 0x03, 0x00, kGeneral, 1}, RefusalCase{2, 0x09, 0x01, kGeneral, 2},
        RefusalCase{2, 0x03, 0x00, kGeneral, 3}, RefusalCase{3, 0x03, 0x00, kGeneral, 1},
        RefusalCase{3, 0x09, 0x00, kGeneral, 2}, RefusalCase{3, 0x03, 0x00, kGeneral, 3},
        RefusalCase{3, 0x0B, 0x00, kGeneral, 3}),
    [](const auto& info) {
      const RefusalCase& c = info.param;
      char name[64];
      std::snprintf(name, sizeof name, "Model%d_Cmd%02X_Code%02X_Choice%d", c.model, c.command,
                    static_cast<unsigned>(c.code), c.choice);
      return std::string(name);
    });

// Model 3's opening ahead of the article check starts the check whatever
// its status.
TEST_F(ReceiptFixture, NoviCheckStartsAfterRefusedFirstOpening) {
  Start(3, kTable);
  sim->faults().Negative(0x01, 0x00);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(5000);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Sent(0x01), 2);
  EXPECT_TRUE(Exists(Archived("00017.bon")));
}

// Model 2 refuses the end of a receipt it has already closed: "Ponovi"
// takes the receipt as done without sending anything more.
TEST_F(ReceiptFixture, QuadrelRepeatAfterRefusedEndArchives) {
  Start(2, kTable);
  sim->faults().Negative(0x0B, 0x00);
  host.On("Greska!", "", "BtnRepeat");
  Drop("00017.bon", kOneItem);
  Run(5000);
  EXPECT_EQ(Sent(0x0B), 1);
  EXPECT_TRUE(Exists(Archived("00017.bon")));
  EXPECT_FALSE(Exists(greska + "/00017.opis"));
  EXPECT_TRUE(f().Timer.Enabled());
}

TEST_F(ReceiptFixture, PaperOutRepeatsTheLineAfterOk) {
  for (int model : {1, 5}) {
    SCOPED_TRACE(model);
    Start(model, kTable);
    const uint8_t sale = model == 1 ? 0x0B : 0x05;
    sim->faults().Negative(sale, 0x40);
    Drop("00017.bon", kOneItem);
    Run(5000);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title + "|" + host.shown[0].text, "Greska!|Namestite papir i pritisnite OK.");
    EXPECT_EQ(host.shown[0].answer, "OK");
    EXPECT_EQ(Sent(sale), 2);
    EXPECT_TRUE(Exists(Archived("00017.1.bon")));
    EXPECT_TRUE(f().errorText.empty());
    host.shown.clear();
    stdfs::remove_all(arhiva + "/1-1-2025");
  }
}

// Model 3 takes a repeated article write only under a new sequence byte,
// and only with check bytes computed over it.
TEST_F(ReceiptFixture, NoviRepeatedArticleWriteCarriesNewSequenceAndCheckBytes) {
  Start(3, kTable);
  sim->faults().Negative(0x15, 0x00);
  host.On("Greska!", "", "BtnRepeat");
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(5000);

  std::vector<std::string> writes;
  for (const std::string& w : port.writes)
    if (w.size() > 12 && static_cast<uint8_t>(w[7]) == 0x15) writes.push_back(w);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(writes[1][6]), static_cast<uint8_t>(writes[0][6] + 2));
  const std::string& again = writes[1];
  const size_t n = static_cast<uint8_t>(again[8]);
  uint8_t sum = 0, x = 0;
  for (size_t i = 0; i <= 8 + n; ++i) {
    sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(again[i]));
    x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(again[i]));
  }
  EXPECT_EQ(static_cast<uint8_t>(again[9 + n]), sum);
  EXPECT_EQ(static_cast<uint8_t>(again[10 + n]), x);

  EXPECT_TRUE(Exists(Archived("00017.bon")));
  EXPECT_EQ(LocalArticles(), sim->articles().all());
}

TEST_F(ReceiptFixture, NoviRefusedArticleWriteGivenUpAddsNoRow) {
  Start(3, kTable);
  sim->faults().Negative(0x15, 0x00);
  host.On("Greska!", "", "BtnErrOk");
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(5000);
  EXPECT_EQ(Read(greska + "/00017.opis"), kSaleOpis);
  EXPECT_EQ(SavedRows(), kTable);
  EXPECT_TRUE(f().Timer.Enabled());
}

struct DrawerCase {
  int model;
  int choice;  // 0: the device opens the drawer at once
  std::string opis;
};

class Drawer : public ReceiptFixture, public ::testing::WithParamInterface<DrawerCase> {};

TEST_P(Drawer, CommandFileEndsInArchiveOrErrorFolder) {
  const DrawerCase c = GetParam();
  Start(c.model, kTable);
  if (c.choice) {
    sim->faults().Negative(0x29, 0x01);
    host.On("Greska!", "", kButtons[c.choice]);
  }
  Write(komanda + "/OF.sys", "");
  const int64_t paused = loop.PausedMs();
  Run(2000);

  const bool done = c.choice == 0 || c.choice == 3;
  EXPECT_EQ(Sent(0x29), c.choice == 3 ? 2 : 1);
  EXPECT_EQ(Exists(Archived("OF.sys")), done);
  EXPECT_FALSE(Exists(komanda + "/OF.sys"));
  EXPECT_FALSE(f().command.commandActive);
  if (done) {
    // The drawer is given time before the next command reaches the device.
    EXPECT_GE(loop.PausedMs() - paused, 300);
    EXPECT_EQ(sim->journal().documents().size(), 1u);
  } else {
    EXPECT_EQ(Shown(), std::vector<std::string>{std::string("Greska!|") + kGeneral});
    EXPECT_TRUE(Exists(greska + "/OF.err"));
    EXPECT_EQ(Read(greska + "/OF.sys.opis"), "\r\n" + c.opis + "\r\n");
  }
  EXPECT_EQ(f().Timer.Enabled(), c.choice != 2);
  EXPECT_EQ(f().running, c.choice == 2 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Models, Drawer,
                         ::testing::Values(DrawerCase{1, 0, ""}, DrawerCase{5, 0, ""},
                                           DrawerCase{5, 1, "Greska prilikom izvrsavanja komande!"},
                                           DrawerCase{1, 1, "Greska prilikom prodaje artikla!"},
                                           DrawerCase{1, 2, "Greska prilikom prodaje artikla!"}, DrawerCase{5, 3, ""}),
                         [](const auto& info) {
                           return "Model" + std::to_string(info.param.model) + "_Choice" +
                                  std::to_string(info.param.choice);
                         });

// Only the drawer command can be repeated; any other command refused with
// 0x1F is given up, so that the bridge does not wait for ever.
TEST_F(ReceiptFixture, RepeatOfAnotherRefusedCommandGivesItUp) {
  Start(1, kTable);
  f().Timer.SetEnabled(false);
  Write(komanda + "/IK.sys", "");
  f().command.commandActive = true;
  f().command.commandFileName = "IK.sys";
  host.On("Greska!", "", "BtnRepeat");
  port.Deliver(LongAnswer(0x1F, Bytes({0xFF, 0x01})));
  EXPECT_EQ(Shown(), std::vector<std::string>{std::string("Greska!|") + kGeneral});
  EXPECT_FALSE(f().command.commandActive);
  EXPECT_TRUE(Exists(greska + "/IK.err"));
  EXPECT_TRUE(f().Timer.Enabled());
}

}  // namespace
}  // namespace cashregister_test

namespace cashregister_test {
namespace {

// A cash register that never acknowledges the drawer command: the command
// is re-sent three times, then given up with the communication message, so
// that the bridge takes the next file instead of waiting for ever.
TEST_F(ReceiptFixture, SilentDrawerCommandIsResentThenGivenUp) {
  Start(1, kTable);
  sim->faults().NoAnswer(0x29, 4);
  Write(komanda + "/OF.sys", "");
  Run(20000);
  EXPECT_EQ(Sent(0x29), 4);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  EXPECT_FALSE(f().command.commandActive);
  EXPECT_TRUE(Exists(greska + "/OF.err"));
  EXPECT_EQ(Read(greska + "/OF.sys.opis"), "\r\nDoslo je do greske u komunikaciji!\r\n");
  EXPECT_TRUE(f().Timer.Enabled());
}

}  // namespace
}  // namespace cashregister_test
