// The article transfer through the real binaries: brelint articles
// push / pull / clear-device against brelint-devsim on a pseudo-terminal
// (the cash registers) and over loopback TCP (the fiscal printer), and
// IK.sys dropped into a running headless bridge.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/support.h"

using namespace e2e;

namespace {

constexpr int kWaitMs = 60000;

std::string Pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }
std::string Zeros(long long v, size_t width) {
  std::string s = std::to_string(v);
  return std::string(width - s.size(), '0') + s;
}

struct TransferTest : ::testing::TestWithParam<int> {
  TempDir dir;
  std::unique_ptr<Child> device;
  std::string link;  // BRELINT_COM1=... or BRELINT_TCP_PORT=...

  int model() const { return GetParam(); }

  // The device, with what its script says, and the configuration for it.
  void Prepare(const std::string& script = "") {
    ASSERT_FALSE(dir.path.empty());
    MakeFolders(dir);
    // Unpaced: a whole memory at wire speed takes minutes (bench/ measures it).
    std::vector<std::string> args{"--model", std::to_string(model()), "--factory", "123456", "--no-pace"};
    if (!script.empty()) {
      WriteFile(dir / "device.script", script);
      args.insert(args.end(), {"--script", dir / "device.script"});
    }
    if (model() == 4) {
      args.insert(args.end(), {"--tcp", "0"});
      device = std::make_unique<Child>(DEVSIM_BIN, args, dir.path);
      auto line = device->WaitForLine("TCP 127.0.0.1:", 10000);
      ASSERT_TRUE(line) << device->Output();
      link = "BRELINT_TCP_PORT=" + device->Lines()[*line].substr(std::string("TCP 127.0.0.1:").size());
    } else {
      args.push_back("--pty");
      device = std::make_unique<Child>(DEVSIM_BIN, args, dir.path);
      auto line = device->WaitForLine("PTY ", 10000);
      ASSERT_TRUE(line) << device->Output();
      link = "BRELINT_COM1=" + device->Lines()[*line].substr(4);
    }
    const std::vector<std::string> set =
        ConfigSet(dir, model(), {"Konekcija=" + std::string(model() == 4 ? "1" : "0"), "IP=127.0.0.1"});
    std::string out;
    ASSERT_EQ(RunToEnd(BRELINT_BIN, set, dir.path, &out), 0) << out;
  }
  void TearDown() override {
    if (device) device->Stop();
  }

