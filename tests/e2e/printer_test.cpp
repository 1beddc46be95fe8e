// The fiscal printer (model 4, Lumora) through the real brelint, headless,
// against brelint-devsim --model 4, once over loopback TCP and once over a
// pseudo-terminal: receipts archived under the printer's receipt number, the
// articles the printer creates mirrored into artikli.dat, the report and
// free-text command files, and a refused sale put to the operator.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/support.h"

using namespace e2e;

namespace {

constexpr int kWaitMs = 15000;
// A report command waits five seconds after the printer's answer before it
// asks for the status that ends it.
constexpr int kReportWaitMs = 20000;

enum class Link { Tcp, Pty };

const Item kKnown{5000, "HLEB", "8600000000017"};
const Item kNew{6000, "JOGURT", "8600000000048"};

const char* const kRefusedSale =
    "DIALOG Greska! | Doslo je do greske prilikom prodaje/ Nema papira u fiskalnom stampacu(3). Izaberite neku "
    "opciju za nastavak rada. -> ";

struct PrinterTest : ::testing::TestWithParam<Link> {
  TempDir dir;
  std::unique_ptr<Child> printer;
  std::unique_ptr<Child> bridge;
  std::string address;  // the TCP port or the pseudo-terminal of the printer

  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    MakeFolders(dir);
  }

  void TearDown() override {
    if (bridge) bridge->Stop();
    if (printer) printer->Stop();
  }

  void Run(const std::vector<std::string>& args) {
    std::string output;
    ASSERT_EQ(RunToEnd(BRELINT_BIN, args, dir.path, &output), 0) << output;
  }

