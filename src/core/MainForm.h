// The main window object: it owns the whole session state of the bridge, and
// every operation of the bridge is one of its methods. The methods live in
// the folders of their subsystem (intake/, commands/, cashregister/,
// printer/, config/, shell/); all of them work on this one state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Env.h"
#include "core/Journal.h"
#include "core/Link.h"
#include "core/Session.h"
#include "core/Windows.h"
#include "platform/Controls.h"
#include "platform/DataSet.h"
#include "platform/Loop.h"

class TDialog;
class TfrmArt;
class TFrmKonf;
class TfrmIzvestaji;
class TUputstvo;
class TClientHandleThread;

// Notification-area icon data.
struct TrayIconData {
  int size = 0;
  int iconNumber = 0;
  int flags = 0;
  int callbackMessage = 0;
  std::string tip;
};

class TForm1 : public platform::TForm {
 public:
  explicit TForm1(Env& env);
  ~TForm1() override;

  Env& env;

  // The file the device is working on, on disk until it is archived or
  // given up (intake/Results).
  FileJournal journal{env.fs, env.WorkFile(kJournalFile)};
  // What Start does with a file the last run left on the device: 0 asks
  // the operator, 1 prints it again, 2 archives it as printed, 3 moves it
  // to the error folder. Headless mode answers by its --interrupted= policy.
  int interruptedPolicy = 0;
  // written as a journal step returned it: false stops the bridge with the
  // cause on screen, since the device must not go on without the record.
  bool Journaled(bool written);

  // What the bridge's work sees of the windows; set by the program start.
  // Without windows (the command line) there is nothing to show.
  Windows* windows = &noWindows_;
  // Back to no windows, before the windows themselves go.
  void ForgetWindows() { windows = &noWindows_; }

  // The other windows, created right after this one (program start).
  TDialog* Dialog = nullptr;
  TfrmArt* frmArt = nullptr;
  TFrmKonf* FrmKonf = nullptr;
  TfrmIzvestaji* frmIzvestaji = nullptr;
  TUputstvo* Uputstvo = nullptr;

  // ---- Controls and components of the window -------------------------
  platform::TControl BtnStart;      // "Start"
  platform::TControl BtnStart1;     // "Stop", at the same place, hidden at first
  platform::TControl BitBtn1;       // "Azuriranje": article window
  platform::TControl BtnIzvestaji;  // "Izvestaji": reports window (model 4)
  platform::TControl BtnKonfig;     // "Konfiguracija"
  platform::TControl BitBtn2;       // "&Pomoc", hidden
  platform::TControl Labela;
  // Below the buttons, what the bridge does: the status line, the device
  // link, today's totals, the last files, and the two folders opened in
  // the desktop's file manager.
  platform::TControl LblStanje;
  platform::TControl LblVeza;
  platform::TControl LblDanas;
  platform::TControl MemoFajlovi;
  platform::TControl BtnGreske;
  platform::TControl BtnArhiva;
  platform::TControl Vrati1;    // tray menu "Vrati"
  platform::TControl Zatvori1;  // tray menu "Zatvori"
  platform::Timer Timer;        // folder poll, 30 ms
  platform::Timer TimerKasa;    // answer timer, 3000 ms, one-shot in use
  platform::DataSet SetKonfiguracija;
  // The local article table, ordered by its index on SIFRA; the article
  // window shows it.
  platform::DataSet setArtikli;
  platform::SerialPort& ComPort;
  platform::TcpClient& Client;
  // The link every frame goes out on: ComPort, or Client for the printer
  // over TCP.
  DeviceLink device;

  // ---- Session state -------------------------------------------------
  TrayIconData trayIcon;
  std::shared_ptr<TClientHandleThread> clientThread;
  // Ends the TCP reader and waits for it; set where the reader is made.
  std::function<void()> endReader;
  std::string factoryNumber;
  std::string portNumber;
  int32_t modelIndex = 0;
  std::string hostAddress;
  int32_t running = 0;
  int32_t nameLength = 33;
  bool operatorLoggedIn = false;
  // The messages of the file in hand for the point-of-sale application.
  std::string errorText;
  // Set by the silence handling just before it moves the file in hand, when
  // neither the device's answer nor the file decides how it ends; the move
  // reports it so and clears it.
  std::optional<FileResult> givenUp;

  // What is in flight, by concern.
  LinkState link;
  ReceiptState receipt;
  CommandState command;
  ArticleLoopState articleLoop;
  SilenceHandlers silence;

  // The startup load has run (it runs on the first activation only).
  bool started = false;

  // The Stop action: the poll and the bridge stopped, the main window
  // showing Start, the serial port closed, and the receipt in hand taken
  // again after the next Start.
  void Stop();
  // Opens the serial port (an open port stays open) and makes it the
  // device link. Throws platform::Error when it cannot be opened.
  void OpenSerial();

  // ---- core/: receive buffer ------------------------------------------
  // Appends one received byte. A buffer that would overflow is discarded
  // first, so nothing is written past its end.
  void AppendRx(uint8_t b);
  // rxLength 0 and the buffer zero-filled.
  void ResetRx();
  // Appends a message to errorText: CR, then the text.
  void AddError(const std::string& message);

  // ---- core/: frames and transport -------------------------------------
  uint8_t CRC1(int last, const uint8_t* data);
  uint8_t CRC2(int last, const uint8_t* data);
  void FabrickiBrojToBCD(const std::string& text, uint8_t out[3]);
  void Suma(const std::string& amount, int p, uint8_t* frame);
  void BarkodToBCDDesno(const std::string& text, uint8_t out[7]);
  void BarkodToBCDLevo(const std::string& text, uint8_t out[7]);
  int FrameLength(const uint8_t* stored);
  void Write_(const uint8_t* data, int count);