  // brelint with the device's link; the exit code, and what it wrote.
  int Brelint(const std::vector<std::string>& args, std::string* output = nullptr) {
    Child child(BRELINT_BIN, args, dir.path, {link, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
    std::optional<int> code = child.WaitExit(kWaitMs);
    if (!code) child.Stop();
    child.JoinOutput();
    if (output) *output = child.Output();
    return code.value_or(-1);
  }

  // The table as its text file shows it, read back through export.
  std::string Table() {
    std::string out;
    EXPECT_EQ(Brelint({"articles", "export", dir / "table.txt"}, &out), 0) << out;
    return ReadFile(dir / "table.txt");
  }

  // Rows every model holds; codes equal to the bar codes, as a read gives them.
  void Import(bool withFirstPosition) {
    const size_t w = model() == 4 || model() == 5 ? 5 : 4;
    const int first = model() == 1 || model() == 5 ? 0 : 1;
    std::string text;
    auto row = [&](int sifra, const std::string& code, const std::string& name, long long price, int tax) {
      text +=
          Zeros(sifra, w) + Pad(code, 13) + Pad(name, 33) + Zeros(price, 9) + Pad(code, 13) + Zeros(tax, 2) + "\r\n";
    };
    if (withFirstPosition) row(first, "3860001234567", "PRVI", 100, 1);
    row(first + 1, "3860001234568", "SOK", 12050, 2);
    row(first + 5, "0000000004711", "MLEKO", 5000, 0);
    WriteFile(dir / "in.txt", text);
    std::string out;
    ASSERT_EQ(Brelint({"articles", "import", dir / "in.txt"}, &out), 0) << out;
  }
};

TEST_P(TransferTest, PushThenPullGivesTheTableBack) {
  Prepare();
  Import(false);
  const std::string before = Table();
  std::string out;
  ASSERT_EQ(Brelint({"articles", "push"}, &out), 0) << out;
  ASSERT_EQ(Brelint({"articles", "pull"}, &out), 0) << out;
  EXPECT_EQ(Table(), before);
  if (model() != 4) {
    // Off a terminal, the counter is a line for every hundred positions.
    EXPECT_NE(out.find("err: 1000\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("err: 1001\n"), std::string::npos) << out;
  }
}

TEST_P(TransferTest, ClearDeviceThenPullLeavesOnlyTheTestRow) {
  Prepare();
  Import(true);
  std::string out;
  ASSERT_EQ(Brelint({"articles", "push"}, &out), 0) << out;
  ASSERT_EQ(Brelint({"articles", "clear-device"}, &out), 0) << out;
  // The table after the emptying: its test row alone.
  std::string table = Table();
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1) << table;
  ASSERT_EQ(Brelint({"articles", "pull"}, &out), 0) << out;
  table = Table();
  // Models 2 and 3 keep their test article in position 1; models 1 and 5
  // and the printer clear every position.
  const bool keepsTestArticle = model() == 2 || model() == 3;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), keepsTestArticle ? 1 : 0) << table;
  if (keepsTestArticle) {
    EXPECT_EQ(table.substr(0, 4), "0001");
  }
}

TEST_P(TransferTest, IkSysIntoARunningBridgeEndsAndTheBridgeGoesOn) {
  Prepare();
  Import(true);
  std::string out;
  ASSERT_EQ(Brelint({"articles", "push"}, &out), 0) << out;
  Child bridge(BRELINT_BIN, {"--headless"}, dir.path, {link, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  ASSERT_TRUE(bridge.WaitForLine("STATUS started", kWaitMs)) << bridge.Output();
  WriteFile(dir / "UKasu/IK.sys", "");
  if (model() == 4) {
    EXPECT_TRUE(WaitForFile(dir / "Arhiva", kWaitMs));
    bool archived = false;
    for (int i = 0; i < 600 && !archived; ++i) {
      for (const auto& day : stdfs::directory_iterator(dir / "Arhiva"))
        if (stdfs::exists(day.path() / "IK.sys")) archived = true;
      if (!archived) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(archived) << bridge.Output();
  } else {
    // On a cash register a finished emptying ends in the error folder with
    // an empty description.
    ASSERT_TRUE(WaitForFile(dir / "IzKase/IK.err", kWaitMs)) << bridge.Output();
    EXPECT_TRUE(WaitForFile(dir / "IzKase/IK.sys.opis", kWaitMs));
    EXPECT_EQ(ReadFile(dir / "IzKase/IK.sys.opis"), "\r\n");
  }
  // The bridge takes the next file.
  WriteFile(dir / "UKasu/XX.sys", "");
  EXPECT_TRUE(WaitForFile(dir / "IzKase/XX.err", kWaitMs)) << bridge.Output();
  EXPECT_EQ(bridge.Stop(), 0);
}

// IK.sys that the device refuses ends in the error folder with the reason
// in its description, and the bridge goes on taking files.
TEST_P(TransferTest, ARefusedIkSysEndsInTheErrorFolderWithItsReason) {
  const bool printer = model() == 4;
  Prepare(printer ? "on 0x0F refuse clearing\n" : "daily-report-due\n");
  Import(true);
  Child bridge(BRELINT_BIN, {"--headless"}, dir.path, {link, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  ASSERT_TRUE(bridge.WaitForLine("STATUS started", kWaitMs)) << bridge.Output();
  WriteFile(dir / "UKasu/IK.sys", "");
  ASSERT_TRUE(WaitForFile(dir / "IzKase/IK.err", kWaitMs)) << bridge.Output();
  ASSERT_TRUE(WaitForFile(dir / "IzKase/IK.sys.opis", kWaitMs));
  EXPECT_EQ(ReadFile(dir / "IzKase/IK.sys.opis"),
            printer ? "\r\nBrisanje baze artikala u toku.\r\n"
                    : "\r\nMorate uraditi dnevni izvestaj da bi ispraznili kasu!\r\n");
  WriteFile(dir / "UKasu/XX.sys", "");
  EXPECT_TRUE(WaitForFile(dir / "IzKase/XX.err", kWaitMs)) << bridge.Output();
  EXPECT_EQ(bridge.Stop(), 0);
}

// A device that refuses the emptying, or says nothing to a read: the run
// ends non-zero with the message, and the table keeps its rows.
TEST_P(TransferTest, ARefusalOrASilenceEndsNonZeroWithTheMessage) {
  struct Case {
    const char* script;
    const char* verb;
    const char* message;
  };
  const Case cases[] = {
      {"daily-report-due", "clear-device", "Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!"},
      {"daily-report-due", "clear-device", "Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!"},
      {"on 0x14 silent always", "pull", "Doslo je do greske u komunikaciji!"},
      {"on 0x0F refuse clearing", "clear-device", "Brisanje baze artikala u toku."},
      {"daily-report-due", "clear-device", "Morate uraditi dnevni izvestaj da bi ispraznili kasu!"},
  };
  const Case& c = cases[model() - 1];
  Prepare(std::string(c.script) + "\n");
  Import(true);
  const std::string before = Table();
  std::string out;
  EXPECT_EQ(Brelint({"articles", c.verb}, &out), 1) << out;
  EXPECT_NE(out.find(std::string("brelint: ") + c.message), std::string::npos) << out;
  if (std::string(c.verb) == "clear-device") {
    EXPECT_EQ(Table(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, TransferTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
