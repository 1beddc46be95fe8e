/*
 * Drives the settings window and the config command line on a temporary directory and checks what
 * reaches the table file, the running session and the two links. A test creates the windows, on
 * the built-in record or on a file written by Store, acts on them while WhileShown keeps one open,
 * and then reads the file back through a second table. HOME is fixed because the default folders
 * are derived from it. The port tests add a device tree of their own, and the command line tests
 * change into the temporary directory, since the commands find their files there.
 */
#include <unistd.h>

#include <algorithm>

#include "config/ConfigCli.h"
#include "core/ArticleTable.h"
#include "unit/config/BridgeFixture.h"

using namespace bridge_test;
using platform::DataSet;

namespace {

// Fixture for all tests below: fixes HOME, makes the four working folders, and offers helpers to
// store a record, fill the window and read the file.
struct ConfigTest : BridgeFixture {
  std::string savedHome;
  // Kept apart from savedHome because an empty HOME and no HOME at all must be restored
  // differently.
  bool hadHome = false;

  // The base class goes first: it makes the root directory that Path builds on.
  void SetUp() override {
    BridgeFixture::SetUp();
    if (const char* h = getenv("HOME")) {
      hadHome = true;
      // Copied at once, as the pointer from getenv may no longer be valid after the setenv below.
      savedHome = h;
    }
    setenv("HOME", "/home/kasa", 1);
    for (const char* d : {"Bon", "UKasu", "IzKase", "Arhiva"}) stdfs::create_directory(Path(d));
  }
  void TearDown() override {
    if (hadHome)
      setenv("HOME", savedHome.c_str(), 1);
    else
      unsetenv("HOME");
    BridgeFixture::TearDown();
  }

  // Writes Konfiguracija.dat: the built-in record changed by edit. The
  // windows are then created again on it.
  void Store(const std::function<void(DataSet&)>& edit) {
    // Creates a session to get a table with the right fields and a record in it. When a file from
    // an earlier Store is present, edit changes that record instead of the built-in one.
    Build();
    DataSet& t = f().SetKonfiguracija;
    t.First();
    t.Edit();
    edit(t);
    t.Post();
    t.SaveToFile(Path("Konfiguracija.dat"));
    Build();
  }
  // The starting point of the tests that really start the bridge: model 1 with the folders inside
  // the temporary directory. A link of 0 is the serial port, 1 is TCP/IP, and 2 is neither.
  void StoreSerialModel1(int link = 0) {
    Store([&](DataSet& t) {
      t.FieldByName("Bon").SetAsString(Path("Bon"));
      t.FieldByName("Komanda").SetAsString(Path("UKasu"));
      t.FieldByName("Greska").SetAsString(Path("IzKase"));
      t.FieldByName("Arhiva").SetAsString(Path("Arhiva"));
      t.FieldByName("Model").SetAsInteger(1);
      t.FieldByName("Konekcija").SetAsInteger(link);
      t.FieldByName("IsprazniBonFolder").SetAsInteger(1);
    });
  }

  // A complete, valid set of fields for a model on the serial port.
  void FillValid(int model) {
    konf().EdtTraceBon.SetText(Path("Bon"));
    konf().EdtTraceToCam.SetText(Path("UKasu"));
    konf().EdtTraceFromCam.SetText(Path("IzKase"));
    konf().EdtTraceArh.SetText(Path("Arhiva"));
    konf().EdtDuzina.SetText("20");
    konf().EdtBroj.SetText("4711");
    konf().CBPort.SetItemIndex(2);
    konf().CBModel.Pick(model - 1);
    konf().rbCOM.SetChecked(true);
  }

