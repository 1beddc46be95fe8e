// The real brelint without windows, configured through its command line and
// run against the simulated device on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "e2e/support.h"

using namespace e2e;

namespace {

constexpr int kWaitMs = 10000;

struct HeadlessTest : ::testing::Test {
  TempDir dir;

  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    MakeFolders(dir);
  }

  // brelint config set with the four folders of the test and the values
  // given.
  void Configure(int model, const std::vector<std::string>& more = {}) {
    std::string output;
    ASSERT_EQ(RunToEnd(BRELINT_BIN, ConfigSet(dir, model, more), dir.path, &output), 0) << output;
  }

  // The bridge on COM1 = the given device path. The computer's clock is
  // never set by a test.
  std::unique_ptr<Child> Bridge(const std::string& com1, std::vector<std::string> args = {}) {
    args.insert(args.begin(), "--headless");
    return std::make_unique<Child>(
        BRELINT_BIN, args, dir.path,
        std::vector<std::string>{"BRELINT_COM1=" + com1, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

// A bridge that cannot start names the cause, the device path or the
// folder; with --once it ends with exit code 1 instead of retrying. The
// instructions window says the cause, not its hints about buttons.
TEST_F(HeadlessTest, AStartThatCannotBeNamesItsCauseAndOnceEndsTheProgram) {
  struct Case {
    const char* name;
    bool device;                // the simulated device on COM1, or a path that is no port
    const char* missingFolder;  // removed before the start
    std::vector<std::string> expected;
  } cases[] = {
      {"wrong port path",
       false,
       nullptr,
       {"LINK failed COM1 = " + (dir / "no-such-port") + ": No such file or directory",
        "DIALOG Brelint v" BRELINT_VERSION " | Uzrok: veza COM1 = " + (dir / "no-such-port") +
            " nije otvorena: No such file or directory -> U redu",
        "STATUS cannot-start veza COM1 = " + (dir / "no-such-port") + " nije otvorena: No such file or directory"}},
      {"archive missing",
       true,
       "Arhiva",
       {"DIALOG Greska !!! | Nisu nadjeni svi potrebni direktorijumi!!! -> U redu",
        "STATUS cannot-start folder arhive ne postoji: " + (dir / "Arhiva")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(1);
    if (c.missingFolder) stdfs::remove(dir / c.missingFolder);
    std::unique_ptr<Device> device = c.device ? std::make_unique<Device>(1, dir.path) : nullptr;
    if (device) {
      ASSERT_FALSE(device->pty.empty());
    }
    auto bridge = Bridge(device ? device->pty : dir / "no-such-port", {"--once"});
    EXPECT_EQ(bridge->WaitExit(kWaitMs), 1) << bridge->Output();
    bridge->JoinOutput();
    std::vector<std::string> lines = bridge->Lines();
    // The link that did open is named before the start's refusal.
    if (device) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "LINK open Tessaro COM1 = " + device->pty);
      lines.erase(lines.begin());
    }
    EXPECT_EQ(lines, c.expected) << bridge->Output();
    EXPECT_FALSE(Has(bridge->Lines(), "STATUS started")) << bridge->Output();
    EXPECT_FALSE(Has(bridge->Lines(), "STATUS stopped")) << "not before a first start\n" << bridge->Output();
    if (c.missingFolder) stdfs::create_directory(dir / c.missingFolder);
  }
}

// Without --once the bridge tries again every 10 s, saying the cause only
// when it changes, and starts once the folder is back.
TEST_F(HeadlessTest, TheBridgeRetriesUntilTheFolderIsBack) {
  Configure(1);
  stdfs::remove(dir / "Arhiva");
  Device device(1, dir.path);
  ASSERT_FALSE(device.pty.empty());
  auto bridge = Bridge(device.pty);
  const std::string cause = "STATUS cannot-start folder arhive ne postoji: " + (dir / "Arhiva");
  ASSERT_TRUE(bridge->WaitForLine(cause, kWaitMs)) << bridge->Output();
  // One retry has gone by with the same cause.
  std::this_thread::sleep_for(std::chrono::milliseconds(10500));
  stdfs::create_directory(dir / "Arhiva");
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", 12000)) << bridge->Output();
  const std::vector<std::string> lines = bridge->Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), cause), 1) << bridge->Output();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "LINK open Tessaro COM1 = " + device.pty), 1) << bridge->Output();
  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
}

