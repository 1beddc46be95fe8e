// The main window: Start with its checks in order, Stop, the buttons that
// open the other windows, the tray icon and closing.
#include <gmock/gmock.h>

#include "unit/config/BridgeFixture.h"

using namespace bridge_test;
using ::testing::ElementsAre;

namespace {

// Runs the whole program against the fixture's serial port, TCP link and host, and judges it by
// what those recorded: port and connection state, messages shown, windows opened. Most tests call
// StartProgram, which leaves the bridge started, so those that try Start press Stop first.
struct MainWindowTest : BridgeFixture {
  void SetUp() override {
    BridgeFixture::SetUp();
    MakeFolders();
  }

  // Stores a complete record for a model on a link (0 serial, 1 TCP) and
  // starts the program on it: the startup load ends with Start.
  void StartProgram(int model, int link = 0, int emptying = 1) {
    // The first Build gives a form to store the record through. The file has to be saved before
    // the second Build, whose Run is to load the record from disk as at a real startup.
    Build();
    StoreRecord(model, link, emptying);
    f().SetKonfiguracija.SaveToFile(Path("Konfiguracija.dat"));
    Build();
    app->Run();
  }

  // The visible one of Start and Stop, and the state the window shows.
  std::string State() {
    // With both buttons visible this gives "StartStop", with neither an empty beginning, so a
    // wrong pair fails the comparison just as a wrong state does.
    std::string s = f().BtnStart.Visible() ? "Start" : "";
    if (f().BtnStart1.Visible()) s += "Stop";
    s += f().running ? " running" : " stopped";
    s += f().Timer.Enabled() ? " polling" : "";
    // One disabled button of the three is enough for "locked". A state without the word therefore
    // proves that all three are enabled, while "locked" does not prove that all are disabled.
    if (!f().BitBtn1.Enabled() || !f().BtnKonfig.Enabled() || !f().BtnIzvestaji.Enabled()) s += " locked";
    return s;
  }
};

TEST_F(MainWindowTest, StartAndStopSwitchTheButtonsThePollAndThePort) {
  StartProgram(1);
  EXPECT_EQ(State(), "Stop running polling locked");
  EXPECT_TRUE(port.Connected());

  // Typed while the bridge runs, and checked only after the next Start has read it.
  konf().EdtDuzina.SetText("20");
  f().BtnStart1.Click();
  EXPECT_EQ(State(), "Start stopped");
  EXPECT_FALSE(port.Connected()) << "Stop closes the serial port";

  f().BtnStart.Click();
  EXPECT_EQ(State(), "Stop running polling locked");
  EXPECT_TRUE(port.Connected()) << "Start opens it again";
  EXPECT_EQ(f().nameLength, 20) << "the name length is read at Start";

  // The short stop, reached only from code: stopped, the port stays open.
  f().BtnStartClick();
  // BtnStartClick called directly stops the bridge, whereas BtnStart.Click() above started it: the
  // two are not interchangeable.
  EXPECT_EQ(State(), "Start stopped");
  EXPECT_TRUE(port.Connected());
}

TEST_F(MainWindowTest, StartRefusesInTheOrderOfItsChecksAndStaysStopped) {
  // Each case spoils something after a full stop and expects exactly one message, so a check that
  // ran on after the first refusal would fail the test.
  struct Case {
    const char* name;
    std::function<void(MainWindowTest&)> arrange;
    std::string message;
    bool portOpenAfter;
  } cases[] = {
      {"port fails", [](MainWindowTest& t) { t.port.openError = "no such device"; },
       "GRESKA|Problem u otvaranju porta.", false},
      {"port opens closed", [](MainWindowTest& t) { t.port.openStaysClosed = true; },
       "GRESKA|Problem u otvaranju porta.", false},
      // Even with a folder missing, the empty field is named first.
      {"field empty",
       [](MainWindowTest& t) {
         t.konf().EdtBroj.SetText("");
         stdfs::remove(t.Path("Arhiva"));
       },
       "Greska !!!|Podesite sve parametre!!!", true},
      {"archive missing", [](MainWindowTest& t) { stdfs::remove(t.Path("Arhiva")); },
       "Greska !!!|Nisu nadjeni svi potrebni direktorijumi!!!", true},
      {"receipt folder missing", [](MainWindowTest& t) { stdfs::remove(t.Path("Bon")); },
       "Greska !!!|Nisu nadjeni svi potrebni direktorijumi!!!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartProgram(1);
    f().BtnStart1.Click();
    c.arrange(*this);
    // Taken after the arranging, so that only messages caused by this press of Start are compared.
    const size_t mark = host.shown.size();
    f().BtnStart.Click();
    EXPECT_THAT(MessagesSince(mark), ElementsAre(c.message));
    EXPECT_EQ(State(), "Start stopped");
    EXPECT_EQ(port.Connected(), c.portOpenAfter) << "the port is opened before the field and folder checks";
    // Makes the next case's startup possible again: a folder removed by this case comes back, and
    // create_directory leaves existing ones as they are. The emptied field needs nothing here, as
    // StartProgram stores a complete record anew.
    for (const char* d : {"Bon", "UKasu", "IzKase", "Arhiva"}) stdfs::create_directory(Path(d));
    port.openError.clear();
    port.openStaysClosed = false;
  }
}

TEST_F(MainWindowTest, AFailedConnectionRefusesStart) {
  StartProgram(4, 1);
  f().BtnStart1.Click();
  // Set only after the startup, which needs a working connection to reach the started state that
  // Stop then ends.
  tcp.connectError = "connection refused";
  const size_t mark = host.shown.size();
  f().BtnStart.Click();
  EXPECT_THAT(MessagesSince(mark), ElementsAre("GRESKA|Problem u uspostavljanju konekcije! Proverite kablove"));
  EXPECT_EQ(State(), "Start stopped");
}

TEST_F(MainWindowTest, ANameLengthThatIsNoNumberLeavesTheBridgeStoppedAndTheReceiptsInPlace) {
  StartProgram(1, 0, 2);  // "DA": Start empties the receipt folder
  f().BtnStart1.Click();
  // Written after Stop, since the startup's own Start would already have emptied the folder. That
  // the file survives the next Start shows that the name length is converted before anything is
  // deleted.
  Write(Path("Bon/00001.bon"), "x");
  konf().EdtDuzina.SetText("3a");  // typed and left there by OTKAZ
  const size_t mark = host.shown.size();
  f().BtnStart.Click();
  EXPECT_THAT(MessagesSince(mark), ElementsAre("Error|'3a' is not a valid integer value"));
  EXPECT_EQ(State(), "Start stopped");
  EXPECT_TRUE(Exists(Path("Bon/00001.bon")));
}

TEST_F(MainWindowTest, TheFiscalPrinterStartsPollingOnlyAfterItsStatusAnswer) {
  StartProgram(4);
  EXPECT_EQ(State(), "Stop running locked") << "no poll before the printer has answered";
  // Must end the test when nothing was written, because back() on an empty list is undefined.
  ASSERT_FALSE(port.writes.empty());
  // A long frame carries its command in byte 7, counted from the start byte at 0.
  EXPECT_EQ(static_cast<uint8_t>(port.writes.back()[7]), 0x0D) << "the status request";
}

TEST_F(MainWindowTest, OnlyAFullStopLetsTheReceiptInHandBeTakenAgain) {
  // The short stop has to come first: the full stop leaves 00017.err in IzKase, and in the other
  // order that file would make the short stop's check fail.
  for (bool fullStop : {false, true}) {
    SCOPED_TRACE(fullStop ? "Stop" : "short stop");
    StartProgram(1);
    // The poll has taken this receipt and the device is on it.
    Write(Path("Bon/00017.bon"), "not a receipt\r\n");
    // Set by hand in place of a real poll. While the name stands, the poll passes the file over;
    // the full stop forgets it, so the next poll takes the file, cannot read it as a receipt and
    // writes 00017.err.
    f().receipt.bonFileName = "00017.bon";
    if (fullStop)
      f().BtnStart1.Click();
    else
      f().BtnStartClick();
    f().BtnStart.Click();
    loop.Advance(100);
    EXPECT_EQ(Exists(Path("IzKase/00017.err")), fullStop);
    // After the short stop the receipt is still there, and the next startup must not take it. If
    // the file is already gone, remove returns false and does not throw.
    stdfs::remove(Path("Bon/00017.bon"));
  }
}

TEST_F(MainWindowTest, TheArticleAndReportButtonsCheckTheirLinkFirst) {
  StartProgram(1);
  f().BtnStart1.Click();

  konf().EdtBroj.SetText("");
  size_t mark = host.shown.size();
  f().BitBtn1.Click();
  EXPECT_THAT(MessagesSince(mark), ElementsAre("Greska !!!|Podesite parametre!!!"));

  konf().EdtBroj.SetText("4711");
  port.openError = "busy";
  mark = host.shown.size();
  f().BitBtn1.Click();
  f().BtnIzvestajiClick();
  EXPECT_THAT(MessagesSince(mark),
              ElementsAre("GRESKA|Problem u otvaranju porta.", "GRESKA|Problem u otvaranju porta."));

  port.openError.clear();
  f().receipt.receiptContext = true;
  mark = host.shown.size();
  f().BitBtn1.Click();
  // The article window is recorded like a message, with its title and an empty text. Its being the
  // only entry also shows that no error came before it.
  EXPECT_THAT(MessagesSince(mark), ElementsAre("Artikli|"));
  EXPECT_FALSE(f().receipt.receiptContext) << "device answers belong to the article window";
}

TEST_F(MainWindowTest, TheReportsButtonConnectsAndTheConfigurationButtonClosesThePort) {
  StartProgram(4, 1);
  f().BtnStart1.Click();
  tcp.Disconnect();
  // Counted after the disconnection, so the one further connection can only come from the reports
  // button.
  const int connects = tcp.connects;
  host.On(
      "Izvestaji", "", "", [](platform::TForm& form) { form.Close(); }, 1);
  f().BtnIzvestaji.Click();
  EXPECT_EQ(tcp.connects, connects + 1);
  EXPECT_EQ(host.shown.back().title, "Izvestaji");

  StartProgram(1);
  f().BtnStart1.Click();
  // Stop has closed the port, so it is opened by hand; otherwise the last check would hold without
  // the configuration button doing anything.
  port.Open();
  host.On("Podesavanje parametara", "", "BitBtn2", {}, 1);
  f().BtnKonfig.Click();
  EXPECT_EQ(host.shown.back().title, "Podesavanje parametara");
  EXPECT_FALSE(port.Connected());
}

TEST_F(MainWindowTest, TheTrayIconExistsOnlyWhileMinimisedToTheTray) {
  StartProgram(1);
  f().Minimize();
  EXPECT_FALSE(host.trayIcon) << "without the tray option minimising is ordinary";
  EXPECT_FALSE(host.mainHidden);

  konf().cbTray.SetChecked(true);
  f().Podesi();
  f().Minimize();
  EXPECT_TRUE(host.trayIcon);
  EXPECT_EQ(host.trayTip, "Brelint");
  EXPECT_TRUE(host.mainHidden);

  // 515, the double click, is left out here and tried alone below.
  for (int message : {512, 513, 514, 516, 517}) f().FormMouseMove(message);
  EXPECT_TRUE(host.mainHidden) << "only a double click restores";
  f().FormMouseMove(515);
  EXPECT_FALSE(host.mainHidden);
  EXPECT_FALSE(host.trayIcon);

  f().Minimize();
  f().Vrati1.Click();
  EXPECT_FALSE(host.mainHidden);
  EXPECT_FALSE(host.trayIcon);

  f().Minimize();
  f().FormDestroy();
  EXPECT_FALSE(host.trayIcon);
}

TEST_F(MainWindowTest, ClosingOnModel5AsksBeforeLeavingThePrinterMode) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Da" : "Ne");
    StartProgram(5);
    // The first pass ends with quit set, which would satisfy the second pass's check without any
    // closing.
    host.quit = false;
    host.confirmAnswer = yes;
    const size_t writes = port.writes.size();
    const size_t mark = host.shown.size();
    f().Zatvori1.Click();
    EXPECT_THAT(MessagesSince(mark), ElementsAre("Potvrda!|Da li zelite da izadjete iz rezima fiskalnog stampaca?"));
    // Yes sends exactly one write to the printer, no sends none; the program ends in both cases.
    EXPECT_EQ(port.writes.size(), writes + (yes ? 1 : 0));
    EXPECT_TRUE(host.quit);
  }
}