  // The record as a freshly started program reads it.
  std::string Stored(const char* field) {
    // A second table with the same fields loads the file, so a change that exists only in the live
    // table cannot pass for a stored one.
    DataSet copy("copy", f().SetKonfiguracija.FieldDefs());
    copy.LoadFromFile(Path("Konfiguracija.dat"));
    copy.First();
    return copy.FieldByName(field).AsString();
  }
};

TEST_F(ConfigTest, WithoutAFileTheWindowShowsTheBuiltInRecord) {
  Build();
  app->Run();
  EXPECT_EQ(konf().CBModel.Text(), "Lumora");
  EXPECT_EQ(konf().CBPort.Text(), "COM2 = /dev/ttyS1");
  EXPECT_EQ(konf().EdtDuzina.Text(), "33");
  EXPECT_EQ(konf().EdtBroj.Text(), "000000");
  EXPECT_EQ(konf().edtIP.Text(), "0.0.0.0");
  EXPECT_EQ(konf().CBIsprazniBonFolder.Text(), "DA, SA UPOZORENJEM");
  EXPECT_TRUE(konf().rbCOM.Checked());
  EXPECT_FALSE(konf().cbZaokruzi.Checked());
  EXPECT_FALSE(konf().cbZaokruzi.Enabled());
  EXPECT_EQ(konf().EdtTraceBon.Text(), "/home/kasa/Brelint/Bon");
  EXPECT_EQ(konf().EdtTraceToCam.Text(), "/home/kasa/Brelint/UKasu");
  EXPECT_EQ(konf().EdtTraceFromCam.Text(), "/home/kasa/Brelint/IzKase");
  EXPECT_EQ(konf().EdtTraceArh.Text(), "/home/kasa/Brelint/Arhiva");
  EXPECT_EQ(f().modelIndex, 4);
  EXPECT_EQ(f().nameLength, 33);
  EXPECT_EQ(f().factoryNumber, "000000");
  EXPECT_EQ(port.PortName(), "COM2");
  // Showing and applying the built-in record must not write it; the file appears only when
  // something is stored.
  EXPECT_FALSE(Exists(Path("Konfiguracija.dat")));
}

TEST_F(ConfigTest, BuiltInRootFitsTheFolderFields) {
  // 46 characters long. With "/Brelint/Bon" it comes to 58, over the 50 a folder field holds, so
  // the defaults move to the working directory.
  const std::string longHome = "/home/" + std::string(40, 'k');
  struct Case {
    const char* home;  // nullptr: no HOME
    std::string bon;
  } cases[] = {
      {"/home/kasa/", "/home/kasa/Brelint/Bon"},
      {longHome.c_str(), root + "/Brelint/Bon"},  // would pass 50 characters
      {nullptr, root + "/Brelint/Bon"},
  };
  for (const Case& c : cases) {
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    // HOME is read while the program is created, so each case needs a new one after the variable
    // has changed.
    Build();
    f().SetKonfiguracija.First();
    EXPECT_EQ(f().SetKonfiguracija.FieldByName("Bon").AsString(), c.bon) << (c.home ? c.home : "(none)");
  }
}

TEST_F(ConfigTest, StartupLoadResetsTheSessionOnceAndStartsTheBridge) {
  StoreSerialModel1();
  // Everything up to the call of Run is given a value the load has to wipe; otherwise the checks
  // below would pass on a fresh session without any reset.
  f().receipt.bonFileName = "00017.bon";
  f().running = 1;
  f().receipt.receiptInProgress = true;
  f().command.commandActive = true;
  f().link.rxLength = 5;
  f().link.rxBuffer[3] = 0x55;
  f().articleLoop.articleModeOpen = true;
  f().articleLoop.readAllRunning = true;

  app->Run();
  // The generator is seeded once, and the first sequence number is then drawn from 1 to 49.
  EXPECT_EQ(rnd.randomized, 1);
  EXPECT_GE(f().link.frameSequence, 1);
  EXPECT_LE(f().link.frameSequence, 49);
  EXPECT_EQ(f().receipt.bonFileName, "");
  EXPECT_FALSE(f().receipt.receiptInProgress);
  EXPECT_FALSE(f().command.commandActive);
  EXPECT_EQ(f().link.rxLength, 0);
  EXPECT_EQ(f().link.rxBuffer[3], 0);
  EXPECT_FALSE(f().articleLoop.articleModeOpen);
  EXPECT_FALSE(f().articleLoop.readAllRunning);
  EXPECT_EQ(f().Caption(), "Brelint v" BRELINT_VERSION);
  EXPECT_EQ(app->Uputstvo.Caption(), "Brelint v" BRELINT_VERSION);
  EXPECT_EQ(art().BtnKasaWrite.Caption(), "Upis iz grida");
  EXPECT_EQ(app->frmIzvestaji.BtnArtikliBezPon.Caption(), "IZVESTAJ ARTIKLI BEZ PON");
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.PortName(), "COM2");
  EXPECT_EQ(f().running, 1);  // started as if Start had been pressed

  // A modal window closing activates the main window again: no second load.
  f().receipt.bonFileName = "00018.bon";
  // The file name set just before is the probe: a second load would empty it again.
  f().Activate();
  EXPECT_EQ(f().receipt.bonFileName, "00018.bon");
  EXPECT_EQ(rnd.randomized, 1);
}