TEST_F(HeadlessTest, ARefusedCommandFileGoesToTheErrorFolderWithItsDescription) {
  Configure(1);
  Device device(1, dir.path);
  ASSERT_FALSE(device.pty.empty());
  auto bridge = Bridge(device.pty);
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();

  WriteFile(dir / "UKasu/XX.sys", "1\r\n");
  // The description is written whole before the file is moved beside it.
  ASSERT_TRUE(WaitForFile(dir / "IzKase/XX.err", kWaitMs)) << bridge->Output();
  EXPECT_EQ(ReadFile(dir / "IzKase/XX.sys.opis"), "\r\nNepoznata komanda!\r\n");
  EXPECT_EQ(ReadFile(dir / "IzKase/XX.err"), "1\r\n");
  EXPECT_FALSE(stdfs::exists(dir / "UKasu/XX.sys"));
  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();
}

// The command line's manners: the version and the usage on request, an
// option not understood named in the message, and one word for a file in
// every usage text. None of them starts a bridge.
TEST_F(HeadlessTest, TheCommandLineNamesWhatItDoesNotUnderstand) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> shown;
  } cases[] = {
      {{"--version"}, 0, {"Brelint v" BRELINT_VERSION}},
      {{"--help"}, 0, {"brelint status", "--once", "--restart-after=SEKUNDE", "articles export FAJL"}},
      {{"--headless", "--bogus"}, 2, {"brelint: nepoznata opcija: --bogus", "Upotreba:"}},
      {{"--headless", "--restart-after=soon"}, 2, {"nepoznata opcija: --restart-after=soon"}},
      {{"articles"}, 2, {"articles export FAJL | brelint articles import FAJL"}},
      {{"status", "now"}, 2, {"Upotreba: brelint status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::string output;
    EXPECT_EQ(RunToEnd(BRELINT_BIN, c.args, dir.path, &output), c.code) << output;
    for (const std::string& text : c.shown) EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
    EXPECT_EQ(output.find("DATOTEKA"), std::string::npos) << output;
    EXPECT_FALSE(stdfs::exists(dir / "brelint.status")) << "no bridge ran";
  }
}

TEST_F(HeadlessTest, SignalsCloseAsTheMainWindowDoesAndExitCleanly) {
  // Model 5 asks on closing whether to leave its fiscal printer mode; "Da"
  // sends the one frame that does it.
  struct Case {
    int signal;
    bool leave;
  } cases[] = {{SIGTERM, true}, {SIGTERM, false}, {SIGINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.leave ? " Da" : " Ne"));
    Configure(5);
    Device device(5, dir.path);
    ASSERT_FALSE(device.pty.empty());
    auto bridge = Bridge(device.pty, {c.leave ? "--confirm=yes" : "--confirm=no", "--trace"});
    ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();
    bridge->Signal(c.signal);
    EXPECT_EQ(bridge->WaitExit(kWaitMs), 0) << bridge->Output();
    bridge->JoinOutput();
    EXPECT_TRUE(Has(bridge->Lines(), std::string("DIALOG Potvrda! | Da li zelite da izadjete iz rezima fiskalnog "
                                                 "stampaca? -> ") +
                                         (c.leave ? "Da" : "Ne")))
        << bridge->Output();
    const std::vector<std::string> trace = bridge->ErrorLines();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("TX ", 0) == 0; }),
              c.leave ? 1 : 0)
        << bridge->Output();
  }
}

}  // namespace

