#include <filesystem>

#include "articles/ArticlesCli.h"
#include "platform/Cp1251.h"
#include "unit/config/BridgeFixture.h"

using namespace bridge_test;
using platform::DataSet;

namespace {

struct ArticlesTest : BridgeFixture {
  void SetUp() override {
    BridgeFixture::SetUp();
    Build();
  }

  DataSet& t() { return art().setArtikli; }

  void Configure(int model, int nameLength) {
    f().modelIndex = model;
    konf().EdtDuzina.SetText(std::to_string(nameLength));
  }

  // The table holds exactly these rows: SIFRA (-1 for none), BARKOD,
  // NAZIV, CENA, KSIFRA, PORESKA_GRUPA.
  struct Row {
    int sifra;
    std::string barkod, naziv;
    double cena;
    std::string ksifra;
    int grupa;
  };
  void Fill(const std::vector<Row>& rows) {
    t().EmptyDataSet();
    for (const Row& r : rows) {
      t().Append();
      if (r.sifra >= 0) t().FieldByName("SIFRA").SetAsInteger(r.sifra);
      t().FieldByName("BARKOD").SetAsString(r.barkod);
      t().FieldByName("NAZIV").SetAsString(r.naziv);
      t().FieldByName("CENA").SetAsFloat(r.cena);
      t().FieldByName("KSIFRA").SetAsString(r.ksifra);
      t().FieldByName("PORESKA_GRUPA").SetAsInteger(r.grupa);
      t().Post();
    }
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (t().First(); !t().Eof(); t().Next()) {
      std::string row;
      for (const char* name : {"SIFRA", "BARKOD", "NAZIV", "CENA", "KSIFRA", "PORESKA_GRUPA"})
        row += (row.empty() ? "" : "|") + t().FieldByName(name).AsString();
      out.push_back(row);
    }
    return out;
  }