TEST_F(ConfigTest, StartupLoadShowsTheInstructionsWhenTheLinkFails) {
  // The link can fail in two ways. An error while opening or connecting disables the start,
  // reports and BitBtn1 buttons; a port that stays closed without an error leaves them usable. In
  // every case the bridge must not be running afterwards.
  struct Case {
    const char* what;
    int link;
    bool buttonsEnabled;
    // The instructions name the cause in place of their button hints.
    std::string cause;
  } cases[] = {
      {"opening raises an error", 0, false, "Uzrok: veza COM2 = COM2 nije otvorena: COM2: no such device"},
      {"port only stays closed", 0, true, "Uzrok: veza COM2 = COM2 nije otvorena: port je ostao zatvoren"},
      {"connection refused", 1, false, "Uzrok: veza 0.0.0.0:1024 nije otvorena: connection refused"},
  };
  for (const Case& c : cases) {
    StoreSerialModel1(c.link);
    // The stored record has model 1, which has no TCP/IP, so the refused connection needs the
    // printer model in the file.
    if (c.link == 1) {
      f().SetKonfiguracija.First();
      f().SetKonfiguracija.Edit();
      f().SetKonfiguracija.FieldByName("Model").SetAsInteger(4);
      f().SetKonfiguracija.SaveToFile(Path("Konfiguracija.dat"));
      Build();
    }
    port.openError = c.buttonsEnabled ? "" : "COM2: no such device";
    port.openStaysClosed = c.buttonsEnabled;
    tcp.connectError = "connection refused";
    // Messages pile up in the host over all cases. The mark limits the comparison to those of this
    // start, each written as title, bar, text.
    const size_t mark = host.shown.size();
    app->Run();
    EXPECT_EQ(MessagesSince(mark), std::vector<std::string>{"Brelint v" BRELINT_VERSION "|" + c.cause}) << c.what;
    EXPECT_EQ(f().BtnStart.Enabled(), c.buttonsEnabled) << c.what;
    EXPECT_EQ(f().BitBtn1.Enabled(), c.buttonsEnabled) << c.what;
    EXPECT_EQ(f().BtnIzvestaji.Enabled(), c.buttonsEnabled) << c.what;
    EXPECT_EQ(f().running, 0) << c.what;
  }
}

TEST_F(ConfigTest, StoredLinkOfNeitherKindOpensNothingButStillStarts) {
  // The value 2 belongs to neither radio button, so both stay unchecked and no link is tried.
  // Without a link to fail, the start goes through.
  StoreSerialModel1(2);
  app->Run();
  EXPECT_FALSE(konf().rbCOM.Checked());
  EXPECT_FALSE(konf().rbIP.Checked());
  EXPECT_EQ(port.opens, 0);
  EXPECT_EQ(tcp.connects, 0);
  // Model 1 has no reports: the button is hidden and the settings button takes the higher place at
  // 131.
  EXPECT_FALSE(f().BtnIzvestaji.Visible());
  EXPECT_EQ(f().BtnKonfig.Top(), 131);
  EXPECT_EQ(f().running, 1);

  // Stored again by OK, the link becomes the serial port rather than TCP/IP,
  // which this model does not have.
  f().BtnStart1Click();
  EXPECT_TRUE(WhileShown(konf(), "BitBtn2", [&] { konf().BitBtn1.Click(); }));
  EXPECT_EQ(Stored("Konekcija"), "0");
}

TEST_F(ConfigTest, OkRefusesInOrderAndStoresNothing) {
  // Some cases break two rules at once, and the message tells which check comes first: a letter in
  // the number before an empty folder, a bad address before an empty number. A single blank counts
  // as a wrong character and not as an empty field.
  struct Case {
    const char* what;
    std::function<void(TFrmKonf&)> change;
    std::string message;
  } cases[] = {
      {"letter in the number", [](TFrmKonf& k) { k.EdtBroj.SetText("12a4"); },
       "GRESKA!|Broj kase mora biti numericki!"},
      {"letter before an empty folder",
       [](TFrmKonf& k) {
         k.EdtBroj.SetText("12a4");
         k.EdtTraceArh.SetText("");
       },
       "GRESKA!|Broj kase mora biti numericki!"},
      {"blank address before an empty number",
       [](TFrmKonf& k) {
         k.CBModel.Pick(3);
         k.rbIP.Click();
         k.edtIP.SetText("   ");
         k.EdtBroj.SetText("");
       },
       "Greska|Morate uneti IP adresu!"},
      {"empty number", [](TFrmKonf& k) { k.EdtBroj.SetText(""); }, "GRESKA!|Svi parametri moraju biti definisani!"},
      {"empty name length", [](TFrmKonf& k) { k.EdtDuzina.SetText(""); },
       "GRESKA!|Svi parametri moraju biti definisani!"},
      {"blank is not empty, but a letter", [](TFrmKonf& k) { k.EdtBroj.SetText(" "); },
       "GRESKA!|Broj kase mora biti numericki!"},
      {"seven digits", [](TFrmKonf& k) { k.EdtBroj.SetText("1234567"); },
       "GRESKA!|Broj kase moze imati najvise 6 cifara!"},
      // Settings that would leave the bridge useless.
      {"name length 0", [](TFrmKonf& k) { k.EdtDuzina.SetText("0"); },
       "GRESKA!|Duzina naziva mora biti broj od 1 do 36!"},
      {"negative name length", [](TFrmKonf& k) { k.EdtDuzina.SetText("-3"); },
       "GRESKA!|Duzina naziva mora biti broj od 1 do 36!"},
      {"name longer than the table holds", [](TFrmKonf& k) { k.EdtDuzina.SetText("37"); },
       "GRESKA!|Duzina naziva mora biti broj od 1 do 36!"},
      {"folder of 51 characters", [](TFrmKonf& k) { k.EdtTraceArh.SetText("/" + std::string(50, 'a')); },
       "GRESKA!|Putanja za arhivu moze imati najvise 50 znakova!"},
      {"address that is a name",
       [](TFrmKonf& k) {
         k.CBModel.Pick(3);
         k.rbIP.Click();
         k.edtIP.SetText("kasa");
       },
       "Greska|IP adresa mora biti u obliku 192.168.1.50!"},
      {"address out of range",
       [](TFrmKonf& k) {
         k.CBModel.Pick(3);
         k.rbIP.Click();
         k.edtIP.SetText("300.1.1.1");
       },
       "Greska|IP adresa mora biti u obliku 192.168.1.50!"},
  };
  for (const Case& c : cases) {
    // Each case gets new windows, so the spoiled fields of the case before do not carry over.
    Build();
    FillValid(1);
    c.change(konf());
    const size_t mark = host.shown.size();
    // False means OK left the window open after the refusal; the rule then closes it with BitBtn2.
    const bool closed = WhileShown(konf(), "BitBtn2", [&] { konf().BitBtn1.Click(); });
    EXPECT_FALSE(closed) << c.what;
    // The settings window itself is recorded first, at mark, so the messages begin one later.
    EXPECT_EQ(MessagesSince(mark + 1), std::vector<std::string>{c.message}) << c.what;
    EXPECT_FALSE(Exists(Path("Konfiguracija.dat"))) << c.what;
    // A refused OK must not reach the session either: the number is not taken over and the port is
    // not opened.
    EXPECT_EQ(f().factoryNumber, "") << c.what;
    EXPECT_EQ(port.opens, 0) << c.what;
  }
}

