// The main window: Start and Stop, the buttons that open the other windows,
// the tray icon and the closing of the program.
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "articles/ArtUnit.h"
#include "config/Konfiguracija.h"
#include "core/MainForm.h"
#include "core/Models.h"
#include "intake/Flow.h"
#include "printer/ClientThread.h"
#include "reports/Izvestaji.h"
#include "shell/dialogunit.h"

namespace {

// Mouse messages of the tray icon, carried in the horizontal coordinate of
// the callback's mouse-move message.
constexpr int kTrayDoubleClick = 515;
constexpr int kTrayRightButtonUp = 517;
// Tray record: tip, icon and message are filled in.
constexpr int kTrayFlags = 1 | 2 | 4;
constexpr int kTrayCallbackMessage = 512;

// The message dialog in its plain mode ("U redu" and "Otkaz").
void PlainMessage(TForm1& f, const std::string& title, const std::string& text) {
  f.Dialog->SetModes(false, false);
  f.Dialog->Prikazi(title, text);
}

// Opens the serial port when it is chosen and still closed. An opening that
// raises no error but leaves the port closed fails as well: nothing can be
// sent on it.
bool SerialReady(TForm1& f) {
  if (!f.LinkIsSerial() || f.ComPort.Connected()) return true;
  try {
    f.OpenSerial();
  } catch (const std::exception&) {
  }
  if (f.ComPort.Connected()) return true;
  PlainMessage(f, "GRESKA", "Problem u otvaranju porta.");
  return false;
}

// Connects to the fiscal printer and starts a new reader. The dialog keeps
// the mode its previous user left for this message.
bool TcpReady(TForm1& f, bool reconnect) {
  try {
    f.OtvoriTcp(reconnect);
    return true;
  } catch (const std::exception&) {
    f.Dialog->Prikazi("GRESKA", "Problem u uspostavljanju konekcije! Proverite kablove");
    return false;
  }
}

}  // namespace

void TForm1::BtnStartClick() {
  if (running == 1) {
    // Reached only from code: the Start button is hidden while started.
    running = 0;
    Timer.SetEnabled(false);
    windows->ShowStopped();
    return;
  }

  if (!SerialReady(*this)) return;
  if (LinkIsTcp() && !TcpReady(*this, true)) return;

  TFrmKonf& k = *FrmKonf;
  for (const platform::TControl* field :
       {&k.EdtTraceBon, &k.EdtTraceToCam, &k.EdtTraceFromCam, &k.EdtTraceArh, &k.EdtDuzina, &k.EdtBroj}) {
    if (field->Text().empty()) {
      PlainMessage(*this, "Greska !!!", "Podesite sve parametre!!!");
      return;
    }
  }
  for (const std::string& folder : {ReceiptFolder(), CommandFolder(), ErrorFolder(), ArchiveFolder()}) {
    if (!env.fs.DirectoryExists(folder)) {
      PlainMessage(*this, "Greska !!!", "Nisu nadjeni svi potrebni direktorijumi!!!");
      return;
    }
  }
  // The name length is read before anything changes: a text typed into the
  // field and left there by OTKAZ must not leave the bridge half started
  // (buttons of the started state and no poll), nor empty the receipt
  // folder for a start that does not happen.
  const std::optional<int64_t> length = platform::StrToInt(k.EdtDuzina.Text());
  if (!length || *length < std::numeric_limits<int32_t>::min() || *length > std::numeric_limits<int32_t>::max())
    throw platform::EConvertError("'" + k.EdtDuzina.Text() + "' is not a valid integer value");

  // A table save that failed (a full disk) left rows the device already
  // holds only in memory: they reach the file before anything more is
  // sent, or the bridge does not start and says why.
  if (setArtikli.Modified() && !intake::SaveArticles(*this)) return;
  // What the last run left on the device is settled before anything is
  // sent, and before the receipt folder may be emptied.
  if (!SettleInterrupted()) return;

  IsprazniBonFolder();

  running = 1;
  BtnStart.SetVisible(false);
  BtnStart1.SetVisible(true);
  BitBtn1.SetEnabled(false);
  BtnKonfig.SetEnabled(false);
  BtnIzvestaji.SetEnabled(false);
  nameLength = static_cast<int32_t>(*length);

  if (Model(modelIndex).family == Family::Printer) {
    // The printer's status answer starts the poll.
    GetStatus();
  } else {
    Timer.SetEnabled(true);
  }
}

