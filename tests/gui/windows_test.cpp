// The windows as the operator uses them: buttons clicked, fields typed into,
// every message read from the window that shows it.
#include <fcntl.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "articles/ArtUnit.h"
#include "config/ConfigCli.h"
#include "config/Konfiguracija.h"
#include "gui/GuiFixture.h"
#include "platform/Cp1251.h"
#include "shell/dialogunit.h"
#include "support/SimLink.h"

using namespace gui_test;

namespace {

// Drives the program's windows with simulated clicks and keys and compares what they show with the
// exact texts expected. A window that opens during a click is handled by a callback, which Then or
// ThenPress must register before that click; values the callback notes are checked once the click
// has returned. Window titles and messages collect in shown as "title|text", so a test takes
// shown.size() as a mark beforehand and reads from there. Tests that open the configuration or
// article window first stop the program with BtnStart1, because those buttons are locked while it
// is started. ActivityTest, further down, adds a simulated device and moves the virtual clock to
// follow files through the folders.
struct WindowsTest : GuiFixture {
  // The main window as the operator sees it.
  std::string MainState() {
    // The result is one string, so a single comparison covers visibility and locking together:
    // "Stop -BitBtn1" would mean that BtnStart1 is visible and BitBtn1 disabled. Both start
    // buttons visible at once would give "StartStop" and fail.
    std::string s;
    if (MainButton("BtnStart")->isVisible()) s += "Start";
    if (MainButton("BtnStart1")->isVisible()) s += "Stop";
    // Only the enabled state is looked at here. On model 1 BtnIzvestaji is hidden and still
    // appears in the list while the program is started.
    for (const char* name : {"BitBtn1", "BtnKonfig", "BtnIzvestaji"})
      if (!MainButton(name)->isEnabled()) s += std::string(" -") + name;
    return s;
  }

  // Reads the model's display text, so comparisons see the formatted value, such as "120.50" for a
  // stored 120.5.
  QString Cell(int row, int column) { return Grid().Model().index(row, column).data().toString(); }
  // Puts the grid's current cell where the operator clicks.
  void ClickCell(int row, int column) {
    gui::ArticleGrid& g = Grid();
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the grid widget itself; the header would otherwise shift the position.
    const QRect rect = g.visualRect(g.Model().index(row, column));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, rect.center());
  }
};

TEST_F(WindowsTest, StartAndStopShowOneOfTheTwoButtonsAndLockTheOthersWhileStarted) {
  StartProgram(1);
  EXPECT_EQ(MainState(), "Stop -BitBtn1 -BtnKonfig -BtnIzvestaji");
  EXPECT_EQ(MainButton("BtnStart1")->geometry(), QRect(72, 34, 169, 36));
  // Model 1 has no reports: the configuration button takes their place.
  EXPECT_FALSE(MainButton("BtnIzvestaji")->isVisible());
  EXPECT_EQ(MainButton("BtnKonfig")->y(), 131);

  Click(MainButton("BtnStart1"));
  // "Start" with nothing after it also proves that the three other buttons are enabled again.
  EXPECT_EQ(MainState(), "Start");
  EXPECT_FALSE(f().Timer.Enabled());
  Click(MainButton("BtnStart"));
  EXPECT_EQ(MainState(), "Stop -BitBtn1 -BtnKonfig -BtnIzvestaji");
  EXPECT_TRUE(f().Timer.Enabled());
  EXPECT_EQ(windows->Main().windowTitle(), QStringLiteral("Brelint v" BRELINT_VERSION));
  EXPECT_EQ(windows->Main().size(), QSize(300, 590));
}