TEST_F(ConfigTest, OkStoresAppliesAndLaysOutForTheModel) {
  // The reports belong to model 4. With their button visible the settings button stands at 180,
  // otherwise it moves up to 131.
  struct Case {
    int model;
    bool reports;
    int konfigTop;
  } cases[] = {{1, false, 131}, {4, true, 180}, {5, false, 131}};
  for (const Case& c : cases) {
    Build();
    FillValid(c.model);
    // The blanks must be gone from both the stored and the live address.
    konf().edtIP.SetText("  192.168.1.20 ");
    konf().cbTray.SetChecked(true);
    // The list counts from 0 and the record from 1, so this entry is stored as 2.
    konf().CBIsprazniBonFolder.SetItemIndex(1);
    // Disabled as after a failed start, to show that an OK with a working link makes starting
    // possible again.
    f().BtnStart.SetEnabled(false);
    EXPECT_TRUE(WhileShown(konf(), "BitBtn2", [&] { konf().BitBtn1.Click(); })) << c.model;

    EXPECT_EQ(Stored("Model"), std::to_string(c.model));
    EXPECT_EQ(Stored("Port"), "3");
    EXPECT_EQ(Stored("IBFM"), "4711");
    EXPECT_EQ(Stored("IP"), "192.168.1.20");
    EXPECT_EQ(Stored("Duzina"), "20");
    EXPECT_EQ(Stored("Tray"), "1");
    EXPECT_EQ(Stored("IsprazniBonFolder"), "2");
    EXPECT_EQ(Stored("Bon"), Path("Bon"));
    EXPECT_EQ(f().modelIndex, c.model);
    EXPECT_EQ(f().factoryNumber, "4711");
    EXPECT_EQ(f().portNumber, "3");
    EXPECT_EQ(f().hostAddress, "192.168.1.20");
    EXPECT_EQ(f().nameLength, 20);
    EXPECT_EQ(port.PortName(), "COM3");
    EXPECT_TRUE(port.Connected());
    EXPECT_TRUE(f().BtnStart.Enabled());
    EXPECT_EQ(f().BtnIzvestaji.Visible(), c.reports) << c.model;
    EXPECT_EQ(f().BtnKonfig.Top(), c.konfigTop) << c.model;
    EXPECT_EQ(art().BtnSync.Visible(), c.reports) << c.model;
    // The port belongs to the fixture and outlives the windows. Left open, it would satisfy the
    // check for a connection in the next case even if OK did not open it.
    port.Close();
    // Without this the next Build would load the record of this case and not the built-in one.
    stdfs::remove(Path("Konfiguracija.dat"));
  }
}

// Storing comes before opening the link. Valid settings therefore survive an unplugged cable, and
// the window stays open with the cause so the operator can try again.
TEST_F(ConfigTest, RecordIsStoredEvenWhenTheLinkThenFails) {
  struct Case {
    int model;
    bool tcp, raises;
    std::string message;
  } cases[] = {
      {2, false, true, "Error|COM3: no such device"},
      {2, false, false, "Greska|Port nije otvoren! Proverite kablove."},
      {4, true, false, "GRESKA|Problem u uspostavljanju konekcije! Proverite kablove"},
  };
  for (const Case& c : cases) {
    Build();
    FillValid(c.model);
    if (c.tcp) konf().rbIP.Click();
    // Either the port raises an error with its own text, or it silently stays closed and the
    // window has to supply the message.
    port.openError = c.raises ? "COM3: no such device" : "";
    port.openStaysClosed = !c.raises;
    tcp.connectError = "connection refused";
    const size_t mark = host.shown.size();
    EXPECT_FALSE(WhileShown(konf(), "BitBtn2", [&] { konf().BitBtn1.Click(); }));
    EXPECT_EQ(MessagesSince(mark + 1), std::vector<std::string>{c.message});
    EXPECT_EQ(Stored("Model"), std::to_string(c.model));
    EXPECT_EQ(Stored("Konekcija"), c.tcp ? "1" : "0");
    EXPECT_EQ(Stored("IBFM"), "4711");
    stdfs::remove(Path("Konfiguracija.dat"));
  }
}

