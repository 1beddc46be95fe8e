// The article check's refusals, its numbering, and the fiscal printer's
// check, which decides per line as the printer's answers come in.
#include "ReceiptFixture.h"

namespace cashregister_test {
namespace {

// A local table of n rows numbered from the first position on (numbers
// repeat past what the table's 16-bit SIFRA holds; only the count matters
// there).
void Fill(platform::DataSet& t, int n, int first = 1) {
  t.EmptyDataSet();
  for (int i = 0; i < n; ++i) {
    t.Append();
    t.FieldByName("SIFRA").SetAsInteger((first + i) % 32000);
    t.FieldByName("KSIFRA").SetAsString(std::to_string(1000000 + i));
    t.FieldByName("NAZIV").SetAsString("A" + std::to_string(i));
    t.FieldByName("CENA").SetAsFloat(1);
    t.FieldByName("PORESKA_GRUPA").SetAsInteger(1);
    t.Post();
  }
}

struct CapacityCase {
  int model;
  int rows;
  std::string refusal;  // empty: the new article is written
};

class Capacity : public ReceiptFixture, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(Capacity, TableSizeDecides) {
  const CapacityCase c = GetParam();
  Start(c.model, {});
  Fill(table(), c.rows, c.model == 1 || c.model == 5 ? 0 : 1);
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(1000);
  // The parser's warning about a nearly full table comes first; it is not
  // this check's.
  std::vector<std::string> shown;
  for (const std::string& s : Shown())
    if (s.rfind("UPOZORENJE|", 0) != 0) shown.push_back(s);
  if (c.refusal.empty()) {
    // The article that fills the table is written and sold.
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(Sent(c.model == 3 ? 0x15 : 0x74), 1);
    EXPECT_EQ(sim->journal().Receipts().size(), 1u);
    return;
  }
  EXPECT_EQ(shown, std::vector<std::string>{"GRESKA|" + c.refusal});
  EXPECT_EQ(host.shown.back().answer, "OK");
  // Stopped, with the receipt left for the next Start.
  EXPECT_EQ(f().running, 0);
  EXPECT_TRUE(f().receipt.bonFileName.empty());
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
  EXPECT_EQ(Sent(0x74) + Sent(0x15), 0);
}

const char* kFull = "Napunili ste bazu artikala. Uraditi praznjenje kase!";
INSTANTIATE_TEST_SUITE_P(
    Models, Capacity,
    ::testing::Values(CapacityCase{1, 0, "Lokalna baza nije sinhronizovana sa bazom u kasi.Uradite citanje iz kase."},
                      CapacityCase{1, 3999, ""}, CapacityCase{1, 4000, kFull}, CapacityCase{2, 3000, kFull},
                      CapacityCase{3, 2999, ""}, CapacityCase{3, 3000, kFull},
                      // More rows than the device holds is full as well.
                      CapacityCase{3, 3001, kFull}, CapacityCase{5, 11999, ""}, CapacityCase{5, 12000, kFull}),
    [](const auto& info) {
      return "Model" + std::to_string(info.param.model) + "_Rows" + std::to_string(info.param.rows);
    });

// Position 704 of the Tessaro is passed over.
TEST_F(ReceiptFixture, TessaroNeverGivesOut704) {
  Start(1, {{703, "8600000000017", "8600000000017", "HLEB", 50.00, 2}});
  Drop("00017.bon", ReceiptFile({{6000, 1000, "JOGURT", "8600000000048"}}));
  Run(3000);
  EXPECT_EQ(SavedRows().back().sifra, 705);
  EXPECT_EQ(Sold(sim->journal().Receipts().at(0)), (std::vector<int>{705}));
  EXPECT_EQ(LocalArticles(), sim->articles().all());
}

// The first write of a replaced article has cost the old row its codes; the
// second puts them on the new one.
TEST_F(ReceiptFixture, ReplacedArticleCostsTwoWrites) {
  Start(1, {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}});
  sim->faults().NoAnswer(0x74, devsim::kAlways).After(1);
  Drop("00017.bon", ReceiptFile({{5000, 1000, "HLEB BELI", "8600000000017"}}));
  Run(1000);
  ASSERT_EQ(Sent(0x74), 2);
  EXPECT_EQ(SavedRows(), (std::vector<Row>{{1, "", "", "HLEB", 50.00, 2}}));
  sim->faults().Clear();
  Run(5000);  // the second write is sent again and now answered
  EXPECT_EQ(SavedRows(), (std::vector<Row>{{1, "", "", "HLEB", 50.00, 2},
                                           {2, "8600000000017", "8600000000017", "HLEB BELI", 50.00, 2}}));
  EXPECT_TRUE(Exists(Archived("00017.1.bon")));
}

// Model 4: the receipt is opened first; each line is checked when the
// printer has answered the one before (the printer's answers call Provera).
class PrinterCheck : public ReceiptFixture {
 protected:
  void SetUp() override {
    ReceiptFixture::SetUp();
    Start(4, {{5, "8600000000017", "8600000000017", "HLEB", 50.00, 2}}, {}, false);
    sim->muted = true;
    port.Open();
  }

