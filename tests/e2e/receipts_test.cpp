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
    MakeFolders(dir);
  }

  void Run(const std::vector<std::string>& args) {
    std::string output;
    ASSERT_EQ(RunToEnd(BRELINT_BIN, args, dir.path, &output), 0) << output;
  }

  // The configuration, and one article known to the local table and to
  // the device alike.
  void Prepare(int model) {
    Run(ConfigSet(dir, model));
    WriteFile(dir / "articles.txt", ArticleLine(model, 1, kKnown));
    Run({"articles", "import", dir / "articles.txt"});
    WriteFile(dir / "device.script", "article 1 price=5000 tax=2 code=8600000000017 name=HLEB\n" + extraScript);
  }

  std::unique_ptr<Device> StartDevice(int model) {
    auto device =
        std::make_unique<Device>(model, dir.path,
                                 std::vector<std::string>{"--factory", "123456", "--journal", dir / "journal.txt",
                                                          "--script", dir / "device.script"});
    return device;
  }

  std::unique_ptr<Child> StartBridge(const std::string& pty, int choice = 1, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--headless", "--choice=" + std::to_string(choice)};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<Child>(
        BRELINT_BIN, args, dir.path,
        std::vector<std::string>{"BRELINT_COM1=" + pty, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  }

  // `brelint status` in the working directory: its exit code, and its
  // output into output.
  int Status(std::string& output) { return RunToEnd(BRELINT_BIN, {"status"}, dir.path, &output); }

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
  // Every model reports the end of a file alike.
  EXPECT_TRUE(
      bridge->WaitForLine(std::string("FILE 00001.bon archived ") + (numbered ? "00001.1.bon" : "00001.bon"), kWaitMs))
      << bridge->Output();
  // A file of a header line alone is refused.
  ASSERT_TRUE(Handle(*bridge, "00002.bon", "100010120251230000000007\r\n", "IzKase/00002.err"));
  EXPECT_EQ(ReadFile(dir / "IzKase/00002.opis"), "\r\nU bonu ne postoji nijedan red.\r\n");
  EXPECT_TRUE(bridge->WaitForLine("FILE 00002.bon rejected U bonu ne postoji nijedan red.", kWaitMs))
      << bridge->Output();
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
  EXPECT_TRUE(
      bridge->WaitForLine("DIALOG Greska! | Kolicina ili iznos je izvan dozvoljenog opsega.Izaberite neku "
                          "opciju za nastavak rada. -> Nastavi",
                          kWaitMs))
      << bridge->Output();
  ASSERT_TRUE(Handle(*bridge, "00002.bon", Receipt({kKnown}), "Arhiva/" + Today() + "/00002.1.bon"));

  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
  EXPECT_EQ(device->child->Stop(), 0);
  EXPECT_EQ(Journal("RECEIPT CLOSED").size(), 1u) << ReadFile(dir / "journal.txt");
}

// A printed receipt whose move fails (today's folder in the archive is a
// link, which is never followed) stays in its folder: it is listed with the
// folder and the cause, the bridge stops saying why and `brelint status`
// shows both. Started again after --restart-after, the default of
// --interrupted gives the receipt up into the error folder unprinted.
TEST_F(ReceiptsTest, AFailedMoveStopsTheBridgeWithItsCauseAndTheRestartSettlesTheFile) {
  Prepare(1);
  stdfs::create_directory(dir / "elsewhere");
  stdfs::create_directory_symlink(dir / "elsewhere", dir / ("Arhiva/" + Today()));
  auto device = StartDevice(1);
  ASSERT_FALSE(device->pty.empty()) << device->child->Output();
  auto bridge = StartBridge(device->pty, 1, {"--restart-after=3"});
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();

  WriteFile(dir / "Bon/00001.bon", Receipt({kKnown}));
  const std::string cause = (dir / "Arhiva") + " (dnevni folder je simbolicka veza)";
  ASSERT_TRUE(bridge->WaitForLine("FILE 00001.bon not-moved " + cause, kWaitMs)) << bridge->Output();
  const auto stopped = bridge->WaitForLine("STATUS stopped Greska Fajl 00001.bon nije moguce premestiti u folder " +
                                               cause + ". Rad je zaustavljen. Proverite folder i pritisnite Start.",
                                           kWaitMs);
  ASSERT_TRUE(stopped) << bridge->Output();
  std::string status;
  EXPECT_EQ(Status(status), 1) << status;
  EXPECT_NE(status.find("Stanje: zaustavljen"), std::string::npos) << status;
  EXPECT_NE(status.find("00001.bon  nije premesten u " + cause + ", rad zaustavljen"), std::string::npos) << status;
  EXPECT_NE(status.find(", nije premesteno 1"), std::string::npos) << status;
  EXPECT_TRUE(stdfs::exists(dir / "Bon/00001.bon"));
  EXPECT_TRUE(stdfs::is_empty(dir / "elsewhere"));

  ASSERT_TRUE(
      bridge->WaitForLine("FILE 00001.bon rejected Rad mosta je prekinut dok je uredjaj radio na ovom fajlu. "
                          "Proverite na uredjaju da li je odstampan.",
                          kWaitMs, *stopped + 1))
      << bridge->Output();
  EXPECT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs, *stopped + 1)) << bridge->Output();
  EXPECT_TRUE(WaitForFile(dir / "IzKase/00001.err", kWaitMs));
  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
  EXPECT_EQ(device->child->Stop(), 0);
  EXPECT_EQ(Journal("RECEIPT CLOSED").size(), 1u) << "printed once" << ReadFile(dir / "journal.txt");
}