TEST_F(MainWindowTest, ClosingEndsTheProgramEvenWhenThePrinterModeCannotBeLeft) {
  StartProgram(5);
  // Installed after the startup, whose own writes to the device must succeed.
  port.onWrite = [](const std::string&) { throw platform::Error("write failed"); };
  host.confirmAnswer = true;
  host.quit = false;
  const size_t mark = host.shown.size();
  f().Close();
  EXPECT_THAT(MessagesSince(mark),
              ElementsAre("Potvrda!|Da li zelite da izadjete iz rezima fiskalnog stampaca?", "Error|write failed"));
  EXPECT_TRUE(host.quit);
  port.onWrite = nullptr;
}

TEST_F(MainWindowTest, ClosingDisconnectsTheFiscalPrinter) {
  StartProgram(4, 1);
  // Without a connection to begin with, the check after Close would prove nothing.
  ASSERT_TRUE(tcp.Connected());
  f().Close();
  EXPECT_FALSE(tcp.Connected());
  EXPECT_TRUE(host.quit);
}

TEST_F(MainWindowTest, TheHelpButtonOpensTheHelpFileWhenThereIsOne) {
  StartProgram(1);
  EXPECT_FALSE(f().BitBtn2.Visible());
  f().BitBtn2Click();
  EXPECT_TRUE(host.opened.empty());
  Write(Path("HELPFILE.HLP"), "help");
  f().BitBtn2Click();
  EXPECT_THAT(host.opened, ElementsAre(Path("HELPFILE.HLP")));

  // The program knows its own folder: the help file next to it is the one.
  stdfs::create_directory(Path("bin"));
  Write(Path("bin/HELPFILE.HLP"), "help");
  // Both help files exist now, and the one in the program's folder wins. The list was not cleared,
  // so the first opening is still in it.
  app->env.programDir = Path("bin");
  f().BitBtn2Click();
  EXPECT_THAT(host.opened, ElementsAre(Path("HELPFILE.HLP"), Path("bin") + "/HELPFILE.HLP"));

  // Installed, the program is in bin and its help among the shared files.
  stdfs::remove(Path("bin/HELPFILE.HLP"));
  stdfs::create_directories(Path("share/brelint"));
  Write(Path("share/brelint/Pomoc.html"), "<html></html>");
  host.opened.clear();
  f().BitBtn2Click();
  // The HELPFILE.HLP above bin still exists, so this also shows that the shared folder comes
  // before it. The path is compared as text, with its "/../" unresolved.
  EXPECT_THAT(host.opened, ElementsAre(Path("bin") + "/../share/brelint/Pomoc.html"));
}

}  // namespace