  // ---- commands/: receipt commands --------------------------------------
  void Prijava(racun line);
  void ProdajaArt(racun line);
  void Placanje(racun line);
  void KrajRacuna();
  void PonistiArt(racun line);
  void StornirajRacun();
  void PrijavaOperatera();

  // ---- commands/: article and clock commands ----------------------------
  void UpisArtikla(int32_t number, const std::string& name, const std::string& barcode, int32_t taxGroup, double price);
  void CitanjeArtikla(int32_t number);
  void CitajSledeci();
  void IsprazniStampac(int32_t first, int32_t last);
  void IsprazniTotal();
  void DatumVreme();
  void PodesiVreme(int year, int month, int day, int hour, int minute, int second);

  // ---- commands/: report and service commands ---------------------------
  void Izvestaj(int kind, const std::string& first, const std::string& last);
  void LcdShow(const std::string& text, int mode);
  void FreeTextBegin();
  void FreeTextPrint(const std::string& text);
  void FreeTextEnd();
  void GetStatus();
  void OtvoriFioku();
  void IzlazPrinter();

  // ---- commands/: character sets and the answer timer -------------------
  std::string kodiraj(const std::string& text);
  std::string dekodiraj(const std::string& text);
  void TimerKasaTimer();

  // ---- intake/: receipt parser, article check, poll, result files -------
  void Obrada();
  double RoundTo(int digits, double value);
  bool Is_Number(const std::string& text);
  // The receipt start that follows a valid parse.
  void PocetakRacuna();
  void Provera(int index);
  void Send();
  void TimerTimer();
  // The first file of folder by name, passing over the files set aside and
  // the name passOver.
  bool UzmiBon(const std::string& folder, const std::string& extension, std::string& name,
               const std::string& passOver = {});
  // The moves that end a file. False when the file did not get there: the
  // bridge is then stopped with the cause on screen, or the file set aside
  // (intake/Results.cpp says which).
  bool Prebaci(const std::string& fileName, bool fromReceiptFolder);
  bool PrebaciTessaro(const std::string& fileName, bool fromReceiptFolder, int64_t receiptNumber);
  bool PrebaciGreska(const std::string& fileName, bool fromReceiptFolder);
  // The files passed over by the poll (intake/Results.cpp); a name is
  // there while a file of that name is in its input folder.
  bool SetAside(const std::string& fileName, bool fromReceiptFolder, const std::string& why);
  bool IsSetAside(const std::string& fileName, bool fromReceiptFolder);
  // Start: names whose files have gone leave the list.
  void ForgetVanishedAside();
  std::vector<std::string> setAsideFiles;
  bool setAsideRead = false;
  // At Start: a file the last run left on the device is settled before
  // anything is sent. False when Start must not go on.
  bool SettleInterrupted();
  // The operator's choice (or headless mode's policy) about a file the
  // last run left on the device, carried out. False when Start must not go
  // on.
  bool DecideInterrupted(const JournalRecord& r);
  bool IsEmpty(const std::string& folder);
  void ObrisiSadrzajBonFoldera(const std::string& folder);
  // The receipt-folder mode that Start applies.
  void IsprazniBonFolder();

  // ---- cashregister/: answers of the serial line ------------------------
  void ComPortRxChar(int count);
  std::string BCDToBarkod(const uint8_t bytes[7]);

  // ---- printer/: the fiscal printer ----------------------------------------
  void RECEIVED();
  std::string DekodirajGresku(uint8_t b11, uint8_t b12, uint8_t b13, uint8_t b14);
  // Opens the TCP connection to hostAddress (closing an open one and
  // waiting 1000 ms first when reconnect is set) and starts a new reader.
  // Throws platform::Error on failure.
  void OtvoriTcp(bool reconnect);
  // Model 4 senders: resumes the reader when the TCP link is chosen and the
  // reader is suspended.
  void ResumeReader();
  PrinterSession printer;

  // ---- config/: startup load and model layout -------------------------------
  void FormActivate();
  // The startup load without the Start it ends with: the session reset,
  // the windows filled from the stored configuration, the link opened.
  // False when the link failed and the instructions window was shown.
  bool StartupLoad();
  void ModelLayout();
  // Opens SetKonfiguracija when the window is created: Konfiguracija.dat,
  // or the built-in record when the file does not exist.
  void OtvoriKonfiguraciju();
  // Opens setArtikli when the window is created: artikli.dat, or the
  // initial row when the file does not exist or cannot be read.
  void OtvoriArtikle();

  // ---- shell/: main window ---------------------------------------------------
  void BtnStartClick();
  void BtnStart1Click();
  void BitBtn1Click();
  void BtnIzvestajiClick();
  void BtnKonfigClick();
  void BitBtn2Click();
  void Podesi();
  void MinimizeToTray();
  void MinimizeNormalni();
  void Minimize();  // the application's minimise event
  void Restore();   // back from the tray
  void FormMouseMove(int x);
  void Vratiti1Click();
  void Zatvori1Click();
  void FormClose();
  void FormDestroy();

  // Live configuration, read from the configuration window at the moment
  // of use; the built-in state (no link, no folders) without windows.
  LiveSettings Live() const;
  bool LinkIsSerial() const;
  bool LinkIsTcp() const;
  std::string ReceiptFolder() const;
  std::string CommandFolder() const;
  std::string ErrorFolder() const;
  std::string ArchiveFolder() const;

 private:
  bool trayMinimize_ = false;
  NoWindows noWindows_;
};