  std::string Export() {
    host.savePath = Path("art.txt");
    art().BtnFileWrite.Click();
    return Read(Path("art.txt"));
  }
  void Import(const std::string& text) {
    Write(Path("art.txt"), text);
    host.openPath = Path("art.txt");
    art().BtnFileRead.Click();
  }
};

const ArticlesTest::Row kMleko{12, "", "MLEKO", 89.9, "4711", 2};
// kMleko's line of the article file for the name length 10, after its
// number: code, name, price, bar code, tax group.
const std::string kMlekoAfterNumber =
    "0000000000000"
    "MLEKO     "
    "000008990"
    "0000000004711"
    "02";

TEST_F(ArticlesTest, WithoutAFileTheTableHoldsTheTestArticle) {
  EXPECT_EQ(Rows(), std::vector<std::string>{"1||TEST ARTIKAL|1|0000000000000|0"});
}

TEST_F(ArticlesTest, ExportWritesFixedColumnsByModel) {
  struct Case {
    int model;
    std::string line;
  } cases[] = {
      {4, "00012" + kMlekoAfterNumber},
      {5, "00012" + kMlekoAfterNumber},
      {1, "0012" + kMlekoAfterNumber},
  };
  for (const Case& c : cases) {
    Fill({kMleko, {-1, "", "BEZ SIFRE", 5, "1", 1}});  // a row without SIFRA is not written
    Configure(c.model, 10);
    f().factoryNumber = "000123";
    const size_t mark = host.shown.size();
    EXPECT_EQ(Export(), c.line + "\r\n") << c.model;
    EXPECT_EQ(c.line.size(), c.model == 1 ? 51u : 52u);
    ASSERT_EQ(host.shown.size(), mark + 2);
    EXPECT_EQ(host.shown[mark].text, "ARTBON_000123.TXT");
    EXPECT_EQ(host.shown[mark + 1].title, platform::Utf8ToCp1251("Порука"));
    EXPECT_EQ(host.shown[mark + 1].text, platform::Utf8ToCp1251("Завршен упис података.."));
  }
}

// Export writes only what import gives back: a row the file cannot hold
// refuses the whole export with its reason, and no file is written.
TEST_F(ArticlesTest, ExportRefusesARowTheFileCannotGiveBack) {
  struct Case {
    const char* what;
    int model;
    Row row;
    int sifra;  // set afterwards when not 0: numbers the grid would not take
    std::string reason;
  } cases[] = {
      {"negative number", 4, {5, "", "MLEKO", 1, "4711", 2}, -4, "Artikal -4 ne moze da se upise u fajl"},
      {"code longer than its column",
       1,
       {7, "123", "HLEB", 1.5, "86000000000171", 0},
       0,
       "(podatak je siri od svoje kolone)"},
      {"price finer than hundredths",
       4,
       {12, "", "MLEKO", 0.0000859999, "4711", 2},
       0,
       "(podatak je siri od svoje kolone)"},
      {"NUL in the name", 4, {12, "", std::string("HL\0B", 4), 1, "4711", 2}, 0, "(kontrolni znak u podacima)"},
      {"the Tessaro's position 704", 1, {704, "", "X", 1, "1", 0}, 0, "(pozicija 704 se ne ucitava)"},
  };
  for (const Case& c : cases) {
    Fill({c.row});
    if (c.sifra != 0) {
      t().First();
      t().Edit();
      t().FieldByName("SIFRA").SetAsInteger(c.sifra);
      t().Post();
    }
    Configure(c.model, 10);
    std::filesystem::remove(Path("art.txt"));
    const size_t mark = host.shown.size();
    host.savePath = Path("art.txt");
    art().BtnFileWrite.Click();
    EXPECT_FALSE(std::filesystem::exists(Path("art.txt"))) << c.what;
    ASSERT_GT(host.shown.size(), mark) << c.what;
    EXPECT_NE(host.shown.back().text.find(c.reason), std::string::npos) << c.what << ": " << host.shown.back().text;
  }
  // Code page 1251 names that happen to make valid UTF-8 ("\xD0\x82" is
  // also U+0402) were written and read back as other letters.
  Fill({{3, "", "\xD0\x82", 1, "1", 0}});
  Configure(4, 10);
  std::filesystem::remove(Path("art.txt"));
  host.savePath = Path("art.txt");
  art().BtnFileWrite.Click();
  EXPECT_FALSE(std::filesystem::exists(Path("art.txt")));
  EXPECT_NE(host.shown.back().text.find("procitali kao UTF-8"), std::string::npos) << host.shown.back().text;
  // An overlong form is no UTF-8: "\xC0\xA3" (Cyrillic A, J) comes back as it
  // was, where it was refused as neither code page.
  Fill({{3, "", "MA\xC0\xA3", 1, "1", 0}});
  const std::string written = Export();
  Fill({});
  Import(written);
  EXPECT_EQ(Rows(), std::vector<std::string>{"3|0000000000000|MA\xC0\xA3      |1|0000000000001|0"});

  // On the Quadrels 704 is an article like any other, and comes back.
  Fill({{704, "", "KAFA", 3, "8600000000704", 1}});
  Configure(2, 10);
  const std::string text = Export();
  Fill({});
  Import(text);
  EXPECT_EQ(Rows(), std::vector<std::string>{"704|0000000000000|KAFA      |3|8600000000704|1"});
}

// Import changes nothing for a file that cannot be an article file, and
// reads a UTF-8 file, as a Linux editor saves it, by its characters.
TEST_F(ArticlesTest, ImportRefusesWhatIsNoArticleFileAndReadsUtf8) {
  const std::string line = "00012" + kMlekoAfterNumber + "\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"empty file", "", "Fajl artikala je prazan!"},
      {"NUL byte", line.substr(0, 20) + std::string(1, '\0') + line.substr(21),
       "Fajl artikala sadrzi nedozvoljene znakove!"},
      {"CR inside a line", line.substr(0, 20) + "\r" + line.substr(21), "Fajl artikala sadrzi nedozvoljene znakove!"},
      {"byte no code page holds", line.substr(0, 20) + "\x98" + line.substr(21),
       "Fajl artikala nije tekst u kodnoj strani 1251 ni u UTF-8!"},
  };
  Configure(4, 10);
  for (const Case& c : cases) {
    Fill({kMleko});
    const std::vector<std::string> before = Rows();
    const size_t mark = host.shown.size();
    Import(c.text);
    EXPECT_EQ(Rows(), before) << c.what;
    ASSERT_GT(host.shown.size(), mark) << c.what;
    EXPECT_EQ(host.shown.back().text, c.message) << c.what;
  }
  Import(
      "00012"
      "0000000000000" +
      std::string("МЛЕКО     ") +
      "000008990"
      "0000000004711"
      "02\r\n");
  EXPECT_EQ(Rows(), std::vector<std::string>{"12|0000000000000|" + platform::Utf8ToCp1251("МЛЕКО") +
                                             "     |89.9|0000000004711|2"});
}