  // The configuration for the link of the test, and HLEB known under
  // number 1 to the local table and to the printer alike. script adds to
  // the printer's script.
  void Prepare(const std::string& script = "") {
    const bool tcp = GetParam() == Link::Tcp;
    std::vector<std::string> link{tcp ? "Konekcija=1" : "Konekcija=0"};
    if (tcp) link.push_back("IP=127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(Run(ConfigSet(dir, 4, link)));
    WriteFile(dir / "articles.txt", ArticleLine(4, 1, kKnown));
    ASSERT_NO_FATAL_FAILURE(Run({"articles", "import", dir / "articles.txt"}));
    WriteFile(dir / "printer.script", "article 1 price=5000 tax=2 code=8600000000017 name=HLEB\n" + script);
  }

  void StartPrinter(const std::vector<std::string>& extra = {}) {
    const bool tcp = GetParam() == Link::Tcp;
    // --tcp 0: a free port of 127.0.0.1, printed on the first line.
    std::vector<std::string> args{"--model", "4"};
    if (tcp)
      args.insert(args.end(), {"--tcp", "0"});
    else
      args.push_back("--pty");
    args.insert(args.end(),
                {"--factory", "123456", "--journal", dir / "journal.txt", "--script", dir / "printer.script"});
    args.insert(args.end(), extra.begin(), extra.end());
    printer = std::make_unique<Child>(DEVSIM_BIN, args, dir.path);
    const std::string where = tcp ? "TCP 127.0.0.1:" : "PTY ";
    const auto line = printer->WaitForLine(where, kWaitMs);
    ASSERT_TRUE(line) << printer->Output();
    address = printer->Lines()[*line].substr(where.size());
  }

  void StartBridge(int choice = 1) {
    std::vector<std::string> env{"BRELINT_SET_CLOCK=0", "HOME=" + dir.path, "BRELINT_DATE_FORMAT=%d.%m.%Y"};
    env.push_back(GetParam() == Link::Tcp ? "BRELINT_TCP_PORT=" + address : "BRELINT_COM1=" + address);
    bridge = std::make_unique<Child>(
        BRELINT_BIN, std::vector<std::string>{"--headless", "--choice=" + std::to_string(choice)}, dir.path, env);
    ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();
  }

  // Drops a file into a folder and waits for the file the bridge makes of
  // it. For a refusal that is the .err file: the description beside it is
  // written whole before the move.
  bool Handle(const std::string& file, const std::string& content, const std::string& result, int timeoutMs = kWaitMs) {
    WriteFile(dir / file, content);
    const bool done = WaitForFile(dir / result, timeoutMs);
    EXPECT_TRUE(done) << result << "\n" << bridge->Output() << printer->Output();
    return done;
  }

  // Ends both programs, so that the journal and artikli.dat are complete.
  void StopBoth() {
    EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
    EXPECT_EQ(printer->Stop(), 0) << printer->Output();
  }

  std::vector<std::string> Journal(const std::string& word) { return JournalLines(dir / "journal.txt", word); }
  std::string JournalText() { return ReadFile(dir / "journal.txt"); }
};

std::string LinkName(const ::testing::TestParamInfo<Link>& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; }

// The bridge picks number 2 for a new article, which holds another article
// on the printer: the printer creates it under a number of its own, after
// the highest it holds (300, past one byte). The second receipt must sell it
// under that number, which only the mirrored row of artikli.dat can tell the
// bridge; it also sells HLEB at a new price, which the printer takes and the
// table follows. Receipt numbers past 16 bits name the archived files.
TEST_P(PrinterTest, ANewArticleIsMirroredUnderThePrintersNumberAndReceiptsAreArchivedUnderTheirNumbers) {
  ASSERT_NO_FATAL_FAILURE(
      Prepare("article 2 price=100 tax=2 name=SOK\n"
              "article 299 price=200 tax=2 name=VODA\n"));
  ASSERT_NO_FATAL_FAILURE(StartPrinter({"--receipt-number", "70000"}));
  ASSERT_NO_FATAL_FAILURE(StartBridge());

  const std::string day = "Arhiva/" + Today() + "/";
  const Item dearer{5500, kKnown.name, kKnown.code};
  ASSERT_TRUE(Handle("Bon/RACUN17.bon", Receipt({kKnown, kNew}), day + "RACUN.70000.bon"));
  ASSERT_TRUE(Handle("Bon/RACUN18.bon", Receipt({kNew, dearer}), day + "RACUN.70001.bon"));
  EXPECT_TRUE(stdfs::is_empty(dir / "Bon"));
  EXPECT_TRUE(stdfs::is_empty(dir / "IzKase"));
  StopBoth();

  const std::vector<std::string> expectedSales{
      R"(SALE article=1 qty=1.000 price=50.00 tax=2 code=8600000000017 name="HLEB")",
      R"(SALE article=300 qty=1.000 price=60.00 tax=2 code=8600000000048 name="JOGURT")",
      R"(SALE article=300 qty=1.000 price=60.00 tax=2 code=8600000000048 name="JOGURT")",
      R"(SALE article=1 qty=1.000 price=55.00 tax=2 code=8600000000017 name="HLEB")"};
  EXPECT_EQ(Journal("SALE "), expectedSales) << JournalText();
  EXPECT_EQ(Journal("RECEIPT CLOSED"),
            (std::vector<std::string>{"RECEIPT CLOSED number=70000", "RECEIPT CLOSED number=70001"}))
      << JournalText();

  ASSERT_NO_FATAL_FAILURE(Run({"articles", "export", dir / "export.txt"}));
  EXPECT_EQ(ReadFile(dir / "export.txt"), ArticleLine(4, 1, dearer) + ArticleLine(4, 300, kNew));
}

// Daily report, periodic report between two dates in the system's short
// date format, and free text, one after the other; each command file is
// archived once the printer has done it.
TEST_P(PrinterTest, ReportAndFreeTextCommandFilesArePrintedAndArchived) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_NO_FATAL_FAILURE(StartPrinter({"--report-busy", "200"}));
  ASSERT_NO_FATAL_FAILURE(StartBridge());

  // A date in another format is refused before anything is sent.
  ASSERT_TRUE(Handle("UKasu/PI.sys", "2024-03-15\r\n2024-03-31\r\n", "IzKase/PI.err"));
  EXPECT_EQ(ReadFile(dir / "IzKase/PI.sys.opis"), "\r\nLosi parametri u fajlu!\r\n");
  const std::string day = "Arhiva/" + Today() + "/";
  ASSERT_TRUE(Handle("UKasu/DI.sys", "", day + "DI.sys", kReportWaitMs));
  ASSERT_TRUE(Handle("UKasu/PI.sys", "15.03.2024\r\n31.03.2024\r\n", day + "PI.sys", kReportWaitMs));
  // The printer takes 32 characters of a line.
  ASSERT_TRUE(Handle("UKasu/FT.sys", "HVALA NA POSETI\r\nDOBRODOSLI PONOVO U NASU PRODAVNICU\r\n", day + "FT.sys",
                     kReportWaitMs));
  EXPECT_TRUE(stdfs::is_empty(dir / "UKasu"));
  std::vector<std::string> refused;
  for (const auto& e : stdfs::directory_iterator(dir / "IzKase")) refused.push_back(e.path().filename());
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{"PI.err", "PI.sys.opis"}));
  StopBoth();

  EXPECT_EQ(Journal("REPORT"),
            (std::vector<std::string>{"REPORT kind=0 first=0 last=0", "REPORT kind=2 first=240315 last=240331"}))
      << JournalText();
  EXPECT_EQ(Journal("FREETEXT"),
            (std::vector<std::string>{"FREETEXT BEGIN", "FREETEXT LINE \"HVALA NA POSETI\"",
                                      "FREETEXT LINE \"DOBRODOSLI PONOVO U NASU PRODAVN\"", "FREETEXT END"}))
      << JournalText();
  EXPECT_EQ(ReadFile(dir / (day + "PI.sys")), "15.03.2024\r\n31.03.2024\r\n");
}

