// The startup load: the first activation of the main window resets the
// session, fills the windows from the stored configuration, opens the device
// link and starts the bridge.
#include <stdexcept>

#include "articles/ArtUnit.h"
#include "config/Konfiguracija.h"
#include "core/MainForm.h"
#include "core/Models.h"
#include "reports/Izvestaji.h"
#include "shell/App.h"
#include "shell/UputstvoUnit.h"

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
  if (StartupLoad()) BtnStartClick();
}

bool TForm1::StartupLoad() {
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
  SetCaption(std::string("Brelint v") + kVersion);
  Uputstvo->SetCaption(std::string("Brelint v") + kVersion);

  FrmKonf->UcitajSlog();

  auto linkFailed = [this](bool disableButtons) {
    if (disableButtons) {
      BtnStart.SetEnabled(false);
      BitBtn1.SetEnabled(false);
      BtnIzvestaji.SetEnabled(false);
    }
    Uputstvo->ShowModal();
    return false;
  };
  if (LinkIsSerial()) {
    try {
      OpenSerial();
    } catch (const std::runtime_error&) {
      return linkFailed(true);
    }
    if (!ComPort.Connected()) {
      return linkFailed(false);
    }
  }
  if (LinkIsTcp()) {
    try {
      OtvoriTcp(false);
    } catch (const std::runtime_error&) {
      return linkFailed(true);
    }
  }
  ModelLayout();
  Podesi();
  return true;
}
