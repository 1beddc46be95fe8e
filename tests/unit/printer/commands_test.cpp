// Command files on the fiscal printer, from the command folder to the
// archive or the error folder; the error word in text; article numbers
// beyond 16 bits in the local table.
#include "PrinterFixture.h"
#include "platform/Locale.h"

namespace printer_test {
namespace {

// Drops command files into the command folder, lets the bridge run against the simulated printer,
// and then checks three places: the folders for where the file went, the simulator's journal for
// what was printed, and the form for whether the poll still runs. The refusal test injects a
// printer error and answers the message box both ways. The remaining tests call the error decoder
// directly, open an old article file, follow the operator login by counting sent commands, and
// empty the article memory.
const std::vector<Row> kTable = {{1, "8600000000017", "8600000000017", "HLEB", 50.00, 2}};

struct CommandCase {
  std::string file;
  std::string content;
  std::string printed;  // the start of the journal's last line
  // True expects exactly one 0x12 command, false expects none. AI.sys and AIB.sys print the same
  // kind of report and differ in this.
  bool totalsCleared;
};

class CommandFile : public PrinterFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandFile, RunsToTheArchiveAndThePollGoesOn) {
  const CommandCase c = GetParam();
  StartPrinter(kTable);
  std::string content = c.content;
  // The parameters are built before the fixture has a clock, so this file's two dates are filled
  // in here, both the same day, in the short date format the program itself uses.
  if (c.file == "PI.sys") {
    const std::string day = platform::FormatShortDate(clock.Now());
    content = day + "\r\n" + day + "\r\n";
  }
  Write(komanda + "/" + c.file, content);
  Run(30000);
  EXPECT_TRUE(Exists(arhiva + "/1-1-2025/" + c.file));
  EXPECT_FALSE(Exists(komanda + "/" + c.file));
  const auto lines = sim->journal().Lines();
  ASSERT_FALSE(lines.empty());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. For
  // FT.sys it proves that the text was closed, as the end line must come last.
  EXPECT_EQ(lines.back().rfind(c.printed, 0), 0u) << lines.back();
  EXPECT_EQ(Sent(0x12), c.totalsCleared ? 1 : 0);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_FALSE(f().command.commandActive);
  EXPECT_TRUE(f().Timer.Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CommandFile,
    ::testing::Values(CommandCase{"DI.sys", "", "REPORT kind=0", false},
                      CommandCase{"PS.sys", "", "REPORT kind=1", false},
                      CommandCase{"PI.sys", "", "REPORT kind=2", false},
                      CommandCase{"AI.sys", "1\r\n60000\r\n", "REPORT kind=3 first=1 last=60000", true},
                      CommandCase{"AIB.sys", "1\r\n100\r\n", "REPORT kind=3 first=1 last=100", false},
                      CommandCase{"OI.sys", "1\r\n16\r\n", "REPORT kind=4 first=1 last=16", false},
                      CommandCase{"KI.sys", "2\r\n64\r\n", "REPORT kind=5 first=2 last=64", false},
                      CommandCase{"FT.sys", "PRVI\r\nDRUGI\r\nTRECI\r\n", "FREETEXT END", false},
                      CommandCase{"PD0.sys", "", "DISPLAY mode=2", false},
                      CommandCase{"PD1.sys", "DOBRO DOSLI\r\n", "DISPLAY mode=0 text=\"DOBRO DOSLI\"", false},
                      CommandCase{"PD2.sys", "HVALA\r\n", "DISPLAY mode=1 text=\"HVALA\"", false},
                      CommandCase{"OF.sys", "", "DRAWER OPEN", false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so AIB.sys becomes AIB. The part
      // before the dot must stay unique among the cases.
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

TEST_F(PrinterFixture, FreeTextLinesArePrintedInOrder) {
  StartPrinter(kTable);
  Write(komanda + "/FT.sys", "PRVI\r\nDRUGI\r\nTRECI\r\n");
  Run(10000);
  const auto texts = sim->journal().FreeTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].lines, (std::vector<std::string>{"PRVI", "DRUGI", "TRECI"}));
  EXPECT_TRUE(texts[0].ended);
}

// A refused report: the command code and the error word in the message;
// "U redu" gives the file up and goes on, "Otkaz" stops.
TEST_F(PrinterFixture, RefusedCommandFileGoesToTheErrorFolderOrStops) {
  // Both answers run on one fixture, so the scripted replies and shown messages are cleared first
  // and each branch removes the files it leaves behind.
  for (const char* button : {"Button1", "Button2"}) {
    SCOPED_TRACE(button);
    host.Clear();
    host.shown.clear();
    StartPrinter(kTable);
    // Command 8 is refused with bits 31, 8 and 0 set. The message below names the command code
    // first, then the bits from the lowest up: 0, 8, 31.
    sim->faults().PrinterError(0x08, 0x80000101u, 0);
    host.On("Greska!", "", button, {}, 1);
    Write(komanda + "/DI.sys", "");
    Run(10000);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Greska!|Doslo je do greske prilikom izvrsenja komande(8) / Greska u fiskalnoj memoriji(0)/ "
                           "Pogresna komanda(8)/ Prekoracenje u broju razlicitih artikala u bazi artikala(31)"});
    if (std::string(button) == "Button1") {
      EXPECT_TRUE(Exists(greska + "/DI.err"));
      EXPECT_TRUE(f().Timer.Enabled());
      std::filesystem::remove(greska + "/DI.err");
      std::filesystem::remove(greska + "/DI.sys.opis");
    } else {
      // Stopping leaves the file where it was, neither archived nor given up.
      EXPECT_TRUE(Exists(komanda + "/DI.sys"));
      ExpectStopped();
      std::filesystem::remove(komanda + "/DI.sys");
    }
    EXPECT_FALSE(f().command.commandActive);
  }
}

// The error word from its high byte to its low one: b11 holds bits 24 to 31 and b14 bits 0 to 7.
// So 0x02 in b11 is bit 25 and 0x40 in b12 is bit 22.
struct Word {
  uint8_t b11, b12, b13, b14;
  std::string text;
};

class ErrorWord : public PrinterFixture, public ::testing::WithParamInterface<Word> {};

// The decoder needs no printer traffic, so Start is not pressed. Each text brings its own leading
// slash, and a zero word gives an empty string.
TEST_P(ErrorWord, NamesEverySetBitInOrder) {
  Start(4, kTable, {}, false);
  const Word w = GetParam();
  EXPECT_EQ(f().DekodirajGresku(w.b11, w.b12, w.b13, w.b14), w.text);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ErrorWord,
    ::testing::Values(Word{0, 0, 0, 0, ""}, Word{0, 0, 0, 0x08, "/ Nema papira u fiskalnom stampacu(3)"},
                      Word{0x80, 0, 0x01, 0x01,
                           "/ Greska u fiskalnoj memoriji(0)/ Pogresna komanda(8)/ Prekoracenje u broju razlicitih "
                           "artikala u bazi artikala(31)"},
                      Word{0, 0, 0x80, 0,
                           "/ Prekoracenje u baferu prodatih stavki ili stavki za placanje (max 10)(15)"},
                      Word{0x02, 0x40, 0, 0,
                           "/ Pogresna vrsta placanja(22)/ Fiskalni stampac nije u odgovarajucem statusu za izvrsenje "
                           "zadate operacije(25)"}));

// An artikli.dat written while SIFRA was 16 bits opens with its rows, and
// then takes numbers beyond 32767.
TEST_F(PrinterFixture, SixteenBitArticleFileOpensAndWidens) {
  {
    // Written in its own scope before the app is created, because CreateApp is what opens the
    // file. 32767 is the largest number this 16-bit column can hold.
    platform::DataSet old("setArtikli", {{"KSIFRA", platform::FieldType::String, 20},
                                         {"SIFRA", platform::FieldType::Int16},
                                         {"BARKOD", platform::FieldType::String, 13},
                                         {"NAZIV", platform::FieldType::String, 36},
                                         {"CENA", platform::FieldType::Float},
                                         {"PORESKA_GRUPA", platform::FieldType::Int16, 0, false, 0.0, 8.0}});
    old.Append();
    old.FieldByName("KSIFRA").SetAsString("4711");
    old.FieldByName("SIFRA").SetAsInteger(32767);
    old.FieldByName("NAZIV").SetAsString("MLEKO");
    old.FieldByName("CENA").SetAsFloat(89.9);
    old.FieldByName("PORESKA_GRUPA").SetAsInteger(2);
    old.Post();
    old.SaveToFile(root + "/artikli.dat");
  }
  CreateApp();
  EXPECT_EQ(SavedRows(), (std::vector<Row>{{32767, "4711", "", "MLEKO", 89.9, 2}}));
  // The row above shows an empty barcode, which cannot tell null from an empty string; the field
  // was never set and must still be null after opening.
  EXPECT_TRUE(table().FieldByName("BARKOD").IsNull());
  table().Append();
  // Kept in a signed 16-bit column, 60000 would come back as -5536.
  table().FieldByName("SIFRA").SetAsInteger(60000);
  table().FieldByName("NAZIV").SetAsString("SIR");
  table().Post();
  table().SaveToFile(root + "/artikli.dat");
  EXPECT_EQ(SavedRows().back().sifra, 60000);
  EXPECT_FALSE(Exists(root + "/artikli.dat.widen"));
}

TEST_F(PrinterFixture, ReportsAndArticleWindowsLogTheOperatorIn) {
  StartByHand(kTable);
  // Taken after Start's status request, so only what the windows send is counted.
  const size_t mark = port.writes.size();
  app->frmIzvestaji.FormActivate();
  EXPECT_EQ(SentSince(mark, 0x01), 1);
  Answer(PrinterAnswer(0x20, true, 0, 0, 1));
  EXPECT_TRUE(f().operatorLoggedIn);
  app->frmIzvestaji.FormActivate();
  // The accepted answer has set operatorLoggedIn, so neither opening the reports window again nor
  // opening the article window sends a second login.
  app->frmArt.FormActivate();
  EXPECT_EQ(SentSince(mark, 0x01), 1);
}

}  // namespace
}  // namespace printer_test

namespace printer_test {
namespace {

// IK.sys on the printer: one clearing command for the whole memory; the
// file is archived, the table keeps one row as after the window's
// emptying, saved, and no loop flag is left to take a later answer.
TEST_F(PrinterFixture, IkSysEmptiesThePrinterAndIsArchived) {
  StartPrinter({{3, "3860001234567", "3860001234567", "SOK", 120.5, 2}, {9, "", "", "MLEKO", 1, 0}});
  // Makes sure both articles reached the printer; otherwise the count of 0 below would prove
  // nothing.
  ASSERT_EQ(sim->articles().Count(), 2u);
  Write(komanda + "/IK.sys", "");
  Run(3000);
  EXPECT_TRUE(Exists(arhiva + "/1-1-2025/IK.sys"));
  EXPECT_EQ(sim->articles().Count(), 0u);
  // The remaining row keeps the first row's name but is renumbered from 3 to 1, with codes blanked
  // and price and tax group at 0.
  EXPECT_EQ(SavedRows(), (std::vector<Row>{{1, "", "", "SOK", 0, 0}}));
  EXPECT_FALSE(f().articleLoop.emptyingRunning);
  EXPECT_TRUE(f().Timer.Enabled());
}

}  // namespace
}  // namespace printer_test