// A sale the device never answers: after one answer period the bridge
// says it waits, after four sends the operator decides. "Nastavi" archives
// the receipt under number 0 and goes on; "Zaustavi" gives it up into the
// error folder and stops, and --restart-after starts the bridge again.
// `brelint status` follows it all, and a second bridge is refused meanwhile.
class SilentDevice : public ReceiptsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SilentDevice, TheWaitTheGivingUpAndTheStatusAreReported) {
  const int choice = GetParam();
  extraScript = "on 0x0B silent 4\n";
  Prepare(1);
  auto device = StartDevice(1);
  ASSERT_FALSE(device->pty.empty()) << device->child->Output();
  auto bridge = StartBridge(device->pty, choice, {"--restart-after=1"});
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();
  std::string status;
  EXPECT_EQ(Status(status), 0) << status;
  EXPECT_NE(status.find("Stanje: radi"), std::string::npos) << status;
  EXPECT_NE(status.find("Veza: Tessaro, COM1 = " + device->pty), std::string::npos) << status;

  // A second bridge, and a report that would drive the same device.
  for (const std::vector<std::string>& second : {std::vector<std::string>{"--headless"}, {"report", "daily"}}) {
    std::string output;
    EXPECT_EQ(RunToEnd(BRELINT_BIN, second, dir.path, &output), 1) << output;
    EXPECT_NE(output.find("vec radi Brelint (pid " + std::to_string(bridge->Pid()) + ")"), std::string::npos) << output;
  }

  WriteFile(dir / "Bon/00001.bon", Receipt({kKnown}));
  ASSERT_TRUE(bridge->WaitForLine("STATUS waiting 00001.bon", kWaitMs)) << bridge->Output();
  EXPECT_EQ(Status(status), 1) << status;
  EXPECT_NE(status.find("Stanje: ceka uredjaj, u obradi 00001.bon"), std::string::npos) << status;

  if (choice == 1) {
    ASSERT_TRUE(bridge->WaitForLine("FILE 00001.bon given-up uredjaj ne odgovara, u arhivi 00001.0.bon", 20000))
        << bridge->Output();
    EXPECT_TRUE(WaitForFile(dir / ("Arhiva/" + Today() + "/00001.0.bon"), kWaitMs));
    EXPECT_TRUE(bridge->WaitForLine("STATUS running", kWaitMs)) << bridge->Output();
  } else {
    ASSERT_TRUE(
        bridge->WaitForLine("FILE 00001.bon given-up operater je izabrao Zaustavi, u folderu gresaka 00001.err", 20000))
        << bridge->Output();
    const auto stopped =
        bridge->WaitForLine("STATUS stopped Zaustavi: Greska! Doslo je do prekida u kominikaciji.", kWaitMs);
    ASSERT_TRUE(stopped) << bridge->Output();
    EXPECT_EQ(Status(status), 1) << status;
    EXPECT_NE(status.find("prekinut (Zaustavi), u greskama 00001.err"), std::string::npos) << status;
    EXPECT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs, *stopped + 1)) << bridge->Output();
  }
  EXPECT_EQ(Status(status), 0) << status;
  EXPECT_NE(status.find("Danas: arhivirano 0, odbijeno 0, bez odgovora " + std::string(choice == 1 ? "1" : "0") +
                        ", prekinuo operater " + (choice == 1 ? "0" : "1")),
            std::string::npos)
      << status;

  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
  EXPECT_EQ(Status(status), 3) << status;
  EXPECT_NE(status.find("Brelint ne radi u ovom direktorijumu."), std::string::npos) << status;
}

INSTANTIATE_TEST_SUITE_P(Choices, SilentDevice, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Nastavi" : "Zaustavi"; });

}  // namespace