// A sale the printer refuses for paper out, put to the operator. Unless the
// operator has the sale sent again, the receipt was not printed as its file
// asks, so the file goes to the error folder with its description; the
// bridge goes on with the next receipt unless the operator stopped it.
TEST_P(PrinterTest, ARefusedSaleIsPutToTheOperator) {
  const std::string day = "Arhiva/" + Today() + "/";
  struct Case {
    const char* name;
    const char* fault;  // the refused sale
    int choice;
    const char* answer;  // the caption of the button chosen
    std::string result;  // where the receipt file ends
    const char* ending;  // how the printer ended the refused receipt, if it had opened it
    int next;            // the number of the next receipt; 0: the bridge has stopped
  } cases[] = {
      {"first sale, Nastavi", "on 0x03 negative 0x08 once\n", 1, "Nastavi", "IzKase/00001.err", nullptr, 1},
      {"first sale, Zaustavi", "on 0x03 negative 0x08 once\n", 2, "Zaustavi", "IzKase/00001.err", nullptr, 0},
      {"first sale, Ponovi", "on 0x03 negative 0x08 once\n", 3, "Ponovi", day + "00001.1.bon",
       "RECEIPT CLOSED number=1", 2},
      // The first sale has opened the receipt on the printer: the operator
      // closes or cancels it, or skips the refused line.
      {"second sale, Zatvori prethodni", "on 0x03 negative 0x08 once after 1\n", 1, "Zatvori prethodni",
       "IzKase/00001.err", "RECEIPT CLOSED number=1", 2},
      {"second sale, Storniraj prethodni", "on 0x03 negative 0x08 once after 1\n", 2, "Storniraj prethodni",
       "IzKase/00001.err", "RECEIPT CANCELLED", 1},
      {"second sale, Nastavi dalje", "on 0x03 negative 0x08 once after 1\n", 3, "Nastavi dalje", "IzKase/00001.err",
       "RECEIPT CLOSED number=1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* d : {"Bon", "IzKase", "Arhiva"}) {
      stdfs::remove_all(dir / d);
      stdfs::create_directory(dir / d);
    }
    stdfs::remove(dir / "journal.txt");
    ASSERT_NO_FATAL_FAILURE(Prepare(c.fault));
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    ASSERT_NO_FATAL_FAILURE(StartBridge(c.choice));

    ASSERT_TRUE(Handle("Bon/00001.bon", Receipt({kKnown, kKnown}), c.result));
    if (c.result.rfind("IzKase/", 0) == 0) {
      EXPECT_EQ(ReadFile(dir / "IzKase/00001.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
    }
    const std::optional<size_t> asked = bridge->WaitForLine(std::string(kRefusedSale) + c.answer, kWaitMs);
    ASSERT_TRUE(asked) << bridge->Output();
    if (c.next) {
      EXPECT_TRUE(Handle("Bon/00002.bon", Receipt({kKnown}), day + "00002." + std::to_string(c.next) + ".bon"));
    } else {
      // The bridge also says it is stopped once at its start, before Start.
      EXPECT_TRUE(bridge->WaitForLine("STATUS stopped", kWaitMs, *asked + 1)) << bridge->Output();
    }
    StopBoth();

    std::vector<std::string> expected;
    if (c.ending) expected.push_back(c.ending);
    if (c.next) expected.push_back("RECEIPT CLOSED number=" + std::to_string(c.next));
    EXPECT_EQ(Journal("RECEIPT C"), expected) << JournalText();
    bridge.reset();
    printer.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, PrinterTest, ::testing::Values(Link::Tcp, Link::Pty), LinkName);

}  // namespace