namespace {

// The fiscal printer over loopback TCP: Start connects, asks for the status
// and the printer's answer comes back through the reader, byte by byte; a
// printer that cannot be reached shows the instructions window instead.
TEST_F(HeadlessTest, ThePrinterIsReachedOverTcp) {
  Configure(4, {"Konekcija=1", "IP=127.0.0.1"});
  Child printer(DEVSIM_BIN, {"--model", "4", "--tcp", "0", "--factory", "123456"}, dir.path);
  auto line = printer.WaitForLine("TCP 127.0.0.1:", kWaitMs);
  ASSERT_TRUE(line) << printer.Output();
  const std::string port = printer.Lines()[*line].substr(std::string("TCP 127.0.0.1:").size());

  Child bridge(BRELINT_BIN, {"--headless", "--trace"}, dir.path,
               {"BRELINT_TCP_PORT=" + port, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  ASSERT_TRUE(bridge.WaitForLine("STATUS started", kWaitMs)) << bridge.Output();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  auto traced = [&](const std::string& start) {
    const std::vector<std::string> lines = bridge.ErrorLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  // The status request: long frame of the printer family, command 0x0D.
  while (!(traced("TX TCP aa 04 01 12 34 56") && traced("RX TCP aa")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(traced("TX TCP aa 04 01 12 34 56")) << bridge.Output();
  EXPECT_TRUE(traced("RX TCP aa")) << bridge.Output();
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.WaitExit(kWaitMs), 0) << bridge.Output();
  EXPECT_EQ(printer.Stop(), 0) << printer.Output();

  EXPECT_TRUE(bridge.WaitForLine("LINK open Lumora 127.0.0.1:" + port, kWaitMs)) << bridge.Output();

  // No printer on that port any more.
  Child alone(BRELINT_BIN, {"--headless"}, dir.path,
              {"BRELINT_TCP_PORT=" + port, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path});
  EXPECT_TRUE(alone.WaitForLine("LINK failed 127.0.0.1:" + port + ": Connection refused", kWaitMs)) << alone.Output();
  EXPECT_TRUE(alone.WaitForLine("DIALOG Brelint v" BRELINT_VERSION " | Uzrok: veza 127.0.0.1:" + port +
                                    " nije otvorena: Connection refused -> U redu",
                                kWaitMs))
      << alone.Output();
  alone.Signal(SIGTERM);
  EXPECT_EQ(alone.WaitExit(kWaitMs), 0) << alone.Output();
}

// The trace file beside --trace: the same lines, each with its time stamp,
// rotated at the limit the environment sets.
TEST_F(HeadlessTest, TheTraceFileHoldsTheTracedLinesStampedAndRotates) {
  Configure(1);
  Device device(1, dir.path);
  ASSERT_FALSE(device.pty.empty());
  const std::string trace = dir / "trace.log";
  auto bridge = std::make_unique<Child>(
      BRELINT_BIN, std::vector<std::string>{"--headless", "--trace", "--trace-file=" + trace}, dir.path,
      std::vector<std::string>{"BRELINT_COM1=" + device.pty, "BRELINT_SET_CLOCK=0", "HOME=" + dir.path,
                               "BRELINT_TRACE_FILE_LIMIT=400"});
  ASSERT_TRUE(bridge->WaitForLine("STATUS started", kWaitMs)) << bridge->Output();
  WriteFile(dir / "Bon/00001.bon", Receipt({{5000, "HLEB", "8600000000017"}, {6000, "JOGURT", "8600000000048"}}));
  ASSERT_TRUE(WaitForFile(dir / ("Arhiva/" + Today() + "/00001.1.bon"), kWaitMs)) << bridge->Output();
  EXPECT_EQ(bridge->Stop(), 0) << bridge->Output();

  std::vector<std::string> traced;
  for (const std::string& l : bridge->ErrorLines())
    if (l.rfind("TX ", 0) == 0 || l.rfind("RX ", 0) == 0) traced.push_back(l);
  ASSERT_FALSE(traced.empty());
  ASSERT_TRUE(stdfs::exists(trace + ".1")) << "a receipt takes more than 400 bytes of trace";
  EXPECT_FALSE(stdfs::exists(trace + ".5"));
  std::vector<std::string> kept;
  for (int i = 4; i >= 0; --i) {
    const std::string file = i == 0 ? trace : trace + "." + std::to_string(i);
    if (!stdfs::exists(file)) continue;
    EXPECT_LE(stdfs::file_size(file), 400u) << file;
    std::istringstream in(ReadFile(file));
    for (std::string l; std::getline(in, l);) kept.push_back(l);
  }
  // The newest lines are kept, each the traced line behind its stamp.
  ASSERT_LE(kept.size(), traced.size());
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string& line = kept[i];
    ASSERT_TRUE(line.size() > 24 && std::regex_match(line.substr(0, 24), stamp)) << line;
    EXPECT_EQ(line.substr(24), traced[traced.size() - kept.size() + i]);
  }
}

}  // namespace