TEST_F(ConfigTest, NameLengthThatIsNoNumberStopsBeforeStoring) {
  Build();
  FillValid(1);
  konf().EdtDuzina.SetText("2x");
  // A valid change next to the bad length. If the fields were copied into the table before the
  // check, this folder would show up in the record below.
  konf().EdtTraceBon.SetText("/elsewhere");
  const size_t mark = host.shown.size();
  EXPECT_FALSE(WhileShown(konf(), "BitBtn2", [&] { konf().BitBtn1.Click(); }));
  // Refused in the operator's language, before the table's conversion.
  EXPECT_EQ(MessagesSince(mark + 1), std::vector<std::string>{"GRESKA!|Duzina naziva mora biti broj od 1 do 36!"});
  EXPECT_FALSE(Exists(Path("Konfiguracija.dat")));
  // Nothing half-edited waits in the table for a later save.
  DataSet& t = f().SetKonfiguracija;
  // Browse means that no edit is open. An edit left open could be written by the next save of the
  // table.
  EXPECT_EQ(t.GetState(), DataSet::State::Browse);
  t.First();
  EXPECT_EQ(t.FieldByName("Bon").AsString(), "/home/kasa/Brelint/Bon");
  EXPECT_EQ(f().nameLength, 33);
}

TEST_F(ConfigTest, LinkAndRoundingFollowTheModel) {
  Build();
  TFrmKonf& k = konf();
  const std::string refusal = "Greska|Izabrani model fiskalnog uredjaja ne podrzava ovu funkcionalnost!";

  k.CBModel.Pick(0);  // Tessaro
  // Checked first, so that the refused click has a valid link to fall back to.
  k.rbCOM.SetChecked(true);
  size_t mark = host.shown.size();
  k.rbIP.Click();
  EXPECT_EQ(MessagesSince(mark), std::vector<std::string>{refusal});
  EXPECT_TRUE(k.rbCOM.Checked());
  EXPECT_TRUE(k.cbZaokruzi.Enabled());
  k.cbZaokruzi.Click();
  EXPECT_TRUE(k.cbZaokruzi.Checked());

  // Changing to a model without rounding both clears and locks the box, so the setting cannot stay
  // on unseen.
  k.CBModel.Pick(3);  // Lumora
  EXPECT_FALSE(k.cbZaokruzi.Checked());
  EXPECT_FALSE(k.cbZaokruzi.Enabled());
  mark = host.shown.size();
  k.rbIP.Click();
  EXPECT_TRUE(k.rbIP.Checked());
  EXPECT_TRUE(MessagesSince(mark).empty());

  // This model has no TCP/IP, so the link chosen a moment ago is taken back without a message.
  k.CBModel.Pick(4);  // Miravel: back to the serial port
  EXPECT_TRUE(k.rbCOM.Checked());

  // Rounding switched on in code for another model is refused as well.
  k.cbZaokruzi.SetChecked(true);
  mark = host.shown.size();
  // The handler is called directly, as the box is disabled for this model and was checked from
  // code. It must refuse and clear the box by itself.
  k.cbZaokruziClick();
  EXPECT_EQ(MessagesSince(mark), std::vector<std::string>{refusal});
  EXPECT_FALSE(k.cbZaokruzi.Checked());
}

TEST_F(ConfigTest, StoredRoundingWithAnotherModelLoadsCheckedButDisabled) {
  Store([](DataSet& t) {
    t.FieldByName("Model").SetAsInteger(2);
    t.FieldByName("Zaokruzi").SetAsInteger(1);
    t.FieldByName("Port").SetAsInteger(9);  // outside: the list and the port stay as they were
  });
  // A name that neither the built-in record nor the stored one would give, so an unchanged port
  // can be recognised.
  port.SetPortName("COM4");
  // Loads the record into the window without starting the bridge. The stored rounding is shown as
  // it is, but the operator cannot switch it on for this model.
  konf().UcitajSlog();
  EXPECT_EQ(port.PortName(), "COM4");
  EXPECT_TRUE(konf().cbZaokruzi.Checked());
  EXPECT_FALSE(konf().cbZaokruzi.Enabled());
  EXPECT_EQ(konf().CBModel.Text(), "Quadrel");
  EXPECT_EQ(konf().CBPort.Text(), "COM1 = /dev/ttyS0");
}

