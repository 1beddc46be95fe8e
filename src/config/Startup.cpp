// The startup load: the first activation of the main window resets the
// session, fills the windows from the stored configuration, opens the device
// link and starts the bridge.
#include <cstdlib>
#include <stdexcept>

#include "articles/ArtUnit.h"
#include "config/Konfiguracija.h"
#include "core/MainForm.h"
#include "core/Models.h"
#include "reports/Izvestaji.h"
#include "shell/UputstvoUnit.h"

namespace {

// The folder fields are 50 characters wide; the longest built-in folder is
// the root followed by "/Arhiva" or "/IzKase".
constexpr std::size_t kFolderWidth = 50;
constexpr std::size_t kLongestSubFolder = 7;

// Root of the four built-in folders: Brelint in the home folder, or in the
// working directory when there is no home folder or its path is too long
// for the folder fields.
std::string BuiltInRoot(const Env& env) {
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::string root = home;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    root = platform::JoinPath(root, "Brelint");
    if (root.size() + kLongestSubFolder <= kFolderWidth) return root;
  }
  std::string root = platform::JoinPath(env.workDir, "Brelint");
  if (root.size() + kLongestSubFolder <= kFolderWidth) return root;
  return "Brelint";
}

void AppendBuiltInRecord(platform::DataSet& t, const Env& env) {
  const std::string root = BuiltInRoot(env);
  t.Append();
  t.FieldByName("Bon").SetAsString(platform::JoinPath(root, "Bon"));
  t.FieldByName("Komanda").SetAsString(platform::JoinPath(root, "UKasu"));
  t.FieldByName("Greska").SetAsString(platform::JoinPath(root, "IzKase"));
  t.FieldByName("Arhiva").SetAsString(platform::JoinPath(root, "Arhiva"));
  t.FieldByName("Duzina").SetAsInteger(33);
  t.FieldByName("Port").SetAsInteger(2);
  t.FieldByName("Model").SetAsInteger(4);
  t.FieldByName("IBFM").SetAsString("000000");
  t.FieldByName("Konekcija").SetAsInteger(0);
  t.FieldByName("IP").SetAsString("0.0.0.0");
  t.FieldByName("Zaokruzi").SetAsInteger(0);
  t.FieldByName("Tray").SetAsInteger(0);
  t.FieldByName("IsprazniBonFolder").SetAsInteger(3);
  t.Post();
}

}  // namespace

void TForm1::OtvoriKonfiguraciju() {
  const std::string file = env.WorkFile("Konfiguracija.dat");
  if (env.fs.FileExists(file)) {
    try {
      SetKonfiguracija.LoadFromFile(file);
      return;
    } catch (const platform::EDataSetFileError& e) {
      // The program still starts, on the built-in record; the table will not
      // overwrite the unreadable file, so nothing of it is lost.
      env.host.ShowError(e.what());
    }
  }
  AppendBuiltInRecord(SetKonfiguracija, env);
}

void TForm1::ModelLayout() {
  const bool printer = Model(modelIndex).family == Family::Printer;
  BtnIzvestaji.SetVisible(printer);
  if (printer) BtnIzvestaji.SetTop(131);
  BtnKonfig.SetTop(printer ? 180 : 131);
  if (frmArt) frmArt->BtnSync.SetVisible(printer);
}

void TForm1::FormActivate() {
  // Closing a modal window hands the activation back to this one; only the
  // first activation is the start of the program.
  if (started) return;
  started = true;

  // Nothing is in flight at the start of the program.
  link.answerPending = false;
  link.resendCount = 0;
  articleLoop = ArticleLoopState{};
  command = CommandState{};
  receipt = ReceiptState{};
  operatorLoggedIn = false;
  running = 0;
  env.random.Randomize();
  link.frameSequence = 1 + env.random.Next(49);

  frmArt->SetCaption("Artikli");
  FrmKonf->SetCaption("Podesavanje parametara");
  frmArt->BtnPromeni.SetCaption("OK");
  frmArt->BtnPonisti.SetCaption("Otkaz");
  frmArt->BtnWrite.SetCaption("Upis");
  frmArt->BtnKasaRead.SetCaption("Citanje iz kase");
  frmArt->BtnKasaWrite.SetCaption("Upis iz grida");
  frmArt->BtnFileWrite.SetCaption("Upis u fajl");
  frmArt->BtnFileRead.SetCaption("Citanje iz fajla");
  frmArt->BtnKWriteAll.SetCaption("Upis svih artikala");
  frmArt->BtnKEmpty.SetCaption("Isprazni kasu");
  BitBtn1.SetCaption("Azuriranje");
  BtnStart.SetCaption("Start");
  BtnKonfig.SetCaption("Konfiguracija");
  BtnIzvestaji.SetCaption("Izvestaji");
  frmIzvestaji->SetCaption("Izvestaji");
  frmIzvestaji->BtnDnevni.SetCaption("DNEVNI IZVESTAJ");
  frmIzvestaji->BtnPresekStanja.SetCaption("PRESEK STANJA");
  frmIzvestaji->BtnPeriodicni.SetCaption("PERIODICNI IZVESTAJ");
  frmIzvestaji->BtnArtikliFlash.SetCaption("IZVESTAJ PO ARTIKLIMA");
  frmIzvestaji->BtnArtikliBezPon.SetCaption("IZVESTAJ ARTIKLI BEZ PON");
  frmIzvestaji->BtnOdeljenja.SetCaption("IZVESTAJ PO ODELJENJIMA");
  frmIzvestaji->BtnOperateri.SetCaption("IZVESTAJ PO KASIRIMA");

  ResetRx();
  SetCaption("Brelint v3.5.3");
  Uputstvo->SetCaption("Brelint v3.5.3");

  FrmKonf->UcitajSlog();

  auto linkFailed = [this](bool disableButtons) {
    if (disableButtons) {
      BtnStart.SetEnabled(false);
      BitBtn1.SetEnabled(false);
      BtnIzvestaji.SetEnabled(false);
    }
    Uputstvo->ShowModal();
  };
  if (LinkIsSerial()) {
    try {
      OpenSerial();
    } catch (const std::runtime_error&) {
      linkFailed(true);
      return;
    }
    if (!ComPort.Connected()) {
      linkFailed(false);
      return;
    }
  }
  if (LinkIsTcp()) {
    try {
      OtvoriTcp(false);
    } catch (const std::runtime_error&) {
      linkFailed(true);
      return;
    }
  }
  ModelLayout();
  Podesi();
  BtnStartClick();
}