void TForm1::BtnStart1Click() { Stop(); }

void TForm1::BitBtn1Click() {
  if (FrmKonf->EdtDuzina.Text().empty() || FrmKonf->EdtBroj.Text().empty()) {
    PlainMessage(*this, "Greska !!!", "Podesite parametre!!!");
    return;
  }
  if (!SerialReady(*this)) return;
  // Device answers now belong to the article window.
  receipt.receiptContext = false;
  frmArt->ShowModal();
}

void TForm1::BtnIzvestajiClick() {
  if (!SerialReady(*this)) return;
  if (LinkIsTcp() && !Client.Connected() && !TcpReady(*this, false)) return;
  frmIzvestaji->ShowModal();
}

void TForm1::BtnKonfigClick() {
  // The configuration window's OK, or the next Start, opens it again.
  if (LinkIsSerial() && ComPort.Connected()) ComPort.Close();
  FrmKonf->ShowModal();
}

void TForm1::BitBtn2Click() {
  // The help file lies next to the program; an installed program has it
  // among the shared files of its prefix (/usr/bin -> /usr/share/brelint).
  const std::string beside =
      env.programDir.empty() ? env.WorkFile("HELPFILE.HLP") : platform::JoinPath(env.programDir, "HELPFILE.HLP");
  std::string help = beside;
  if (!env.fs.FileExists(help) && !env.programDir.empty())
    help = platform::JoinPath(env.programDir, "../share/brelint/Pomoc.html");
  if (env.fs.FileExists(help)) env.host.OpenDocument(help);
}

void TForm1::Podesi() {
  if (FrmKonf && FrmKonf->cbTray.Checked()) {
    trayIcon.size = 88;
    trayIcon.iconNumber = 0;
    trayIcon.flags = kTrayFlags;
    trayIcon.callbackMessage = kTrayCallbackMessage;
    trayIcon.tip = "Brelint";
    trayMinimize_ = true;
  } else {
    trayMinimize_ = false;
  }
}

void TForm1::MinimizeToTray() {
  env.host.ShowTrayIcon(*this, trayIcon.tip);
  env.host.HideMainWindow(*this);
}

void TForm1::MinimizeNormalni() {
  // An ordinary minimise: the window goes to the task bar.
}

void TForm1::Minimize() {
  if (trayMinimize_) {
    MinimizeToTray();
  } else {
    MinimizeNormalni();
  }
}

void TForm1::Restore() {
  env.host.RestoreMainWindow(*this);
  env.host.HideTrayIcon();
}

void TForm1::FormMouseMove(int x) {
  switch (x) {
    case kTrayDoubleClick:
      Restore();
      break;
    case kTrayRightButtonUp:
      // The tray icon pops up its own menu with Vrati1 and Zatvori1 and
      // closes it when the operator clicks elsewhere.
      break;
    default:
      break;
  }
}

void TForm1::Vratiti1Click() { Restore(); }

void TForm1::Zatvori1Click() { Close(); }

void TForm1::FormClose() {
  if (Model(modelIndex).leavesPrinterMode &&
      env.host.Confirm("Da li zelite da izadjete iz rezima fiskalnog stampaca?")) {
    // The program ends even when the command cannot be sent; the error
    // display says why.
    platform::RunHandler([this] { IzlazPrinter(); });
  }
  if (LinkIsTcp() && Client.Connected()) {
    if (clientThread) clientThread->Terminate();
    Client.Disconnect();
  }
  env.host.Quit();
}

void TForm1::FormDestroy() { env.host.HideTrayIcon(); }