TEST_F(ConfigTest, OtkazKeepsTypedValuesLiveAndStoresNothing) {
  Build();
  app->Run();
  // The button to fall back on is OK here. Had Otkaz failed to close the window, OK would close it
  // and WhileShown would return false.
  EXPECT_TRUE(WhileShown(konf(), "BitBtn1", [&] {
    konf().EdtTraceBon.Type("/srv/kasa/bon");
    konf().BitBtn2.Click();
  }));
  EXPECT_FALSE(Exists(Path("Konfiguracija.dat")));
  // The session takes the folder from the window's field, so the typed text counts at once
  // although nothing was stored.
  EXPECT_EQ(f().ReceiptFolder(), "/srv/kasa/bon");
}

// ---- Serial devices of the ports ---------------------------------------------

struct PortDevicesTest : ConfigTest {
  void SetUp() override {
    ConfigTest::SetUp();
    unsetenv("BRELINT_COM3");
  }
  void TearDown() override {
    unsetenv("BRELINT_COM3");
    ConfigTest::TearDown();
  }
  // A device tree of the test's own: stable names, adapters out of number
  // order, a ttyS with no UART behind it, names of no serial device.
  void MakeDevices() {
    // The parents come before their children, as create_directory makes one level at a time. Empty
    // ordinary files are enough to stand for the devices.
    for (const char* d : {"dev", "dev/serial", "dev/serial/by-id", "sys", "sys/ttyS0", "sys/ttyS1"})
      stdfs::create_directory(Path(d));
    for (const char* f :
         {"dev/serial/by-id/usb-FTDI_B-if00-port0", "dev/serial/by-id/usb-FTDI_A-if00-port0", "dev/ttyUSB10",
          "dev/ttyUSB2", "dev/ttyACM0", "dev/ttyS0", "dev/ttyS1", "dev/ttyS12", "dev/ttyUSBx", "dev/tty0", "dev/null"})
      Write(Path(f), "");
    // A type of 0 marks a port without a UART, so ttyS1 is left out of the list. ttyS12 has no
    // type file at all and is still offered.
    Write(Path("sys/ttyS0/type"), "4\n");
    Write(Path("sys/ttyS1/type"), "0\n");
    // Set on the present window, so MakeDevices has to follow the last Build; a new window
    // searches its usual places again.
    konf().deviceRoots = {Path("dev"), Path("sys")};
  }
};

TEST_F(PortDevicesTest, TheDeviceListOffersStableNamesFirstAndThePortsOwnDevice) {
  Build();
  MakeDevices();
  // The checks run inside a callback. Without this flag the test would also pass if the window had
  // never been shown.
  bool shownRight = false;
  WhileShown(konf(), "BitBtn2", [&] {
    // The port's own device leads even when it is absent from the tree, so the current choice can
    // always be shown. Then come the by-id names in alphabetical order, the USB adapters by
    // number, 2 before 10, then ttyACM and ttyS. ttyUSBx, tty0 and null do not qualify.
    const std::vector<std::string> expected{"/dev/ttyS0",  // COM1's own device, not present in the tree
                                            Path("dev/serial/by-id/usb-FTDI_A-if00-port0"),
                                            Path("dev/serial/by-id/usb-FTDI_B-if00-port0"),
                                            Path("dev/ttyUSB2"),
                                            Path("dev/ttyUSB10"),
                                            Path("dev/ttyACM0"),
                                            Path("dev/ttyS0"),
                                            Path("dev/ttyS12")};
    EXPECT_EQ(konf().CBUredjaj.Items(), expected);
    EXPECT_EQ(konf().CBUredjaj.ItemIndex(), 0);
    shownRight = true;
  });
  EXPECT_TRUE(shownRight);
}

TEST_F(PortDevicesTest, APickedDeviceIsShownInThePortListStoredByOkAndReadBack) {
  StoreSerialModel1();
  MakeDevices();
  const std::string adapter = Path("dev/serial/by-id/usb-FTDI_A-if00-port0");
  EXPECT_TRUE(WhileShown(konf(), "BitBtn2", [&] {
    FillValid(1);  // COM3
    konf().CBPort.Pick(2);
    // Entry 0 is the port's own device, so entry 1 is the first stable name, adapter A.
    konf().CBUredjaj.Pick(1);
    EXPECT_EQ(konf().CBUredjaj.Text(), adapter);
    EXPECT_EQ(konf().CBPort.Items()[2], "COM3 = " + adapter);
    EXPECT_EQ(konf().CBPort.Items()[0], "COM1 = /dev/ttyS0");
    // The other port keeps its device; back on COM3 the pick is selected.
    konf().CBPort.Pick(0);
    EXPECT_EQ(konf().CBUredjaj.Text(), "/dev/ttyS0");
    konf().CBPort.Pick(2);
    EXPECT_EQ(konf().CBUredjaj.Text(), adapter);
    konf().BitBtn1.Click();
  }));
  // Devices are kept in a text file beside the table, one line for each port.
  EXPECT_EQ(Read(Path("Portovi.txt")).find("COM3=" + adapter + "\n") != std::string::npos, true);

  // A program started again reads it; the environment variable wins and
  // says so.
  Build();
  app->Run();
  EXPECT_EQ(konf().CBPort.Items()[2], "COM3 = " + adapter);
  setenv("BRELINT_COM3", "/dev/pts/7", 1);
  // Loading again is enough for the variable to take effect. The stored device stays in the file
  // and is merely outranked.
  konf().UcitajSlog();
  EXPECT_EQ(konf().CBPort.Items()[2], "COM3 = /dev/pts/7 (BRELINT_COM3)");
}

