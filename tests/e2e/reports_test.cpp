// brelint report against brelint-devsim --model 4 on loopback TCP: the
// report is printed into the printer's journal and the command ends once
// the printer reports it through; a refused order ends at once with its
// message.
#include <gtest/gtest.h>

#include "e2e/support.h"

using namespace e2e;

namespace {

constexpr int kWaitMs = 10000;
// The bridge waits 10 s after the printer's confirmation before it asks.
constexpr int kReportMs = 40000;

struct ReportCommand : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Child> printer;
  std::string port;

  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    MakeFolders(dir);
    std::string output;
    ASSERT_EQ(RunToEnd(BRELINT_BIN, ConfigSet(dir, 4, {"Konekcija=1", "IP=127.0.0.1"}), dir.path, &output), 0)
        << output;
    printer = std::make_unique<Child>(
        DEVSIM_BIN,
        std::vector<std::string>{"--model", "4", "--tcp", "0", "--factory", "123456", "--journal", dir / "journal.txt"},
        dir.path);
    const auto line = printer->WaitForLine("TCP 127.0.0.1:", kWaitMs);
    ASSERT_TRUE(line) << printer->Output();
    port = printer->Lines()[*line].substr(std::string("TCP 127.0.0.1:").size());
  }

  void TearDown() override {
    if (printer) {
      EXPECT_EQ(printer->Stop(), 0) << printer->Output();
    }
  }

  // brelint report with the words given; its exit code, and its output in
  // output.
  int Report(const std::vector<std::string>& words, std::string& output) {
    std::vector<std::string> args{"report"};
    args.insert(args.end(), words.begin(), words.end());
    Child bridge(
        BRELINT_BIN, args, dir.path,
        {"BRELINT_TCP_PORT=" + port, "BRELINT_SET_CLOCK=0", "BRELINT_DATE_FORMAT=%d.%m.%Y", "HOME=" + dir.path});
    const std::optional<int> code = bridge.WaitExit(kReportMs);
    if (!code) bridge.Stop();
    bridge.JoinOutput();
    output = bridge.Output();
    return code.value_or(-1);
  }

  std::string Journal() const { return ReadFile(dir / "journal.txt"); }
};

TEST_F(ReportCommand, DailyReportIsPrintedAndARefusedOrderEndsWithItsMessage) {
  std::string output;
  ASSERT_EQ(Report({"daily"}, output), 0) << output;
  EXPECT_NE(Journal().find("REPORT kind=0 first=0 last=0\n"), std::string::npos) << Journal();

  // Checked before anything is sent: the printer prints nothing more.
  const std::string before = Journal();
  EXPECT_EQ(Report({"departments", "1", "17"}, output), 1) << output;
  EXPECT_NE(output.find("err: brelint: Vrednost parametra mora biti izmedju 1 i 16!"), std::string::npos) << output;
  EXPECT_EQ(Journal(), before);

  EXPECT_EQ(Report({"weekly"}, output), 2) << output;
}

TEST_F(ReportCommand, PeriodicReportSendsTheDaysAsYymmdd) {
  std::string output;
  ASSERT_EQ(Report({"periodic", "01.03.2024", "15.03.2024"}, output), 0) << output;
  EXPECT_NE(Journal().find("REPORT kind=2 first=240301 last=240315\n"), std::string::npos) << Journal();
}

}  // namespace
