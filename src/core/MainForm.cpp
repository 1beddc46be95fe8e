#include "core/MainForm.h"

#include <cstring>

#include "core/ArticleTable.h"
#include "core/ConfigTable.h"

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
      LblStanje(this, ControlKind::Label, "LblStanje", "Stanje: zaustavljen"),
      LblVeza(this, ControlKind::Label, "LblVeza"),
      LblDanas(this, ControlKind::Label, "LblDanas"),
      MemoFajlovi(this, ControlKind::Memo, "MemoFajlovi"),
      BtnGreske(this, ControlKind::Button, "BtnGreske", "Folder gresaka"),
      BtnArhiva(this, ControlKind::Button, "BtnArhiva", "Arhiva danas"),
      Vrati1(this, ControlKind::MenuItem, "Vrati1", "Vrati"),
      Zatvori1(this, ControlKind::MenuItem, "Zatvori1", "Zatvori"),
      Timer(e.loop, 30),
      TimerKasa(e.loop, 3000),
      SetKonfiguracija("SetKonfiguracija", ConfigFields()),
      setArtikli("setArtikli", ArticleFields()),
      ComPort(e.port),
      Client(e.tcp),
      device(e.port, e.tcp) {
  SetSize(300, 590);
  BtnStart.SetBounds(72, 34, 169, 36);
  BtnStart1.SetBounds(72, 34, 169, 36);
  BtnStart1.SetVisible(false);
  BitBtn1.SetBounds(72, 83, 169, 36);
  BtnIzvestaji.SetBounds(72, 131, 169, 36);
  BtnKonfig.SetBounds(72, 180, 169, 36);
  BitBtn2.SetBounds(72, 229, 169, 36);
  BitBtn2.SetVisible(false);
  Labela.SetBounds(8, 240, 280, 16);
  LblStanje.SetBounds(8, 272, 284, 16);
  LblVeza.SetBounds(8, 290, 284, 30);
  LblDanas.SetBounds(8, 322, 284, 28);
  MemoFajlovi.SetBounds(8, 352, 284, 190);
  BtnGreske.SetBounds(8, 550, 138, 28);
  BtnArhiva.SetBounds(154, 550, 138, 28);

  // Each table takes only a file of its own kind: Konfiguracija.dat and
  // artikli.dat are easily swapped by hand.
  for (platform::DataSet* t : {&SetKonfiguracija, &setArtikli}) {
    std::vector<std::string> names;
    for (const platform::FieldDef& d : t->FieldDefs()) names.push_back(d.name);
    t->SetRequiredFields(std::move(names));
  }
  OtvoriKonfiguraciju();
  OtvoriArtikle();
}

TForm1::~TForm1() {
  ComPort.OnRxChar = nullptr;
  // The TCP reader must not outlive the window it hands bytes to.
  if (endReader) endReader();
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
  const bool wasOpen = ComPort.Connected();
  const std::string where = ComPort.PortName() + " = " + ComPort.DevicePath();
  try {
    ComPort.Open();
  } catch (const platform::Error& e) {
    windows->LinkFailed(where, e.Cause().empty() ? e.what() : e.Cause());
    throw;
  }
  if (!ComPort.Connected()) {
    windows->LinkFailed(where, "port je ostao zatvoren");
    return;
  }
  device.Choose(DeviceLink::Kind::Serial);
  if (!wasOpen) windows->LinkOpened(where);
}

void TForm1::Stop() {
  running = 0;
  Timer.SetEnabled(false);
  windows->ShowStopped();
  // The TCP connection stays: the printer's reader keeps it.
  if (LinkIsSerial() && ComPort.Connected()) ComPort.Close();
  // The receipt that was in hand is taken again after the next Start.
  receipt.bonFileName.clear();
}

LiveSettings TForm1::Live() const { return windows->Live(); }
bool TForm1::LinkIsSerial() const { return windows->SerialChosen(); }
bool TForm1::LinkIsTcp() const { return windows->TcpChosen(); }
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
