// Receipts from file to archive on each cash register: the article check
// brings the device's memory and the local table in step, the lines go out
// one answer at a time, and the file lands in the archive.
#include "ReceiptFixture.h"

namespace cashregister_test {
namespace {

// Known, price-changed and soon-replaced articles.
const std::vector<Row> kTable = {
    {1, "8600000000017", "8600000000017", "HLEB", 50.00, 2},
    {2, "8600000000024", "8600000000024", "MLEKO", 100.00, 2},
    {3, "8600000000031", "8600000000031", "SOK", 80.00, 2},
};

struct ModelCase {
  int model;
  std::string archivedAs;
};

class ReceiptEveryKind : public ReceiptFixture, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ReceiptEveryKind, DeviceAndTableEndInStepAndFileIsArchived) {
  const ModelCase c = GetParam();
  devsim::Options o;
  o.firstReceiptNumber = 300;
  Start(c.model, kTable, o);
  Drop("00017.bon", ReceiptFile({
                        {5000, 2000, "HLEB", "8600000000017"},           // known
                        {5000, 1000, "HLEB", "8600000000017", 2, true},  // voided
                        {12000, 1000, "MLEKO", "8600000000024"},         // new price
                        {8500, 1000, "SOK JABUKA", "8600000000031"},     // another article under the code
                        {6000, 1500, "JOGURT", "8600000000048"},         // new, bar code
                        {30000, 1000, "KAFA", "XY-7"},                   // new, own code
                    }));
  Run(5000);

  EXPECT_TRUE(Exists(Archived(c.archivedAs))) << c.archivedAs;
  EXPECT_FALSE(Exists(bon + "/00017.bon"));
  EXPECT_TRUE(Shown().empty()) << Shown().front();

  const std::vector<Row> expected = {
      {1, "8600000000017", "8600000000017", "HLEB", 50.00, 2},
      {2, "8600000000024", "8600000000024", "MLEKO", 120.00, 2},
      {3, "", "", "SOK", 80.00, 2},  // has handed its code on
      {4, "8600000000031", "8600000000031", "SOK JABUKA", 85.00, 2},
      {5, "8600000000048", "8600000000048", "JOGURT", 60.00, 2},
      {6, "XY-7", "            6", "KAFA", 300.00, 2},
  };
  EXPECT_EQ(SavedRows(), expected);
  EXPECT_EQ(LocalArticles(), sim->articles().all());

  const auto receipts = sim->journal().Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].end, devsim::JournalReceipt::End::Closed);
  EXPECT_EQ(Sold(receipts[0]), (std::vector<int>{1, -1, 2, 4, 5, 6}));
  EXPECT_EQ(receipts[0].items[0].quantity, 2000u);
  ASSERT_EQ(receipts[0].payments.size(), 1u);
  EXPECT_EQ(receipts[0].payments[0].amount, 5000 + 12000 + 8500 + 9000 + 30000);

  // Idle again: the next receipt is taken.
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_FALSE(f().receipt.receiptInProgress);
}

INSTANTIATE_TEST_SUITE_P(Models, ReceiptEveryKind,
                         ::testing::Values(ModelCase{1, "00017.300.bon"}, ModelCase{3, "00017.bon"},
                                           ModelCase{5, "00017.300.bon"}),
                         [](const auto& info) { return "Model" + std::to_string(info.param.model); });

TEST_F(ReceiptFixture, QuadrelSellsKnownArticlesOnly) {
  Start(2, kTable);
  Drop("00017.bon", ReceiptFile({
                        {5000, 1000, "HLEB", "8600000000017"},
                        {5000, 1000, "HLEB", "8600000000017", 2, true},
                        {10000, 3000, "MLEKO", "8600000000024"},
                    }));
  Run(5000);
  EXPECT_TRUE(Exists(Archived("00017.bon")));
  const auto receipts = sim->journal().Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(Sold(receipts[0]), (std::vector<int>{1, -1, 2}));
  EXPECT_EQ(SavedRows(), kTable);
}

// Model 2 never writes articles during a receipt: anything not in its table
// exactly as it is rejects the receipt before a frame is sent.
TEST_F(ReceiptFixture, QuadrelRejectsWhatItsTableDoesNotHoldAsItIs) {
  Start(2, kTable);
  const std::vector<Item> cases[] = {
      {{5000, 1000, "CIPS", "8600000000055"}},     // unknown
      {{5500, 1000, "HLEB", "8600000000017"}},     // another price
      {{5000, 1000, "HLEB", "8600000000017", 3}},  // another tax group
  };
  for (const auto& items : cases) {
    port.writes.clear();
    Drop("00018.bon", ReceiptFile(items));
    Run(500);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(Read(greska + "/00018.opis"), "\r\nPokusana prodaja artikla koji se ne nalazi u bazi kase!\r\n");
    EXPECT_TRUE(Exists(greska + "/00018.err"));
    EXPECT_TRUE(f().Timer.Enabled());
    stdfs::remove(greska + "/00018.opis");
    stdfs::remove(greska + "/00018.err");
    f().receipt.bonFileName.clear();  // the next case comes under the same name
  }
  EXPECT_TRUE(sim->journal().Receipts().empty());
}

// Every item known as it is: the receipt is opened at once.
TEST_F(ReceiptFixture, KnownArticlesCostNoWrite) {
  Start(1, kTable);
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB", "8600000000017"}, {8000, 1000, "SOK", "8600000000031"}}));
  Run(3000);
  EXPECT_EQ(Sent(0x74), 0);
  ASSERT_FALSE(port.writes.empty());
  EXPECT_EQ(static_cast<uint8_t>(port.writes.front()[7]), 0x01);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
}

// The article check starts at the first item line, also after a second
// header line.
TEST_F(ReceiptFixture, CheckCoversItemsAfterSeveralHeaderLines) {
  Start(1, kTable);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}, 2));
  Run(3000);
  EXPECT_EQ(sim->articles().Get(4).value_or(devsim::Article{}).name, "JOGURT");
  const auto receipts = sim->journal().Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(Sold(receipts[0]), (std::vector<int>{4}));
}

// Two receipts one after the other: the second sees the articles the first
// has stored.
TEST_F(ReceiptFixture, NextReceiptFindsArticlesTheLastOneStored) {
  Start(5, kTable);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(3000);
  Drop("00018.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  const int writes = Sent(0x74);
  Run(3000);
  EXPECT_EQ(Sent(0x74), writes);
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
  EXPECT_TRUE(Exists(Archived("00018.2.bon")));
  const auto receipts = sim->journal().Receipts();
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(Sold(receipts[1]), (std::vector<int>{4}));
}

}  // namespace
}  // namespace cashregister_test