  // The article number and the bar code of the last sale frame.
  std::pair<int, std::string> LastSale() {
    for (auto it = port.writes.rbegin(); it != port.writes.rend(); ++it) {
      if (it->size() != 64 || static_cast<uint8_t>((*it)[7]) != 0x03) continue;
      const auto& w = *it;
      return {static_cast<uint8_t>(w[9]) | static_cast<uint8_t>(w[10]) << 8, w.substr(11, 7)};
    }
    return {-1, ""};
  }
};

TEST_F(PrinterCheck, ReceiptStartOpensAndNumbersFromTheLastRow) {
  Write(bon + "/00017.bon", "");
  f().receipt.receiptLines[0].tag = kTagHeader;
  f().receipt.receiptLines[0].headerNumber = 7;
  f().PocetakRacuna();
  EXPECT_EQ(f().receipt.nextArticleNumber, 6);
  EXPECT_TRUE(f().receipt.receiptInProgress);
  EXPECT_TRUE(f().receipt.receiptContext);
  EXPECT_FALSE(f().BitBtn1.Enabled());
  EXPECT_FALSE(f().BtnIzvestaji.Enabled());
  ASSERT_EQ(port.writes.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(port.writes[0][7]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(port.writes[0][9]), 7);
}

TEST_F(PrinterCheck, ReceiptStartRefusesEmptyAndFullTables) {
  const struct {
    int rows;
    std::string text;
  } cases[] = {
      {0,
       "Lokalna baza nije sinhronizovana sa bazom u fiskalnom stampacu.Uradite citanje artikala iz fiskalnog "
       "stampaca."},
      {60000, "Napunili ste bazu artikala. Uradite praznjenje fiskalnog stampaca!"},
  };
  for (const auto& c : cases) {
    f().running = 1;
    host.shown.clear();
    Fill(table(), c.rows);
    f().PocetakRacuna();
    EXPECT_EQ(Shown(), std::vector<std::string>{"GRESKA|" + c.text});
    EXPECT_EQ(f().running, 0);
    EXPECT_FALSE(f().receipt.receiptInProgress);
    EXPECT_TRUE(port.writes.empty());
  }
}

TEST_F(PrinterCheck, EachLineDecidedAgainstTheTable) {
  const std::string padded42 = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x42});
  f().receipt.nextArticleNumber = 42;
  racun* lines = f().receipt.receiptLines;
  lines[1] = racun{};
  lines[1].tag = kTagItem;
  lines[1].quantity = 1;

  // Known with another price: sold at once under its number.
  lines[1].code = lines[1].deviceCode = "8600000000017";
  lines[1].name = "HLEB";
  lines[1].taxGroup = 2;
  lines[1].price = 55;
  f().Provera(1);
  EXPECT_EQ(LastSale().first, 5);
  EXPECT_EQ(f().receipt.nextArticleNumber, 42);

  // Unknown with a code of its own: a new number, sent as its bar code.
  lines[1].code = lines[1].deviceCode = "ABC-1";
  lines[1].name = "KAFA";
  f().Provera(1);
  EXPECT_EQ(LastSale(), std::make_pair(42, padded42));
  EXPECT_EQ(lines[1].deviceCode, "           42");
  EXPECT_EQ(f().receipt.nextArticleNumber, 43);

  // Known code, another name: the old article is rewritten without it first.
  port.writes.clear();
  lines[1].code = lines[1].deviceCode = "8600000000017";
  lines[1].name = "HLEB BELI";
  f().Provera(1);
  EXPECT_EQ(lines[1].articleNumber, 43);
  EXPECT_EQ(f().receipt.nextArticleNumber, 44);
  EXPECT_TRUE(f().receipt.rewritingOldArticle);
  ASSERT_EQ(port.writes.size(), 1u);
  EXPECT_NE(static_cast<uint8_t>(port.writes[0][7]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(port.writes[0][9]), 5);

  // The first line that is not an item is a payment.
  port.writes.clear();
  lines[1].tag = kTagPayment;
  lines[1].paymentAmount = 55;
  f().Provera(1);
  ASSERT_EQ(port.writes.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(port.writes[0][7]), 0x09);
}

// An unanswered article write in the middle of a printer receipt is sent
// again as itself, never as the receipt frame before it.
TEST_F(PrinterCheck, SilentArticleWriteIsResentAsItself) {
  Write(bon + "/00017.bon", "");
  f().receipt.bonFileName = "00017.bon";
  f().running = 1;
  f().receipt.receiptInProgress = true;
  f().receipt.nextArticleNumber = 42;
  racun& line = f().receipt.receiptLines[1];
  line.tag = kTagItem;
  line.quantity = 1;
  line.code = line.deviceCode = "8600000000017";
  line.name = "HLEB BELI";
  line.taxGroup = 2;
  line.price = 50;
  f().Provera(1);
  ASSERT_EQ(port.writes.size(), 1u);
  const std::string write = port.writes[0];
  Run(20000);
  EXPECT_EQ(std::count(port.writes.begin(), port.writes.end(), write), 4);
  EXPECT_EQ(port.writes.size(), 4u);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
  // Stopped, with the receipt file left for the next Start.
  EXPECT_EQ(f().running, 0);
  EXPECT_TRUE(Exists(bon + "/00017.bon"));
}

}  // namespace
}  // namespace cashregister_test