TEST_F(PortDevicesTest, OtkazStoresNoDevice) {
  StoreSerialModel1();
  MakeDevices();
  WhileShown(konf(), "BitBtn1", [&] {
    konf().CBUredjaj.Pick(3);
    konf().BitBtn2.Click();
  });
  EXPECT_FALSE(Exists(Path("Portovi.txt")));
}

// ---- brelint config get/set ------------------------------------------------

struct ConfigCliTest : ConfigTest {
  std::string previousDir;
  void SetUp() override {
    ConfigTest::SetUp();
    previousDir = stdfs::current_path().string();
    stdfs::current_path(root);
  }
  void TearDown() override {
    // Left before the base class takes the temporary directory away, so the process is never in a
    // directory that no longer exists.
    stdfs::current_path(previousDir);
    ConfigTest::TearDown();
  }
  struct Result {
    int code;
    std::string out, err;
  };
  // Both streams are fetched before returning, so the capture covers exactly one command and the
  // next call starts empty.
  Result Run(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = RunConfigCommand(args);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {code, out, err};
  }
};

TEST_F(ConfigCliTest, GetOnAFreshDirectoryShowsTheBuiltInRecord) {
  Result all = Run({"get"});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.out,
            "Bon=/home/kasa/Brelint/Bon\nKomanda=/home/kasa/Brelint/UKasu\nGreska=/home/kasa/Brelint/IzKase\n"
            "Arhiva=/home/kasa/Brelint/Arhiva\nDuzina=33\nPort=2\nModel=4\nIBFM=000000\nKonekcija=0\nIP=0.0.0.0\n"
            "Zaokruzi=0\nTray=0\nIsprazniBonFolder=3\n"
            "COM1=/dev/ttyS0\nCOM2=/dev/ttyS1\nCOM3=/dev/ttyS2\nCOM4=/dev/ttyS3\n"
            "COM5=/dev/ttyS4\nCOM6=/dev/ttyS5\nCOM7=/dev/ttyS6\nCOM8=/dev/ttyS7\n");
  // Field names are matched without regard to case, and the answer uses the spelling of the
  // record.
  Result some = Run({"get", "model", "ip"});
  EXPECT_EQ(some.out, "Model=4\nIP=0.0.0.0\n");
  EXPECT_FALSE(Exists(Path("Konfiguracija.dat")));
}

TEST_F(ConfigCliTest, SetStoresWithTheWindowsRules) {
  // The link is named before the model it needs: the model is applied first.
  Result set = Run({"set", "Konekcija=1", "Model=4", "IP= 10.0.0.7 ", "ibfm=4711", "Duzina=24"});
  EXPECT_EQ(set.code, 0) << set.err;
  // The fields are reported in the order given, with the values as stored: the address has lost
  // its blanks.
  EXPECT_EQ(set.out, "Konekcija=1\nModel=4\nIP=10.0.0.7\nIBFM=4711\nDuzina=24\n");
  EXPECT_EQ(Run({"get", "Konekcija", "IP", "Port"}).out, "Konekcija=1\nIP=10.0.0.7\nPort=2\n");

  // Another model takes the link back to the serial port, as the window does.
  EXPECT_EQ(Run({"set", "Model=1", "Zaokruzi=1"}).code, 0);
  EXPECT_EQ(Run({"get", "Konekcija", "Zaokruzi"}).out, "Konekcija=0\nZaokruzi=1\n");
}

TEST_F(ConfigCliTest, PortDevicesRoundTripBesideTheTable) {
  Result set = Run({"set", "COM1=/dev/serial/by-id/usb-FTDI_A-if00-port0", "com3=/dev/ttyUSB0", "Port=3"});
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "COM1=/dev/serial/by-id/usb-FTDI_A-if00-port0\nCOM3=/dev/ttyUSB0\nPort=3\n");
  EXPECT_EQ(Run({"get", "COM1", "Com2", "COM3", "Port"}).out,
            "COM1=/dev/serial/by-id/usb-FTDI_A-if00-port0\nCOM2=/dev/ttyS1\nCOM3=/dev/ttyUSB0\nPort=3\n");
  // Empty gives the port its default device back; the others stay.
  EXPECT_EQ(Run({"set", "COM1="}).code, 0);
  EXPECT_EQ(Run({"get", "COM1", "COM3"}).out, "COM1=/dev/ttyS0\nCOM3=/dev/ttyUSB0\n");
  // A default is not written out. The line is removed, and COM1 falls back to /dev/ttyS0.
  EXPECT_EQ(Read(Path("Portovi.txt")).find("COM1"), std::string::npos);
  // The window of a program started here shows what the command line set.
  Build();
  app->Run();
  EXPECT_EQ(konf().CBPort.Text(), "COM3 = /dev/ttyUSB0");
}

