#include "core/MainForm.h"

#include <cstring>

#include "core/ArticleTable.h"
#include "printer/ClientThread.h"

using platform::ControlKind;

TForm1::TForm1(Env& e)
    : TForm(e.host, "Form1"),
      env(e),
      BtnStart(this, ControlKind::Button, "BtnStart", "Start"),
      BtnStart1(this, ControlKind::Button, "BtnStart1", "Stop"),
      BitBtn1(this, ControlKind::Button, "BitBtn1", "Azuriranje"),
      BtnIzvestaji(this, ControlKind::Button, "BtnIzvestaji", "Izvestaji"),
      BtnKonfig(this, ControlKind::Button, "BtnKonfig", "Konfiguracija"),
      BitBtn2(this, ControlKind::Button, "BitBtn2", "&Pomoc"),
      Labela(this, ControlKind::Label, "Labela"),
      Vrati1(this, ControlKind::MenuItem, "Vrati1", "Vrati"),
      Zatvori1(this, ControlKind::MenuItem, "Zatvori1", "Zatvori"),
      Timer(e.loop, 30),
      TimerKasa(e.loop, 3000),
      SetKonfiguracija("SetKonfiguracija",
                       {
                           {"Bon", platform::FieldType::String, 50, true},
                           {"Komanda", platform::FieldType::String, 50, true},
                           {"Greska", platform::FieldType::String, 50, true},
                           {"Arhiva", platform::FieldType::String, 50, true},
                           {"Duzina", platform::FieldType::Int32, 0, true},
                           {"Port", platform::FieldType::Int32, 0, true},
                           {"Model", platform::FieldType::Int32, 0, true},
                           {"IBFM", platform::FieldType::String, 20, true},
                           {"Konekcija", platform::FieldType::Int32, 0, false},
                           {"IP", platform::FieldType::String, 20, false},
                           {"Zaokruzi", platform::FieldType::Int32, 0, false},
                           {"Tray", platform::FieldType::Int32, 0, false},
                           {"IsprazniBonFolder", platform::FieldType::Int32, 0, false},
                       }),
      setArtikli("setArtikli", ArticleFields()),
      ComPort(e.port),
      Client(e.tcp),
      device(e.port, e.tcp) {
  SetSize(300, 290);
  BtnStart.SetBounds(72, 34, 169, 36);
  BtnStart1.SetBounds(72, 34, 169, 36);
  BtnStart1.SetVisible(false);
  BitBtn1.SetBounds(72, 83, 169, 36);
  BtnIzvestaji.SetBounds(72, 131, 169, 36);
  BtnKonfig.SetBounds(72, 180, 169, 36);
  BitBtn2.SetBounds(72, 229, 169, 36);
  BitBtn2.SetVisible(false);
  Labela.SetBounds(8, 240, 280, 16);

  BtnStart.OnClick = [this] { BtnStartClick(); };
  BtnStart1.OnClick = [this] { BtnStart1Click(); };
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BtnIzvestaji.OnClick = [this] { BtnIzvestajiClick(); };
  BtnKonfig.OnClick = [this] { BtnKonfigClick(); };
  BitBtn2.OnClick = [this] { BitBtn2Click(); };
  Vrati1.OnClick = [this] { Vratiti1Click(); };
  Zatvori1.OnClick = [this] { Zatvori1Click(); };
  Timer.OnTimer = [this] { TimerTimer(); };
  TimerKasa.OnTimer = [this] { TimerKasaTimer(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this] { FormClose(); };
  ComPort.OnRxChar = [this](int count) { ComPortRxChar(count); };

  OtvoriKonfiguraciju();
  OtvoriArtikle();
}

TForm1::~TForm1() {
  ComPort.OnRxChar = nullptr;
  if (clientThread) {
    // The reader must not outlive the window it hands bytes to: told to
    // stop, its blocked read released, and waited for.
    clientThread->Terminate();
    Client.Disconnect();
    clientThread->WaitFor(2000);
  }
}

void TForm1::AppendRx(uint8_t b) {
  // Answers of the devices are shorter than the buffer; bytes that would run
  // past it can belong to no frame, so the buffer starts over.
  if (link.rxLength >= kRxBufferSize) ResetRx();
  link.rxBuffer[link.rxLength++] = b;
}

void TForm1::ResetRx() {
  link.rxLength = 0;
  std::memset(link.rxBuffer, 0, sizeof link.rxBuffer);
}

void TForm1::AddError(const std::string& message) {
  errorText += '\r';
  errorText += message;
}

Windows::~Windows() = default;

void TForm1::OpenSerial() {
  ComPort.Open();
  if (ComPort.Connected()) device.Choose(DeviceLink::Kind::Serial);
}

void TForm1::Stop() {
  running = 0;
  Timer.SetEnabled(false);
  if (windows) windows->ShowStopped();
  // The TCP connection stays: the printer's reader keeps it.
  if (LinkIsSerial() && ComPort.Connected()) ComPort.Close();
  // The receipt that was in hand is taken again after the next Start.
  receipt.bonFileName.clear();
}

LiveSettings TForm1::Live() const { return windows ? windows->Live() : LiveSettings{}; }
bool TForm1::LinkIsSerial() const { return windows && windows->SerialChosen(); }
bool TForm1::LinkIsTcp() const { return windows && windows->TcpChosen(); }
std::string TForm1::ReceiptFolder() const { return Live().receiptFolder; }
std::string TForm1::CommandFolder() const { return Live().commandFolder; }
std::string TForm1::ErrorFolder() const { return Live().errorFolder; }
std::string TForm1::ArchiveFolder() const { return Live().archiveFolder; }

void TForm1::OtvoriArtikle() {
  setArtikli.SetIndexFieldName("SIFRA");
  const std::string file = env.WorkFile(kArticleFile);
  if (env.fs.FileExists(file)) {
    try {
      setArtikli.LoadFromFile(file);
      WidenArticleNumber(setArtikli, env.fs, file);
      return;
    } catch (const platform::EDataSetFileError& e) {
      // The bridge still starts; the table never overwrites a file it
      // could not read, so the stored articles are not lost.
      env.host.ShowError(e.what());
    }
  }
  AppendInitialArticle(setArtikli);
}