TEST_F(WindowsTest, EachStartRefusalIsShownInTheMessageDialog) {
  struct Case {
    const char* name;
    // link is passed on to StartProgram: the case with 1 fails through the TCP connection, those
    // with 0 start on the serial port.
    int model, link;
    std::function<void(WindowsTest&)> arrange;
    std::string message;
  } cases[] = {
      {"port", 1, 0, [](WindowsTest& t) { t.port.openError = "busy"; }, "GRESKA|Problem u otvaranju porta."},
      {"connection", 4, 1, [](WindowsTest& t) { t.tcp.connectError = "refused"; },
       "GRESKA|Problem u uspostavljanju konekcije! Proverite kablove"},
      {"field", 1, 0, [](WindowsTest& t) { t.app->FrmKonf.EdtTraceArh.SetText(""); },
       "Greska !!!|Podesite sve parametre!!!"},
      {"folder", 1, 0, [](WindowsTest& t) { stdfs::remove(t.Path("IzKase")); },
       "Greska !!!|Nisu nadjeni svi potrebni direktorijumi!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartProgram(c.model, c.link);
    Click(MainButton("BtnStart1"));
    // The fault is arranged after a normal start and stop, so the refusal comes from the click on
    // BtnStart below and not from StartProgram.
    c.arrange(*this);
    const size_t mark = shown.size();
    Click(MainButton("BtnStart"));
    // Comparing the whole list means exactly one message: a second dialog for the same cause would
    // fail the test as well.
    EXPECT_EQ(ShownSince(mark), std::vector<std::string>{c.message});
    EXPECT_EQ(MainState(), "Start");
    port.openError.clear();
    tcp.connectError.clear();
    // Runs after every case, although one alone removes the folder; create_directory does nothing
    // when the directory is already there.
    stdfs::create_directory(Path("IzKase"));
  }
}

TEST_F(WindowsTest, TheConfigurationWindowRefusesWhatItsOkChecks) {
  struct Case {
    const char* name;
    std::function<void(gui::KonfView&)> act;  // ends with OK, or is a refused click itself
    std::string message;
  } cases[] = {
      {"factory number",
       [](gui::KonfView& k) {
         Retype(qobject_cast<QLineEdit*>(k.WidgetOf("EdtBroj")), "12a4");
         Press(k, "OK");
       },
       "GRESKA!|Broj kase mora biti numericki!"},
      {"folder",
       [](gui::KonfView& k) {
         Retype(qobject_cast<QLineEdit*>(k.WidgetOf("EdtTraceBon")), "");
         Press(k, "OK");
       },
       "GRESKA!|Svi parametri moraju biti definisani!"},
      {"address",
       [](gui::KonfView& k) {
         // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is
         // emitted directly. The model has to change first: on model 1 the click on rbIP is
         // refused, as the last case shows.
         emit qobject_cast<QComboBox*>(k.WidgetOf("CBModel"))->activated(3);  // Lumora
         QTest::mouseClick(k.WidgetOf("rbIP"), Qt::LeftButton);
         // Two blanks, not an empty text: the check must count an address of spaces as missing.
         Retype(qobject_cast<QLineEdit*>(k.WidgetOf("edtIP")), "  ");
         Press(k, "OK");
       },
       "Greska|Morate uneti IP adresu!"},
      {"TCP/IP on model 1",
       [](gui::KonfView& k) {
         // The refusal comes with the click itself, without OK, and the choice must have gone back
         // to rbCOM by the time the click returns.
         QTest::mouseClick(k.WidgetOf("rbIP"), Qt::LeftButton);
         EXPECT_TRUE(qobject_cast<QRadioButton*>(k.WidgetOf("rbCOM"))->isChecked());
         EXPECT_FALSE(qobject_cast<QRadioButton*>(k.WidgetOf("rbIP"))->isChecked());
       },
       "Greska|Izabrani model fiskalnog uredjaja ne podrzava ovu funkcionalnost!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartProgram(1);
    Click(MainButton("BtnStart1"));
    bool stayedOpen = false;
    Then([&](QWidget& w) {
      auto& konf = static_cast<gui::KonfView&>(w);
      c.act(konf);
      // Read before OTKAZ is pressed, since that button requests the close itself and would hide
      // an OK that had wrongly gone through.
      stayedOpen = !konf.Form().CloseRequested();
      Press(konf, "OTKAZ");
    });
    const size_t mark = shown.size();
    Click(MainButton("BtnKonfig"));
    // The first entry is the configuration window itself, which is recorded with its title and an
    // empty text; the refusal must be the one entry after it.
    EXPECT_EQ(ShownSince(mark), (std::vector<std::string>{"Podesavanje parametara|", c.message}));
    EXPECT_TRUE(stayedOpen);
  }
  EXPECT_FALSE(stdfs::exists(Path("Konfiguracija.dat"))) << "nothing refused is stored";
}

TEST_F(WindowsTest, TheConfigurationWindowHasNoCloseBoxAndOkStoresAndCloses) {
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  Then([&](QWidget& w) {
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    // Taking the close box away does not stop other ways of closing a window, so close() is called
    // directly and the form must ignore it.
    w.close();
    EXPECT_FALSE(static_cast<gui::FormView&>(w).Form().CloseRequested()) << "only OK and OTKAZ close it";
    Retype(qobject_cast<QLineEdit*>(static_cast<gui::FormView&>(w).WidgetOf("EdtDuzina")), "25");
    Press(w, "OK");
  });
  Click(MainButton("BtnKonfig"));
  EXPECT_TRUE(stdfs::exists(Path("Konfiguracija.dat")));
  // The new length is in force in the main form as soon as the window has closed, without another
  // start.
  EXPECT_EQ(f().nameLength, 25);
}

TEST_F(WindowsTest, ThePortListShowsEachPortsDeviceAndAPickIsStoredByOk) {
  // brelint config works in the current directory, the windows in root.
  struct InRoot {
    // before takes the old directory in the initialiser, ahead of the change in the body. The
    // destructor puts it back even when a failed ASSERT leaves the test early; otherwise later
    // tests would run in this test's folder.
    explicit InRoot(const std::string& root) : before(stdfs::current_path()) { stdfs::current_path(root); }
    ~InRoot() { stdfs::current_path(before); }
    stdfs::path before;
  } inRoot(root);
  auto config = [](const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    const int code = RunConfigCommand(args);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;
    return out;
  };
  // Stored before StartProgram so that the window opens with these devices. COM2 gets a stored
  // device and, below, a different one from the environment, to tell the two sources apart.
  config({"set", "COM1=/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", "COM2=/dev/ttyUSB7"});
  // The environment wins over the stored device.
  setenv("BRELINT_COM2", "/dev/pts/41", 1);
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  QStringList items;
  QString picked;
  Then([&](QWidget& w) {
    auto& konf = static_cast<gui::KonfView&>(w);
    auto* ports = qobject_cast<QComboBox*>(konf.WidgetOf("CBPort"));
    auto* devices = qobject_cast<QComboBox*>(konf.WidgetOf("CBUredjaj"));
    ASSERT_NE(ports, nullptr);
    ASSERT_NE(devices, nullptr);
    // The list is copied before anything is picked, so the checks on items see the window as it
    // opened.
    for (int i = 0; i < ports->count(); ++i) items << ports->itemText(i);
    // COM4 shows its own device; the operator picks another one.
    emit ports->activated(3);
    // Index 3 is COM4. With nothing stored for it the default is shown, whose number is one lower
    // than the port's: COM3 gives /dev/ttyS2 and COM4 gives /dev/ttyS3.
    EXPECT_EQ(devices->currentText(), QStringLiteral("/dev/ttyS3"));
    // The last entry is taken whatever it is, and its text kept in picked, so the later checks do
    // not depend on the devices of the machine running the test.
    emit devices->activated(devices->count() - 1);
    picked = devices->currentText();
    EXPECT_EQ(ports->itemText(3), QStringLiteral("COM4 = ") + picked);
    Press(konf, "OK");
  });
  Click(MainButton("BtnKonfig"));
  // Removed before the ASSERT below, which could leave the test and pass the variable on to the
  // tests after it.
  unsetenv("BRELINT_COM2");
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0], QStringLiteral("COM1 = /dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"));
  EXPECT_EQ(items[1], QStringLiteral("COM2 = /dev/pts/41 (BRELINT_COM2)"));
  EXPECT_EQ(items[2], QStringLiteral("COM3 = /dev/ttyS2"));
  std::ifstream in(Path("Portovi.txt"));
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The closing line break is part of the search, so a longer device name that merely begins the
  // same way does not match.
  EXPECT_NE(stored.find("COM1=/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("COM4=" + picked.toStdString() + "\n"), std::string::npos) << stored;
  // COM2 must still give /dev/ttyUSB7. OK was pressed while the environment named /dev/pts/41, and
  // that override must not have been written over the stored device.
  EXPECT_EQ(config({"get", "COM1", "COM2", "COM4"}),
            "COM1=/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\n"
            "COM2=/dev/ttyUSB7\nCOM4=" +
                picked.toStdString() + "\n");
}

TEST_F(WindowsTest, TheArticleGridFillsTheCodeWithZerosWhenTheColumnIsLeft) {
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  // A short code, as the device's article read may store it.
  platform::DataSet& t = app->frmArt.setArtikli;
  t.Append();
  t.FieldByName("KSIFRA").SetAsString("815");
  t.FieldByName("SIFRA").SetAsInteger(2);
  // The table holds its texts in code page 1251 while the source literal is UTF-8; the grid has to
  // turn them back into Unicode for the check below.
  t.FieldByName("NAZIV").SetAsString(platform::Utf8ToCp1251("МЛЕКО"));
  t.Post();

  Then([&](QWidget& w) {
    Settle();
    // The row appended above joins the one that is there after StartProgram, so the new article is
    // at row 1.
    ASSERT_EQ(Grid().Model().rowCount(), 2);
    EXPECT_EQ(Cell(1, gui::ArticleTableModel::kNaziv), QStringLiteral("МЛЕКО"));

    // Passing through the column.
    ClickCell(1, gui::ArticleTableModel::kKsifra);
    // Tab leaves the column without an edit, and that alone must pad the code: 815 becomes ten
    // zeros and 815, thirteen places.
    QTest::keyClick(&Grid(), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Cell(1, gui::ArticleTableModel::kKsifra), QStringLiteral("0000000000815"));

    // Typing a code: all thirteen places must be filled, also when the
    // column is not left.
    auto typeCode = [&](const char* keys, Qt::Key end) {
      ClickCell(0, gui::ArticleTableModel::kKsifra);
      QTest::keyClick(&Grid(), Qt::Key_F2);
      QLineEdit* editor = ShownEditor();
      ASSERT_NE(editor, nullptr);
      // Each 9 in the mask is a digit that must be present, thirteen in all, and the underscore
      // stands for an empty place.
      EXPECT_EQ(editor->inputMask(), QStringLiteral("9999999999999;_"));
      // Selecting everything makes the typing begin at the first place instead of wherever the
      // click left the cursor.
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(editor, keys);
      QTest::keyClick(editor, end);
      Settle();
    };
    // 4711 fills the first four places and leaves nine empty, so the mask does not accept the text
    // and the old code of thirteen zeros stays.
    typeCode("4711", Qt::Key_Return);
    EXPECT_EQ(Cell(0, gui::ArticleTableModel::kKsifra), QStringLiteral("0000000000000")) << "places left empty";
    typeCode("0000000004711x", Qt::Key_Tab);  // the mask takes digits only
    EXPECT_EQ(Cell(0, gui::ArticleTableModel::kKsifra), QStringLiteral("0000000004711"));

    // The grid follows the table's cursor.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("DBNavigator1"))->findChild<QWidget*>("Last"),
                      Qt::LeftButton);
    Settle();
    // The navigator moves the table's cursor and does not touch the grid, so the grid's current
    // row shows whether it listens to the table.
    EXPECT_EQ(Grid().currentIndex().row(), 1);
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
  // The cursor was left on the last row, so it goes back to the first, where the typed code must
  // have reached the table and not just the view.
  t.First();
  EXPECT_EQ(t.FieldByName("KSIFRA").AsString(), "0000000004711");
}

TEST_F(WindowsTest, TheArticleGridRefusesATaxGroupOutsideItsPickList) {
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  size_t mark = 0;
  Then([&](QWidget& w) {
    Settle();
    ClickCell(0, gui::ArticleTableModel::kPorez);
    QTest::keyClick(&Grid(), Qt::Key_F2);
    auto* box = Grid().findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, QString("0 1 2 3 4 5 6 7 8").split(' '));
    mark = shown.size();
    // The text 9 is put in without choosing an entry, as an operator could type it; the pick list
    // itself ends at 8.
    box->setCurrentText(QStringLiteral("9"));
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(0, gui::ArticleTableModel::kPorez), QStringLiteral("0"));
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
  // Told in the message dialog, in the operator's words.
  ASSERT_GE(shown.size(), mark + 1);
  EXPECT_EQ(shown[mark], "Greska!|Poreska grupa mora biti broj od 0 do 8!");
}

TEST_F(WindowsTest, TheArticleGridShowsWholeCodesAndPricesAndEditsACodeFromWhatItHolds) {
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  platform::DataSet& t = app->frmArt.setArtikli;
  for (auto [sifra, price] : {std::pair{2, 120.5}, std::pair{3, 50.0}}) {
    t.Append();
    t.FieldByName("KSIFRA").SetAsString("8600000000012");
    t.FieldByName("SIFRA").SetAsInteger(sifra);
    t.FieldByName("BARKOD").SetAsString("8600000000012");
    t.FieldByName("NAZIV").SetAsString("SOK");
    t.FieldByName("CENA").SetAsFloat(price);
    t.Post();
  }
  Then([&](QWidget& w) {
    Settle();
    using M = gui::ArticleTableModel;
    EXPECT_EQ(Cell(1, M::kCena), QStringLiteral("120.50"));
    EXPECT_EQ(Cell(2, M::kCena), QStringLiteral("50.00"));
    // The thirteen digits fit their columns, within the cell's margins.
    const int digits = Grid().fontMetrics().horizontalAdvance(QStringLiteral("8600000000012"));
    // The eight pixels on top of the text's width are room for the cell's margins; without them
    // the last digit could be cut off.
    for (int c : {M::kKsifra, M::kBarkod}) EXPECT_GE(Grid().columnWidth(c), digits + 8) << c;

    // A digit typed on the cell goes over the stored code's first place.
    ClickCell(1, M::kKsifra);
    QTest::keyClick(&Grid(), Qt::Key_9);
    QLineEdit* editor = ShownEditor();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the stored code and the key overwrites one place: 8600000000012
    // becomes 9600000000012. Had the key replaced the whole text, twelve places would be empty and
    // Return would not be accepted.
    EXPECT_EQ(editor->text(), QStringLiteral("9600000000012"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Cell(1, M::kKsifra), QStringLiteral("9600000000012"));
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
}

// Enter on the start's question about files left in the receipt folder
// keeps them: they are receipts that were never printed.
TEST_F(WindowsTest, EnterOnTheDeleteQuestionKeepsTheReceipts) {
  std::filesystem::create_directories(bon);
  std::ofstream(bon + "/00001.bon") << "x";
  // The windows are built on the application object, so the old ones go before CreateApp, and new
  // ones are made once the record is stored. The receipt is already in its folder, because the
  // question is asked during Run.
  windows.reset();
  CreateApp();
  StoreRecord(1, 0, 3);
  windows = std::make_unique<gui::Windows>(*app, host);
  // The key goes to the dialog and not to a button, so the answer is whatever the dialog takes as
  // its default.
  Then([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); });
  app->Run();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().substr(0, shown.back().find('|')), "Potvrda!");
  EXPECT_TRUE(std::filesystem::exists(bon + "/00001.bon"));
}

TEST_F(WindowsTest, TheArticleGridDeletesAfterTheQuestionAndDropsAnEmptyNewRow) {
  StartProgram(1);
  Click(MainButton("BtnStart1"));
  Then([&](QWidget& w) {
    Settle();
    ClickCell(0, gui::ArticleTableModel::kNaziv);
    // Registered before the key press, because the question opens while the key is being handled.
    ThenPress("Ne");
    QTest::keyClick(&Grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Grid().Model().rowCount(), 1);
    EXPECT_EQ(shown.back(), "Potvrda!|Da li zelite da obrisete ovaj artikal?");

    // A new row below the last, left without a value when the focus goes.
    QTest::keyClick(&Grid(), Qt::Key_Down);
    EXPECT_EQ(Grid().Model().rowCount(), 2);
    // The new row is counted by the model before it holds any value, and InsertRow gives its
    // index, 1, below the article at 0.
    EXPECT_EQ(Grid().Model().InsertRow(), 1);
    // Moving the focus to another control is what ends the new row; Settle then lets the grid drop
    // it.
    static_cast<gui::FormView&>(w).WidgetOf("BtnWrite")->setFocus();
    Settle();
    EXPECT_EQ(Grid().Model().rowCount(), 1);

    ClickCell(0, gui::ArticleTableModel::kNaziv);
    ThenPress("Da");
    QTest::keyClick(&Grid(), Qt::Key_Delete, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Grid().Model().rowCount(), 0);
    Press(w, "OK");
  });
  Click(MainButton("BitBtn1"));
  EXPECT_EQ(app->frmArt.setArtikli.RecordCount(), 0);
}

TEST_F(WindowsTest, TheMessageDialogShowsTheButtonsOfItsMode) {
  StartProgram(1);
  TDialog& d = app->Dialog;
  // okOnly outweighs errorChoice: with both set the dialog has the single button OK and keeps its
  // close box. The box is missing just for the three-way choice.
  struct Case {
    bool errorChoice, okOnly;
    std::vector<std::string> buttons;
    bool closeBox;
  } cases[] = {
      {false, false, {"U redu", "Otkaz"}, true},
      {true, false, {"Nastavi", "Zaustavi", "Ponovi"}, false},
      {false, true, {"OK"}, true},
      {true, true, {"OK"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons.front());
    std::vector<std::string> buttons;
    bool closeBox = false, closedByBox = false;
    Then([&](QWidget& w) {
      buttons = VisibleButtons(w);
      closeBox = w.windowFlags() & Qt::WindowCloseButtonHint;
      EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
      w.close();
      closedByBox = d.CloseRequested();
      // When close() was refused the dialog is still open, and Prikazi returns only after a button
      // is pressed. The last one is used, which is "Ponovi" in that case.
      if (!closedByBox) Press(w, QString::fromStdString(c.buttons.back()));
    });
    d.SetModes(c.errorChoice, c.okOnly);
    d.Prikazi("Naslov", "tekst");
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(closeBox, c.closeBox);
    EXPECT_EQ(closedByBox, c.closeBox) << "without a close box the operator must choose";
  }
  // "Ponovi" is the third of its buttons and was pressed in the second case; the two dialogs
  // closed by their box afterwards have left the 3 in place.
  EXPECT_EQ(d.errorChoice, 3);

  // Cyrillic article names reach the dialog's text as they are.
  d.SetModes(false, false);
  d.Prikazi("Greska", platform::Utf8ToCp1251("Артикал МЛЕКО није у каси"));
  EXPECT_EQ(shown.back(), "Greska|Артикал МЛЕКО није у каси");
}

TEST_F(WindowsTest, TheTrayMenuRestoresAndCloses) {
  StartProgram(1);
  app->FrmKonf.cbTray.SetChecked(true);
  f().Podesi();
  gui::FormView& main = windows->Main();

  // A desktop without a notification area: the window is minimised as
  // usual, never hidden where nothing could bring it back.
  host.trayAvailable = false;
  main.setWindowState(Qt::WindowMinimized);
  // The change of window state arrives as an event, so the events must run before visibility is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.isVisible());
  // The icon may not have been created at all at this point, hence the null check first.
  EXPECT_TRUE(host.TrayIcon() == nullptr || !host.TrayIcon()->isVisible());
  main.setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();

  host.trayAvailable = true;
  auto minimise = [&] {
    main.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // An ASSERT inside the lambda leaves the lambda alone, so the lines after minimise() still run
    // when it fails.
    ASSERT_NE(host.TrayIcon(), nullptr);
    EXPECT_TRUE(host.TrayIcon()->isVisible());
    EXPECT_FALSE(main.isVisible());
  };
  minimise();
  QStringList items;
  for (QAction* a : host.TrayMenu()->actions()) items << a->text();
  EXPECT_EQ(items, QString("Vrati Zatvori").split(' '));
  EXPECT_EQ(host.TrayIcon()->toolTip(), QStringLiteral("Brelint"));

  host.TrayMenu()->actions()[0]->trigger();
  EXPECT_TRUE(main.isVisible());
  EXPECT_FALSE(host.TrayIcon()->isVisible());

  minimise();
  emit host.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(main.isVisible());
  EXPECT_FALSE(host.TrayIcon()->isVisible());

  minimise();
  // The request is just noted by the host, and the test's own application goes on running. It
  // comes last because the program is asked to end here.
  host.TrayMenu()->actions()[1]->trigger();
  EXPECT_TRUE(host.QuitRequested());
}

}  // namespace

namespace {

// The main window below its buttons, as the operator glances at it: the
// status line, the link with the device's last answer, today's totals and
// the last files, newest first; after a restart the list comes back from
// the archive's day folder and the error folder.
struct ActivityTest : GuiFixture {
  std::unique_ptr<testsupport::SimLink> sim;
  std::vector<std::string> openedFolders;

  void TearDown() override {
    // The simulated device works on the fixture's loop and port, so it is let go before the base
    // class takes those down.
    sim.reset();
    GuiFixture::TearDown();
  }

  // The program on model 1 against the simulated Tessaro on COM2 (the stored record's port); the
  // windows are up before the startup load runs.
  void Launch() {
    // Also called a second time within a test to play a restart: windows and device are dropped
    // and the port closed before a new application is created, while the folders keep their files.
    windows.reset();
    sim.reset();
    port.Close();
    port.devicePath = "/dev/ttyUSB0";
    CreateApp();
    StoreRecord(1, 0, 0);
    devsim::Options options;
    options.model = 1;
    options.anyFactoryNumber = true;
    sim = std::make_unique<testsupport::SimLink>(loop, port, options);
    windows = std::make_unique<gui::Windows>(*app, host);
    host.onOpenFolder = [this](const std::string& path) { openedFolders.push_back(path); };
  }

  std::string Text(const char* name) {
    auto* label = qobject_cast<QLabel*>(windows->Main().WidgetOf(name));
    // A missing label gives a text naming it, so the comparison fails with a readable message
    // instead of a crash on a null pointer.
    return label ? label->text().toStdString() : "(no " + std::string(name) + ")";
  }
  // The file list without the times in front.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    auto* list = qobject_cast<QPlainTextEdit*>(windows->Main().WidgetOf("MemoFajlovi"));
    if (!list) return {"(no list)"};
    // The first ten characters of a line are the time and its spacing; they are cut off so that
    // the expected lists need no clock times.
    for (const QString& line : list->toPlainText().split('\n', Qt::SkipEmptyParts))
      out.push_back(line.mid(10).toStdString());
    return out;
  }
  void Drop(const std::string& name, const std::string& content) { Write(bon + "/" + name, content); }

  static std::string Receipt() {
    // The first five pieces join into one header line, 100010120251230000000007, the same one that
    // the test below sends alone to have it refused.
    return "100"
           "01012025"
           "1230"
           "0000000"
           "07\r\n"
           "200HLEB                                 5000    1000008600000000017 2\r\n"
           "300    5000 0\r\n";
  }
  // A file's time set to the test clock's day: the error folder counts
  // only today's files.
  static void Touch(const std::string& path, int day, int hour) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0. Day 31 stands for 31 December 2024, and any
    // other day falls in January 2025, the month of the test clock.
    tm.tm_year = (day == 31 ? 2024 : 2025) - 1900;
    tm.tm_mon = day == 31 ? 11 : 0;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    // With -1 mktime decides about summer time itself, so the hour stays the local hour that was
    // asked for.
    tm.tm_isdst = -1;
    const struct timespec at[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), at, 0), 0) << path;
  }
};

TEST_F(ActivityTest, TheMainWindowShowsTheFilesAndTheDeviceAsTheyGo) {
  Launch();
  EXPECT_EQ(Text("LblStanje"), "Stanje: zaustavljen");
  app->Run();
  EXPECT_EQ(Text("LblStanje"), "Stanje: radi");
  EXPECT_EQ(Text("LblVeza"), "Tessaro, COM2 = /dev/ttyUSB0, jos bez odgovora");
  EXPECT_EQ(Text("LblDanas"), "Danas: arhivirano 0, odbijeno 0, bez odgovora 0, prekinuo operater 0");

  Drop("00001.bon", Receipt());
  // Long enough for the file to be picked up and too short for the receipt to be finished, so the
  // status line names it.
  loop.Advance(40);
  EXPECT_EQ(Text("LblStanje"), "Stanje: radi, u obradi 00001.bon");
  loop.Advance(3000);
  EXPECT_EQ(Text("LblStanje"), "Stanje: radi");
  // rfind from position 0 is a test for the beginning of the text. The last digit of the seconds
  // is left open, so an answer within the first ten seconds passes.
  EXPECT_EQ(Text("LblVeza").rfind("Tessaro, COM2 = /dev/ttyUSB0, odgovor u 08:00:0", 0), 0u) << Text("LblVeza");

  // A header line alone is refused before anything is sent.
  Drop("00002.bon", "100010120251230000000007\r\n");
  loop.Advance(100);
  EXPECT_EQ(Files(), (std::vector<std::string>{"00002.bon  odbijen: U bonu ne postoji nijedan red.",
                                               "00001.bon  arhiviran, racun 1"}));
  EXPECT_EQ(Text("LblDanas"), "Danas: arhivirano 1, odbijeno 1, bez odgovora 0, prekinuo operater 0");

  // The device falls silent: after one answer period the bridge waits for
  // it, after four sends the operator chooses "Nastavi".
  sim->muted = true;
  Drop("00003.bon", Receipt());
  loop.Advance(3100);
  EXPECT_EQ(Text("LblStanje"), "Stanje: ceka uredjaj, u obradi 00003.bon");
  // The question opens while the clock advances below, so its answer has to be waiting beforehand.
  ThenPress("Nastavi");
  loop.Advance(10000);
  EXPECT_EQ(Text("LblStanje"), "Stanje: radi");
  ASSERT_FALSE(Files().empty());
  // The number in the middle of an archive name is the receipt's: 00001.1.bon is listed as receipt
  // 1, and the 0 in 00003.0.bon marks one without an answer.
  EXPECT_EQ(Files().front(), "00003.bon  bez odgovora uredjaja, u arhivi 00003.0.bon");
  EXPECT_EQ(Text("LblDanas"), "Danas: arhivirano 1, odbijeno 1, bez odgovora 1, prekinuo operater 0");

  Click(MainButton("BtnGreske"));
  Click(MainButton("BtnArhiva"));
  // The archive's day folder is named without leading zeros, 1-1-2025 for the first of January.
  EXPECT_EQ(openedFolders, (std::vector<std::string>{greska, arhiva + "/1-1-2025"}));

  Click(MainButton("BtnStart1"));
  EXPECT_EQ(Text("LblStanje"), "Stanje: zaustavljen");

  // A restart finds today's files in the folders; an error file of another
  // day is not today's.
  Touch(greska + "/00002.opis", 1, 9);
  // The files really carry the time of the test run. Hours 8, 9 and 10 on the clock's day give
  // them a known order, which the list must show newest first.
  Touch(arhiva + "/1-1-2025/00001.1.bon", 1, 8);
  Touch(arhiva + "/1-1-2025/00003.0.bon", 1, 10);
  Write(greska + "/00009.opis", "\r\nStari racun\r\n");
  // Set after the Write, which would give the file a fresh time. Dated 31 December 2024, 00009
  // must be missing from both the list and the refused count.
  Touch(greska + "/00009.opis", 31, 12);
  Launch();
  app->Run();
  EXPECT_EQ(Files(), (std::vector<std::string>{"00003.bon  bez odgovora uredjaja, u arhivi 00003.0.bon",
                                               "00002.bon  odbijen: U bonu ne postoji nijedan red.",
                                               "00001.bon  arhiviran, racun 1"}));
  EXPECT_EQ(Text("LblDanas"), "Danas: arhivirano 1, odbijeno 1, bez odgovora 1, prekinuo operater 0");
}

// A port that does not open: the status line names it, and so do the
// instructions under their own text.
TEST_F(ActivityTest, ALinkThatDoesNotOpenIsNamedWithItsCause) {
  Launch();
  // Set after Launch and before Run, because the port is opened during Run.
  port.openError = "Cannot open COM2";
  std::string cause;
  Then([&](QWidget& w) {
    // When the dialog has no such label, cause stays empty and the comparison after Run fails; the
    // button is still pressed, so Run can return.
    if (auto* label = w.findChild<QLabel*>(QStringLiteral("Uzrok"))) cause = label->text().toStdString();
    Press(w, "U redu");
  });
  app->Run();
  EXPECT_EQ(Text("LblStanje"), "Stanje: zaustavljen");
  EXPECT_EQ(Text("LblVeza"), "Greska: veza COM2 = /dev/ttyUSB0 nije otvorena: Cannot open COM2");
  EXPECT_EQ(cause, "Uzrok: veza COM2 = /dev/ttyUSB0 nije otvorena: Cannot open COM2");
  port.openError.clear();
}

}  // namespace