TEST_F(ConfigCliTest, SetRefusesWithTheMessageAndStoresNothing) {
  // Code 1 stands for a value that breaks a rule, code 2 for an unknown field, an argument without
  // "=" or an unknown command. The line break inside a device path is refused; it would split the
  // entry in a file that keeps one port per line.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"set", "IBFM=12a4"}, 1, "Broj kase mora biti numericki!\n"},
      {{"set", "IBFM=1234567"}, 1, "Broj kase moze imati najvise 6 cifara!\n"},
      {{"set", "Bon="}, 1, "Svi parametri moraju biti definisani!\n"},
      {{"set", "Konekcija=1", "IP="}, 1, "Morate uneti IP adresu!\n"},
      {{"set", "Model=2", "Konekcija=1"}, 1, "Izabrani model fiskalnog uredjaja ne podrzava ovu funkcionalnost!\n"},
      {{"set", "Zaokruzi=1"}, 1, "Izabrani model fiskalnog uredjaja ne podrzava ovu funkcionalnost!\n"},
      {{"set", "Port=9"}, 1, "Port mora biti od 1 do 8!\n"},
      {{"set", "Tray=da"}, 1, "Tray mora biti 0 ili 1!\n"},
      {{"set", "Duzina=0"}, 1, "Duzina naziva mora biti broj od 1 do 36!\n"},
      {{"set", "Duzina=abc"}, 1, "Duzina naziva mora biti broj od 1 do 36!\n"},
      {{"set", "Bon=/" + std::string(50, 'b')}, 1, "Putanja za bonove moze imati najvise 50 znakova!\n"},
      {{"set", "IP=192.168.1"}, 1, "IP adresa mora biti u obliku 192.168.1.50!\n"},
      {{"set", "Boja=plava"}, 2, "Nepoznato polje: Boja\n"},
      {{"set", "COM1=ttyUSB0"}, 1, "COM1 mora biti putanja uredjaja, npr. /dev/ttyUSB0!\n"},
      {{"set", "COM2=/dev/tty\nUSB0"}, 1, "COM2 mora biti putanja uredjaja, npr. /dev/ttyUSB0!\n"},
      {{"set", "COM9=/dev/ttyUSB0"}, 2, "Nepoznato polje: COM9\n"},
      {{"set", "Model"}, 2, ""},
      {{"obrisi"}, 2, ""},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back();
    // Where the expected text is empty only the code is compared, but something must still have
    // been printed.
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << c.args.back();
    }
    EXPECT_FALSE(r.err.empty());
    // Neither file may appear after a refusal, not even where the same command also named a valid
    // value, as with Model=2 and Konekcija=1.
    EXPECT_FALSE(Exists(Path("Konfiguracija.dat"))) << c.args.back();
    EXPECT_FALSE(Exists(Path("Portovi.txt"))) << c.args.back();
  }
  // The table's own conversion error for a name length that is no number.
  Result r = Run({"set", "Duzina=abc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_FALSE(Exists(Path("Konfiguracija.dat")));
}

}  // namespace

namespace {

// A table file of the other kind, as a hand-made swap leaves it: refused
// like an unreadable one, never overwritten, and once it is moved away the
// command line writes a fresh one.
TEST_F(ConfigCliTest, ATableFileOfTheOtherKindIsRefusedUntilMovedAway) {
  {
    // A well-formed table with the article fields, saved under the name of the configuration. It
    // can be read, so only its fields give it away.
    DataSet articles("setArtikli", ArticleFields());
    AppendInitialArticle(articles);
    articles.SaveToFile(Path("Konfiguracija.dat"));
  }
  // Compared after each attempt: an overwritten file would hold a table of different fields and so
  // most likely a different size.
  const auto before = stdfs::file_size(Path("Konfiguracija.dat"));

  // Reading is refused as well as writing, so get cannot print built-in values as if they came
  // from the file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get"}, std::vector<std::string>{"set", "Model=1"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_NE(r.err.find("Konfiguracija.dat\" holds another table"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("once it is moved away a new one is written"), std::string::npos) << r.err;
  }
  EXPECT_EQ(stdfs::file_size(Path("Konfiguracija.dat")), before);

  // The bridge itself starts on the built-in record and says why.
  Build();
  EXPECT_EQ(f().SetKonfiguracija.FieldByName("Model").AsInteger(), 4);
  // Taken from the start, because the message already appears while the program is created.
  const std::vector<std::string> shown = MessagesSince(0);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                          [](const std::string& m) { return m.find("holds another table") != std::string::npos; }));
  EXPECT_EQ(stdfs::file_size(Path("Konfiguracija.dat")), before);

  // Moving the file away is all the operator has to do. The next set finds no file, starts from
  // the built-in record and stores it with the new model.
  stdfs::rename(Path("Konfiguracija.dat"), Path("moved-away.dat"));
  EXPECT_EQ(Run({"set", "Model=1"}).code, 0);
  EXPECT_EQ(Run({"get", "Model"}).out, "Model=1\n");
}

}  // namespace
