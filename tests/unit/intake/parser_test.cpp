// The receipt parser: what it accepts into receiptLines, and every reason it
// gives the point-of-sale application when it rejects a receipt.
#include <string>
#include <vector>

#include "IntakeFixture.h"

namespace intake_test {
namespace {

using Msgs = std::vector<std::string>;

const std::string kShort = "Suma iznosa za placanje je manja od ukupnog iznosa na racunu!";
const std::string kZero = "Suma ukupne prodaje u racunu je 0!";
const std::string kSame = "U bonu postoje vise linija sa istom vrstom placanja!";
const std::string kCashLast = "Poslednja stavka za placanje mora biti gotovina!";
const std::string kNoLines = "U bonu ne postoji nijedan red.";

// One receipt and the full list of messages it must produce. model and round have defaults, so a
// case names them only when the rounding rules matter to it.
struct Rejected {
  const char* what;
  std::string content;
  Msgs messages;
  int model = 1;
  bool round = false;
};

// Each case goes through Parse, and the description file must then hold exactly the listed
// messages in this order. A missing, additional or reordered message fails the case, so a new
// check in the parser can change the expected list of several cases at once.
TEST_F(IntakeFixture, RejectedReceiptsListEveryReasonInOrder) {
  const std::string h = Header();
  const std::string sale = Item(10000, 1000);  // 100.00
  // Header, 300 items of 1.00 and a payment of 300.00 make 302 lines. The payment matches the sum
  // of all the items, so the receipt is wrong in its length alone.
  std::string longItems = h + "\r\n";
  for (int i = 0; i < 300; ++i) longItems += Item(100, 1000) + "\r\n";
  longItems += Pay(30000, 0) + "\r\n";

  // The widths follow from the helpers. A header is 3+8+4+7+2 = 24 columns. An item is
  // 3+33+8+8+2+13+2 = 69, or 70 with the wide price, so two more characters on a normal one give
  // 71, which fits neither. A payment is 13 or 16, so 14 fits neither. Where a bad line comes
  // after a good sale, as with the second item's price, that sale is already stored: the total is
  // 100.00, the payment covers it, and kZero is absent.
  const Rejected cases[] = {
      {"empty file", "", {"Bon je prazan", kNoLines}},
      {"one line only, even a valid header", h + "\r\n", {kNoLines}},
      {"lines without any tag",
       "abc\r\nxyz\r\n",
       {"U bonu nije nadjena linija sa oznakom 100!", "U bonu nije nadjena linija sa oznakom 200!",
        "U bonu nije nadjena linija sa oznakom 300!", kNoLines}},
      // After the first problem items are no longer stored, so the totals
      // see none of them.
      {"header one short",
       Crlf({h.substr(0, 23), sale, Pay(10000, 0)}),
       {"Losa struktura podatka u liniji sa oznakom 100!", kZero}},
      {"impossible date",
       Crlf({Header("29022025"), sale, Pay(10000, 0)}),
       {"Losa struktura podatka u liniji sa oznakom 100!", kZero}},
      {"hour 24",
       Crlf({Header("01012025", "2400"), sale, Pay(10000, 0)}),
       {"Losa struktura podatka u liniji sa oznakom 100!", kZero}},
      {"item of 71 columns",
       Crlf({h, sale + "55", Pay(10000, 0)}),
       {"Losa struktura podatka u 1. liniji sa oznakom 200!", kZero}},
      // k counts within the item group; the bad price still reads as 12.
      {"second item's price not a number",
       Crlf({h, sale, "200" + Left("Mleko", 33) + "     12a" + Right(1000, 8) + "00" + Left("1", 13) + " 2",
             Pay(10000, 0)}),
       {"Los iznos za cenu artikla u 2. liniji sa oznakom 200!"}},
      {"quantity not a number and tax group a letter",
       Crlf({h, "200" + Left("Mleko", 33) + Right(100, 8) + "   1 000" + "00" + Left("1", 13) + " x", Pay(10000, 0)}),
       {"Los iznos za kolicinu artikla u 1. liniji sa oznakom 200!",
        "Losa struktura podatka u 1. liniji sa oznakom 200!", kZero}},
      // The device would print "HL" while the table kept the whole name.
      {"NUL in the name",
       Crlf({h,
             "200" + Left(std::string("HL\0B", 4), 33) + Right(10000, 8) + Right(1000, 8) + "00" + Left("1", 13) + " 2",
             Pay(10000, 0)}),
       {"Los naziv artikla u 1. liniji sa oznakom 200!", kZero}},
      {"zero price and zero quantity",
       Crlf({h, Item(0, 0), Pay(10000, 0)}),
       {"Cena artikla ne sme da bude 0. Greska u 1. liniji sa oznakom 200!",
        "Kolicina artikla ne sme da bude 0. Greska u 1. liniji sa oznakom 200!", kZero}},
      {"payment of 14 columns",
       Crlf({h, sale, Pay(10000, 0) + "0"}),
       {"Losa struktura podatka u 1. liniji sa oznakom 300!", kShort}},
      {"payment type a letter",
       Crlf({h, sale, Pay(5000, 2), "30000005000 x"}),
       {"Losa struktura podatka u 2. liniji sa oznakom 300!", kShort}},
      {"no items", Crlf({h, Pay(10000, 0)}), {"U bonu nije nadjena linija sa oznakom 200!", kZero}},
      {"no payments", Crlf({h, sale}), {"U bonu nije nadjena linija sa oznakom 300!", kShort}},
      // The second receipt's header ends the payments and is passed over.
      {"second receipt appended",
       Crlf({h, sale, Pay(10000, 0), h, sale, Pay(10000, 0)}),
       {"U bonu nije nadjena linija sa oznakom 100!", kSame}},
      {"cash before card", Crlf({h, sale, Pay(5000, 0), Pay(5000, 2)}), {kCashLast}},
      {"card covers all, cash besides",
       Crlf({h, sale, Pay(10000, 2), Pay(50, 0)}),
       {"Iznos za placanje karticom odgovara ukupnom iznosu racuna.Obrisite ostala placanja u bonu!"}},
      {"cheque covers all, card besides",
       Crlf({h, sale, Pay(100, 2), Pay(10000, 1)}),
       {"Suma iznosa za placanje cekom i karticom je veca od ukupnog iznosa na racunu!",
        "Iznos za placanje cekom odgovara ukupnom iznosu racuna.Obrisite ostala placanja u bonu!"}},
      {"cash covers all, cheque besides",
       Crlf({h, sale, Pay(100, 1), Pay(10000, 0)}),
       {"Iznos za placanje gotovinom odgovara ukupnom iznosu racuna.Obrisite ostala placanja u bonu!"}},
      {"cheque and card above the total",
       Crlf({h, sale, Pay(6000, 1), Pay(6000, 2)}),
       {"Suma iznosa za placanje cekom i karticom je veca od ukupnog iznosa na racunu!"}},
      {"two cash lines", Crlf({h, sale, Pay(5000, 0), Pay(5000, 0)}), {kSame}},
      {"voided item cancels the sale", Crlf({h, sale, Item(10000, 1000, "01"), Pay(0, 0)}), {kZero}},
      // A payment that covers a zero total needs no message of its own.
      {"zero total, cheque and cash", Crlf({h, sale, Item(10000, 1000, "01"), Pay(0, 1), Pay(0, 0)}), {kZero}},
      {"rounded: 98.90 on 100.00", Crlf({h, sale, Pay(9890, 0)}), {kShort}, 2},
      {"Tessaro rounding on: 98.90 on 100.00", Crlf({h, sale, Pay(9890, 0)}), {kShort}, 1, true},
      // The lines past what a receipt holds are still checked, and the
      // totals of a cut receipt are not the receipt's: only the length is
      // reported.
      {"more than 255 lines", longItems, {"Bon ima vise od 255 linija!"}},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one bridge, so the model and the rounding box are set every time, even to
    // their defaults. Otherwise the settings of one case would decide the totals check of the
    // next.
    SetModel(c.model);
    app->FrmKonf.cbZaokruzi.SetChecked(c.round);
    // Switched off beforehand so that finding the timer enabled after Parse proves that the
    // rejection itself turned polling back on.
    f().Timer.SetEnabled(false);
    Parse(c.content);
    EXPECT_EQ(Opis("00017.opis"), c.messages);
    EXPECT_TRUE(Exists(greska + "/00017.err"));
    EXPECT_FALSE(Exists(bon + "/00017.bon"));
    EXPECT_TRUE(f().Timer.Enabled()) << "polling resumes";
    EXPECT_EQ(f().errorText, "");
  }
}

// A receipt that must pass, with the tags its stored lines must carry. The list includes the end
// marker, -1, so it also fixes how many lines were stored.
struct Accepted {
  const char* what;
  std::string content;
  std::vector<int> tags;  // receiptLines up to the end marker
  int model = 1;
};

TEST_F(IntakeFixture, AcceptedReceiptsFillReceiptLines) {
  const std::string h = Header();
  const std::string sale = Item(10000, 1000);
  // Blank lines at the end and text after the end-of-file character leave no entry in
  // receiptLines. In the last case the items are 100.00 and 200.00 less a voided 100.00, which the
  // payment of 200.00 covers exactly; the voided item still takes a line of its own. The rounded
  // case is 0.50 short and passes on model 5.
  const Accepted cases[] = {
      {"CR LF, trailing empty and blank lines", Crlf({h, sale, Pay(10000, 0), "", "      "}), {100, 200, 300, -1}},
      {"LF only, no final line end", h + "\n" + sale + "\n" + Pay(10000, 0), {100, 200, 300, -1}},
      {"end-of-file character ends the text",
       Crlf({h, sale, Pay(10000, 0)}) + "\x1A" + "garbage\r\n",
       {100, 200, 300, -1}},
      {"card then cash", Crlf({h, sale, Pay(5000, 2), Pay(5000, 0)}), {100, 200, 300, 300, -1}},
      {"rounded: 99.50 on 100.00", Crlf({h, sale, Pay(9950, 0)}), {100, 200, 300, -1}, 5},
      {"two headers, voided item",
       Crlf({h, h, sale, Item(10000, 2000), Item(10000, 1000, "01"), Pay(20000, 0)}),
       {100, 100, 200, 200, 200, 300, -1}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    SetModel(c.model);
    // The error folder is shared by all cases of this test. Files left by a case that was wrongly
    // rejected would make the following ones fail too.
    for (const auto& e : stdfs::directory_iterator(greska)) stdfs::remove(e.path());
    Parse(c.content);
    EXPECT_EQ(ErrorFolder(), std::vector<std::string>{}) << ::testing::PrintToString(Opis("00017.opis"));
    std::vector<int> tags;
    // The marker is pushed before the loop stops, so it appears in tags. The bound ends the scan
    // even if the parser wrote no marker.
    for (int i = 0; i < kReceiptLines; ++i) {
      tags.push_back(f().receipt.receiptLines[i].tag);
      if (f().receipt.receiptLines[i].tag == kTagEnd) break;
    }
    EXPECT_EQ(tags, c.tags);
  }
}

TEST_F(IntakeFixture, FieldsOfTheLines) {
  Parse(Crlf({Header("05032024", "0907", "12"), Item(10000, 1500, "00", "  Hleb beli", "   ABC-1", 4),
              Item(333, 333, "01", "Mleko", "8600000000017", 2, true), Pay(12345678901, 2, true), Pay(0, 0)}));
  // The six entries are the header, two items, two payments and the end marker, in the order of
  // the lines in the file.
  const racun* r = f().receipt.receiptLines;
  EXPECT_EQ(r[0].tag, kTagHeader);
  EXPECT_EQ(r[0].headerNumber, 12);
  EXPECT_EQ((std::vector<int>{r[0].receiptDate.year, r[0].receiptDate.month, r[0].receiptDate.day}),
            (std::vector<int>{2024, 3, 5}));
  EXPECT_EQ((std::vector<int>{r[0].receiptTime.hour, r[0].receiptTime.minute, r[0].receiptTime.second}),
            (std::vector<int>{9, 7, 0}));

  // Leading blanks in the name and code columns are dropped along with the padding behind them,
  // while the blank inside the name stays.
  EXPECT_EQ(r[1].name, "Hleb beli");
  EXPECT_EQ(r[1].code, "ABC-1");
  EXPECT_EQ(r[1].deviceCode, "ABC-1");
  EXPECT_DOUBLE_EQ(r[1].price, 100.0);
  EXPECT_DOUBLE_EQ(r[1].quantity, 1.5);
  // The price column counts hundredths and the quantity column thousandths: 10000 is 100.00 and
  // 1500 is 1.5, which gives 150.00, or 15000 hundredths.
  EXPECT_EQ(r[1].lineHundredths, 15000);
  EXPECT_EQ(r[1].taxGroup, 4);
  EXPECT_EQ(r[1].voided, 0);
  EXPECT_EQ(r[1].articleNumber, 0);

  // 3.33 times 0.333 pieces is 1.10889: truncated to 110 hundredths. The
  // nine-column price is chosen by the line's length.
  EXPECT_EQ(r[2].lineHundredths, 110);
  EXPECT_DOUBLE_EQ(r[2].price, 3.33);
  EXPECT_DOUBLE_EQ(r[2].quantity, 0.333);
  EXPECT_EQ(r[2].voided, 1);

  // An eleven-digit amount in the sixteen-column payment line.
  EXPECT_DOUBLE_EQ(r[3].paymentAmount, 123456789.01);
  EXPECT_EQ(r[3].paymentType, 2);
  // The marker at index 5 shows that the payment of zero was stored as a line at index 4 and not
  // skipped.
  EXPECT_EQ(r[5].tag, kTagEnd);
}

TEST_F(IntakeFixture, ExactTotalsUseTruncatedLineAmounts) {
  // 3.33 x 0.333 is 110 hundredths exactly on the Tessaro without rounding:
  // a payment of 1.10 covers it and one of 1.09 does not.
  Parse(Crlf({Header(), Item(333, 333), Pay(110, 0)}), "00001.bon");
  // The exact product is 110.889 hundredths. Had the parser rounded it to 111, the payment of 110
  // would fall short and a description file would exist, so this receipt tells truncation from
  // rounding. The second receipt has its own file name, which keeps the two results apart.
  EXPECT_FALSE(Exists(greska + "/00001.opis"));
  Parse(Crlf({Header(), Item(333, 333), Pay(109, 0)}), "00002.bon");
  EXPECT_EQ(Opis("00002.opis"), Msgs{kShort});
}

TEST_F(IntakeFixture, AReceiptFillsAtMost255Lines) {
  std::vector<std::string> lines{Header()};
  for (int i = 0; i < 253; ++i) lines.push_back(Item(100, 1000));
  lines.push_back(Pay(25300, 0));
  Parse(Crlf(lines));
  EXPECT_EQ(ErrorFolder(), std::vector<std::string>{});
  // One header, 253 items and one payment fill indexes 0 to 254, and the end marker needs one
  // entry more, at 255. The items come to 253.00, exactly what is paid, so nothing but the length
  // is put to the test.
  EXPECT_EQ(f().receipt.receiptLines[254].tag, kTagPayment);
  EXPECT_EQ(f().receipt.receiptLines[255].tag, kTagEnd);
}

TEST_F(IntakeFixture, NameLengthDecidesTheItemColumns) {
  // With names of 20 columns an item line is 56 or 57 long; a line made for
  // 33 no longer fits.
  f().nameLength = 20;
  // The line is 3+20+8+8+2+13+2 = 56 columns. The price of 250.00 times 2.000 gives 500.00, the
  // 50000 hundredths that the payment covers.
  const std::string item20 = "200" + Left("Sok", 20) + Right(25000, 8) + Right(2000, 8) + "00" + Left("55", 13) + " 1";
  Parse(Crlf({Header(), item20, Pay(50000, 0)}), "00001.bon");
  EXPECT_FALSE(Exists(greska + "/00001.opis"));
  EXPECT_EQ(f().receipt.receiptLines[1].name, "Sok");
  EXPECT_EQ(f().receipt.receiptLines[1].lineHundredths, 50000);
  // Item still pads the name to 33 and so makes 69 columns, which the parser refuses at a name
  // length of 20. The refused item is not stored, so the total is zero and kZero follows.
  Parse(Crlf({Header(), Item(100, 1000), Pay(100, 0)}), "00002.bon");
  EXPECT_EQ(Opis("00002.opis"), (Msgs{"Losa struktura podatka u 1. liniji sa oznakom 200!", kZero}));
}

TEST_F(IntakeFixture, CapacityWarningBeforeTheReceipt) {
  struct Case {
    int model;
    int rows;
    std::string warning;  // empty: none
  } cases[] = {
      {3, 2991, "U bazi se nalazi 2991 artikala. Pozeljno je uraditi praznjenje kase!"},
      {1, 3990, ""},
      {1, 3991, "U bazi se nalazi 3991 artikala. Pozeljno je uraditi praznjenje kase!"},
      {4, 59991, "U bazi se nalazi 59991 artikala. Pozeljno je uraditi praznjenje stampaca!"},
  };
  platform::DataSet& t = app->frmArt.setArtikli;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    SetModel(c.model);
    // Rows are only ever added and the table is kept between cases, so the cases have to stay in
    // ascending order of rows. A smaller count placed after a larger one would run with the larger
    // table. The pair 3990 and 3991 pins the exact count at which model 1 begins to warn.
    while (t.RecordCount() < c.rows) {
      t.Append();
      t.Post();
    }
    // Drops the dialogs of the previous case, whose warning would otherwise be counted again here.
    host.shown.clear();
    Parse(Crlf({Header(), Item(10000, 1000), Pay(10000, 0)}));
    std::vector<std::string> warnings;
    for (const auto& s : host.shown)
      if (s.title == "UPOZORENJE") warnings.push_back(s.text + " -> " + s.answer);
    EXPECT_EQ(warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning + " -> OK"});
  }
}

// The expected values round halves away from zero on the decimal digits as written. 2.675 and
// 1.005 have no exact binary form and are stored slightly below the half, so rounding the stored
// value would give 2.67 and 1.00. 0.125 is stored exactly and must give 0.13, where rounding
// halves to even would give 0.12. The negative case mirrors the positive one.
TEST_F(IntakeFixture, RoundToWorksOnThePrintedDecimals) {
  struct Case {
    double value, expected;
  } cases[] = {{2.675, 2.68},   {2.674, 2.67}, {3, 3},
               {0.1, 0.1},      {1.005, 1.01}, {0.125, 0.13},
               {-2.675, -2.68}, {1e-7, 0},     {123456789.015, 123456789.02}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(f().RoundTo(-2, c.value), c.expected) << c.value;
}

// Blanks around the digits are ignored, but a blank between them, a sign or a letter makes the
// text no number. A negative value such as -42 therefore fails, although it could be converted.
TEST_F(IntakeFixture, IsNumberMeansDigitsOnly) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {{"8600000000017", true}, {"  42  ", true}, {"", true},    {"4 2", false},
               {"-42", false},          {"ABC-1", false}, {"12a", false}};
  for (const Case& c : cases) EXPECT_EQ(f().Is_Number(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace intake_test