TEST_F(ArticlesTest, ImportReadsTheColumnsBack) {
  struct Case {
    const char* what;
    int writeLength, readLength;
    std::string row;
  } cases[] = {
      {"same name length", 10, 10, "12|0000000000000|MLEKO     |89.9|0000000004711|2"},
      {"longer name length", 10, 12, "12|0000000000000|MLEKO     00|8990|0000000471102|"},
  };
  for (const Case& c : cases) {
    Fill({kMleko});
    Configure(4, c.writeLength);
    const std::string text = Export();
    Fill({});
    Configure(4, c.readLength);
    Import(text);
    EXPECT_EQ(Rows(), std::vector<std::string>{c.row}) << c.what;
  }
}

TEST_F(ArticlesTest, ImportSkipsThe0704LinesOfFourDigitModels) {
  const std::string text =
      "0704"
      "0000000000000"
      "ZAGLAVLJE "
      "000000000"
      "0000000000000"
      "00\r\n"
      "0012"
      "0000000000000"
      "MLEKO     "
      "000008990"
      "0000000004711"
      "02\r\n";
  Configure(1, 10);
  Import(text);
  EXPECT_EQ(Rows(), std::vector<std::string>{"12|0000000000000|MLEKO     |89.9|0000000004711|2"});
  // With five-digit numbers the same start is an article number like any.
  Configure(4, 10);
  Import(
      "07040"
      "0000000000000"
      "ARTIKAL   "
      "000000100"
      "0000000000001"
      "01\r\n");
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].substr(0, 5), "7040|");
}

// An empty line in the middle of the file entered a row without SIFRA,
// which the next export passes over: the table did not round-trip.
TEST_F(ArticlesTest, ImportPassesOverBlankLines) {
  const std::string mleko = "00012" + kMlekoAfterNumber + "\r\n";
  Configure(4, 10);
  Import("\r\n" + mleko + "     \r\n" + mleko);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"12|0000000000000|MLEKO     |89.9|0000000004711|2",
                                              "12|0000000000000|MLEKO     |89.9|0000000004711|2"}));
}

TEST_F(ArticlesTest, ImportStopsAtALineTheTableRefuses) {
  Configure(4, 10);
  const std::string good =
      "00012"
      "0000000000000"
      "MLEKO     "
      "0000089x0"
      "0000000004711"
      "02\r\n";
  const std::string badGroup =
      "00013"
      "0000000000000"
      "JOGURT    "
      "000005000"
      "0000000004712"
      "09\r\n";
  const std::string badNumber =
      "0a014"
      "0000000000000"
      "KEFIR     "
      "000005000"
      "0000000004713"
      "01\r\n";
  for (const std::string& bad : {badGroup, badNumber}) {
    const size_t mark = host.shown.size();
    Import(good + bad + good);
    ASSERT_EQ(host.shown.size(), mark + 2);  // the open dialog, then the error
    EXPECT_EQ(host.shown[mark + 1].title, "Error");
    // A price that is no number reads as 0; the refused row leaves nothing.
    EXPECT_EQ(Rows(), std::vector<std::string>{"12|0000000000000|MLEKO     |0|0000000004711|2"});
    EXPECT_EQ(t().GetState(), DataSet::State::Browse);
  }
}

