// The bridge's work through the window seam alone: no window is built, and
// what the operator would see is what the recording seam holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cashregister/Answers.h"
#include "core/MainForm.h"
#include "platform/FileSystem.h"
#include "platform/VirtualLoop.h"
#include "platform/testing/ScriptedHost.h"
#include "platform/testing/TestDevices.h"
#include "support/RecordingWindows.h"

namespace {

TEST(NoWindows, ASilentDrawerCommandEndsInTheErrorFolderWithItsMessage) {
  char tmpl[] = "/tmp/brelint-nowindows-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so the template has to be a writable
  // array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path root = tmpl;
  for (const char* d : {"Bon", "UKasu", "IzKase", "Arhiva"}) std::filesystem::create_directory(root / d);
  // The file is created empty, so its name alone tells the bridge which command to send.
  std::ofstream(root / "UKasu" / "OF.sys").close();

  platform::VirtualLoop loop;
  platform::testing::ScriptedHost host;
  platform::DiskFileSystem disk;
  platform::testing::TestClock clock{loop, {2025, 1, 1, 8, 0, 0, 0}};
  // Nothing is ever delivered through this port, so each frame the bridge writes stays unanswered.
  platform::testing::FakeSerialPort port;
  platform::testing::FakeTcpClient tcp;
  platform::testing::TestRandom rnd;
  Env env{loop, host, disk, clock, port, tcp, rnd, root.string()};
  {
    // The inner block ends the form's life before the folders it works in are removed.
    TForm1 f(env);
    testsupport::RecordingWindows windows;
    windows.live.serialLink = true;
    windows.live.receiptFolder = (root / "Bon").string();
    windows.live.commandFolder = (root / "UKasu").string();
    windows.live.errorFolder = (root / "IzKase").string();
    windows.live.archiveFolder = (root / "Arhiva").string();
    f.windows = &windows;
    // Both timers are wired by hand: one polls the folders, the other re-sends an unanswered
    // frame.
    f.Timer.OnTimer = [&f] { f.TimerTimer(); };
    f.TimerKasa.OnTimer = [&f] { f.TimerKasaTimer(); };
    cashregister::InstallSilenceHandlers(f);
    f.modelIndex = 1;
    f.factoryNumber = "000001";
    port.SetPortName("COM1");
    f.OpenSerial();
    // The started state is set directly, after the port is open, because the first poll tick can
    // already send.
    f.running = 1;
    f.Timer.SetEnabled(true);

    // Sends go out about 3000 ms apart and the command is given up 3000 ms after the fourth, so
    // roughly 12000 ms pass; 15000 leaves room for the poll's first tick.
    loop.Advance(15000);

    EXPECT_EQ(port.writes.size(), 4u) << "the drawer frame and its three re-sends";
    // Comparing the whole list also proves that the message came once and nothing else was shown.
    EXPECT_EQ(windows.shown, std::vector<std::string>{"Greska|Doslo je do greske u komunikaciji!"});
    EXPECT_FALSE(std::filesystem::exists(root / "UKasu" / "OF.sys"));
    // The command file keeps its base name and changes its extension on the way to the error
    // folder.
    EXPECT_TRUE(std::filesystem::exists(root / "IzKase" / "OF.err"));
    EXPECT_TRUE(f.Timer.Enabled()) << "the poll goes on";
    EXPECT_EQ(std::count(windows.calls.begin(), windows.calls.end(), "ready"), 1);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
