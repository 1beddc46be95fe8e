// Receipts through the real brelint, headless, against brelint-devsim on a
// pseudo-terminal: receipt files in, archive and error folders out, and the
// device's journal holding exactly the receipts that were archived.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/support.h"

using namespace e2e;

namespace {

constexpr int kWaitMs = 15000;

const Item kKnown{5000, "HLEB", "8600000000017"};
const Item kNew{6000, "JOGURT", "8600000000048"};

struct ReceiptsTest : ::testing::Test {
  TempDir dir;

  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    for (const char* d : {"Bon", "UKasu", "IzKase", "Arhiva"}) stdfs::create_directory(dir / d);
  }

  void Run(const std::vector<std::string>& args) {
    std::string output;
    ASSERT_EQ(RunToEnd(BRELINT_BIN, args, dir.path, &output), 0) << output;
  }

  // The configuration, and one article known to the local table and to
  // the device alike.
  void Prepare(int model) {
    Run({"config", "set", "Bon=" + (dir / "Bon"), "Komanda=" + (dir / "UKasu"), "Greska=" + (dir / "IzKase"),
         "Arhiva=" + (dir / "Arhiva"), "Model=" + std::to_string(model), "Port=1", "IBFM=123456",
         "IsprazniBonFolder=1"});
    WriteFile(dir / "articles.txt", ArticleLine(model, 1, kKnown));
    Run({"articles", "import", dir / "articles.txt"});
    WriteFile(dir / "device.script", "article 1 price=5000 tax=2 code=8600000000017 name=HLEB\n" + extraScript);
  }

  std::unique_ptr<Device> StartDevice(int model) {
    auto device = std::make_unique<Device>(
        model, dir.path,
        std::vector<std::string>{"--factory", "123456", "--journal", dir / "journal.txt", "--script",
                                 dir / "device.script"});
    return device;
  }

  std::unique_ptr<Child> StartBridge(const std::string& pty, int choice = 1) {
    return std::make_unique<Child>(
        BRELINT_BIN, std::vector<std::string>{"--headless", "--choice=" + std::to_string(choice)}, dir.path,
        std::vector<std::string>{"BRELINT_COM1=" + pty, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  }

  // Drops a receipt file and waits for the file the bridge makes of it.
  // Waits for the result file. For a refusal that is the .err file: the
  // description beside it has been written whole before the move.
  bool Handle(Child& bridge, const std::string& name, const std::string& content, const std::string& result) {
    WriteFile(dir / ("Bon/" + name), content);
    const bool done = WaitForFile(dir / result, kWaitMs);
    EXPECT_TRUE(done) << result << "\n" << bridge.Output();
    return done;
  }

  // Journal lines that start with the word given.
  std::vector<std::string> Journal(const std::string& word) { return JournalLines(dir / "journal.txt", word); }

  std::string extraScript;
};

class EveryModel : public ReceiptsTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryModel, ReceiptsEndInArchiveOrErrorFolderAndTheJournalHoldsTheArchivedOnes) {
  const int model = GetParam();
  const bool numbered = model == 1 || model == 4 || model == 5;
  Prepare(model);
  auto device = StartDevice(model);
  ASSERT_FALSE(device->pty.empty()) << device->child->Output();
  auto bridge = StartBridge(device->pty);
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();

  const std::string day = "Arhiva/" + Today() + "/";
  // Model 2 sells only what its table holds; the others store a new article
  // first.
  const std::vector<Item> first = model == 2 ? std::vector<Item>{kKnown} : std::vector<Item>{kKnown, kNew};
  ASSERT_TRUE(Handle(*bridge, "00001.bon", Receipt(first), day + (numbered ? "00001.1.bon" : "00001.bon")));
  // A file of a header line alone is refused.
  ASSERT_TRUE(Handle(*bridge, "00002.bon", "100010120251230000000007\r\n", "IzKase/00002.err"));
  EXPECT_EQ(ReadFile(dir / "IzKase/00002.opis"), "\r\nU bonu ne postoji nijedan red.\r\n");
  EXPECT_TRUE(WaitForFile(dir / "IzKase/00002.err", kWaitMs));
  std::vector<std::string> sold;
  if (model == 2) {
    ASSERT_TRUE(Handle(*bridge, "00003.bon", Receipt({kNew}), "IzKase/00003.err"));
    EXPECT_EQ(ReadFile(dir / "IzKase/00003.opis"), "\r\nPokusana prodaja artikla koji se ne nalazi u bazi kase!\r\n");
    sold = {"HLEB"};
  } else {
    // The article the first receipt stored is known now.
    ASSERT_TRUE(Handle(*bridge, "00003.bon", Receipt({kNew}), day + (numbered ? "00003.2.bon" : "00003.bon")));
    sold = {"HLEB", "JOGURT", "JOGURT"};
  }
  EXPECT_TRUE(stdfs::is_empty(dir / "Bon"));

  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
  EXPECT_EQ(device->child->Stop(), 0);
  const std::vector<std::string> closed = Journal("RECEIPT CLOSED");
  EXPECT_EQ(closed.size(), model == 2 ? 1u : 2u) << ReadFile(dir / "journal.txt");
  std::vector<std::string> names;
  for (const std::string& line : Journal("SALE ")) names.push_back(line.substr(line.find("name=\"") + 6));
  for (std::string& n : names) n.pop_back();
  EXPECT_EQ(names, sold) << ReadFile(dir / "journal.txt");
  EXPECT_TRUE(Journal("RECEIPT CANCELLED").empty());
}

INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// A refused sale put to the operator: --choice=1 gives the receipt up, and
// the next one is printed.
TEST_F(ReceiptsTest, RefusedSaleGoesToTheErrorFolderOnContinue) {
  extraScript = "on 0x05 negative 0x02 once\n";
  Prepare(5);
  auto device = StartDevice(5);
  ASSERT_FALSE(device->pty.empty()) << device->child->Output();
  auto bridge = StartBridge(device->pty, 1);
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();

  ASSERT_TRUE(Handle(*bridge, "00001.bon", Receipt({kKnown}), "IzKase/00001.err"));
  EXPECT_EQ(ReadFile(dir / "IzKase/00001.opis"), "\r\nGreska prilikom prodaje artikla!\r\n");
  EXPECT_TRUE(bridge->WaitForLine("DIALOG Greska! | Kolicina ili iznos je izvan dozvoljenog opsega.Izaberite neku "
                                  "opciju za nastavak rada. -> Nastavi",
                                  kWaitMs))
      << bridge->Output();
  ASSERT_TRUE(Handle(*bridge, "00002.bon", Receipt({kKnown}), "Arhiva/" + Today() + "/00002.1.bon"));

  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
  EXPECT_EQ(device->child->Stop(), 0);
  EXPECT_EQ(Journal("RECEIPT CLOSED").size(), 1u) << ReadFile(dir / "journal.txt");
}

}  // namespace