TEST_F(ArticlesTest, LeavingTheCodeColumnPadsTheCode) {
  struct Case {
    std::string column, code, after;
  } cases[] = {
      {"KSIFRA", "4711", "0000000004711"},
      {"KSIFRA", "86000000000171", "86000000000171"},
      {"NAZIV", "4711", "4711"},
  };
  for (const Case& c : cases) {
    Fill({{5, "", "SOK", 100, c.code, 1}});
    t().First();
    art().DBGrid1ColExit(c.column);
    if (t().GetState() != DataSet::State::Browse) t().Post();
    EXPECT_EQ(t().FieldByName("KSIFRA").AsString(), c.after) << c.column << c.code;
  }
  Fill({});
  art().DBGrid1ColExit("KSIFRA");
  EXPECT_EQ(t().RecordCount(), 0);
}

TEST_F(ArticlesTest, OkAndCloseSaveOtkazReloads) {
  auto rename = [&](const std::string& name) {
    t().First();
    t().Edit();
    t().FieldByName("NAZIV").SetAsString(name);
    t().Post();
  };
  // Without artikli.dat "Otkaz" has nothing to go back to: the edit stays.
  rename("PRVO");
  EXPECT_FALSE(WhileShown(art(), "BtnPromeni", [&] { art().BtnPonisti.Click(); }));
  ASSERT_TRUE(Exists(Path("artikli.dat")));  // saved by closing with "OK"
  EXPECT_TRUE(f().articleLoop.articleWindowClosed);

  rename("DRUGO");
  EXPECT_TRUE(WhileShown(art(), "BtnPromeni", [&] { art().BtnPonisti.Click(); }));
  EXPECT_EQ(Rows(), std::vector<std::string>{"1||PRVO|1|0000000000000|0"});

  rename("TRECE");
  EXPECT_TRUE(WhileShown(art(), "BtnPromeni", [&] { art().Close(); }));  // the close box
  Build();
  EXPECT_EQ(Rows(), std::vector<std::string>{"1||TRECE|1|0000000000000|0"});
}

TEST_F(ArticlesTest, ImportedTableIsSavedWhenTheWindowCloses) {
  Configure(4, 10);
  // The printer is connected, as after the program start: the window logs
  // the operator in as it opens.
  tcp.SetHost("127.0.0.1");
  tcp.Connect(3000);
  EXPECT_TRUE(WhileShown(art(), "BtnPromeni", [&] {
    Import(
        "00012"
        "0000000000000"
        "MLEKO     "
        "000008990"
        "0000000004711"
        "02\r\n");
    art().BtnPromeni.Click();
  }));
  Build();
  EXPECT_EQ(Rows(), std::vector<std::string>{"12|0000000000000|MLEKO     |89.9|0000000004711|2"});
}

TEST_F(ArticlesTest, FieldsRefuseWhatTheDeviceCannotHold) {
  for (const char* bad : {"PORESKA_GRUPA=9", "SIFRA=2147483648"}) {
    const std::string s = bad;
    const size_t eq = s.find('=');
    Fill({});
    t().Append();
    EXPECT_THROW(
        {
          t().FieldByName(s.substr(0, eq)).SetAsString(s.substr(eq + 1));
          t().Post();
        },
        platform::EConvertError)
        << bad;
    t().Cancel();
  }
}

TEST_F(ArticlesTest, ActivationClearsTheLoopsAndEnablesTheButtons) {
  f().modelIndex = 4;
  f().operatorLoggedIn = true;
  art().DisableAllArticleButtons();
  f().articleLoop.writeAllRunning = f().articleLoop.emptyCheckPending = f().articleLoop.articleModeOpen = true;
  f().articleLoop.articleWindowClosed = true;
  art().FormActivate();
  EXPECT_FALSE(f().articleLoop.articleWindowClosed);
  EXPECT_FALSE(f().articleLoop.writeAllRunning);
  EXPECT_FALSE(f().articleLoop.emptyCheckPending);
  EXPECT_TRUE(f().articleLoop.articleModeOpen);  // the device's mode outlives the window
  for (platform::TControl* b : {&art().BtnPromeni, &art().BtnFileRead, &art().BtnKEmpty, &art().BtnSync})
    EXPECT_TRUE(b->Enabled()) << b->Name();
}

TEST_F(ArticlesTest, ActivationOnTheFiscalPrinterLogsTheOperatorInUntilConfirmed) {
  struct Case {
    int model;
    bool loggedIn;
    bool sent;
  } cases[] = {{4, false, true}, {4, true, false}, {1, false, false}, {5, false, false}};
  konf().rbCOM.SetChecked(true);
  port.Open();
  for (const Case& c : cases) {
    f().modelIndex = c.model;
    f().operatorLoggedIn = c.loggedIn;
    const size_t writes = port.writes.size();
    art().FormActivate();
    ASSERT_EQ(port.writes.size(), writes + (c.sent ? 1 : 0)) << c.model << c.loggedIn;
    if (!c.sent) continue;
    const std::string& frame = port.writes.back();
    ASSERT_EQ(frame.size(), 13u);
    EXPECT_EQ(static_cast<uint8_t>(frame[7]), 0x01);  // operator 1 in the opening frame
    EXPECT_EQ(static_cast<uint8_t>(frame[9]), 0x01);
    EXPECT_TRUE(f().TimerKasa.Enabled());
  }
}

// ---- brelint articles export/import -----------------------------------------

struct ArticlesCliTest : ArticlesTest {
  std::string previousDir;
  void SetUp() override {
    ArticlesTest::SetUp();
    previousDir = stdfs::current_path().string();
    stdfs::current_path(root);
  }
  void TearDown() override {
    stdfs::current_path(previousDir);
    ArticlesTest::TearDown();
  }
  int Run(const std::vector<std::string>& args, std::string* err = nullptr) {
    ::testing::internal::CaptureStderr();
    const int code = RunArticlesCommand(args);
    const std::string e = ::testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return code;
  }
};

TEST_F(ArticlesCliTest, ExportAndImportWithTheStoredConfiguration) {
  // A fresh directory: the built-in configuration (model 4, names of 33).
  ASSERT_EQ(Run({"export", "a.txt"}), 0);
  EXPECT_EQ(Read(Path("a.txt")),
            "00001"
            "0000000000000"
            "TEST ARTIKAL" +
                std::string(21, ' ') +
                "000000100"
                "0000000000000"
                "00\r\n");

  const std::string line =
      "00012"
      "0000000000000"
      "MLEKO" +
      std::string(28, ' ') +
      "000008990"
      "0000000004711"
      "02\r\n";
  Write(Path("b.txt"), line + line.substr(0, 1) + "x" + line.substr(2));
  std::string err;
  EXPECT_EQ(Run({"import", "b.txt"}, &err), 1);
  EXPECT_NE(err.find("Greska u liniji 2: "), std::string::npos) << err;
  EXPECT_FALSE(Exists(Path("artikli.dat")));

  Write(Path("b.txt"), line);
  ASSERT_EQ(Run({"import", "b.txt"}), 0);
  Build();
  EXPECT_EQ(Rows(),
            std::vector<std::string>{"12|0000000000000|MLEKO" + std::string(28, ' ') + "|89.9|0000000004711|2"});

  EXPECT_EQ(Run({"import", "missing.txt"}), 1);
  EXPECT_EQ(Run({"send", "b.txt"}), 2);

  // A folder or an empty file leaves the stored table as it was.
  std::filesystem::create_directory(Path("folder"));
  Write(Path("empty.txt"), "");
  const std::string stored = Read(Path("artikli.dat"));
  for (const char* file : {"folder", "empty.txt"}) {
    err.clear();
    EXPECT_EQ(Run({"import", file}, &err), 1) << file;
    EXPECT_EQ(err.find("Greska u liniji"), std::string::npos) << err;
    EXPECT_EQ(Read(Path("artikli.dat")), stored) << file;
  }
}

}  // namespace
