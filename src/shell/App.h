// Program start: the six windows, created once in their order, each the
// single instance the others reach.
#pragma once

#include "articles/ArtUnit.h"
#include "config/Konfiguracija.h"
#include "core/Env.h"
#include "core/MainForm.h"
#include "reports/Izvestaji.h"
#include "shell/Activity.h"
#include "shell/ShellWindows.h"
#include "shell/UputstvoUnit.h"
#include "shell/dialogunit.h"

// The program's version, as --version and the windows' captions give it.
inline constexpr const char* kVersion = "3.5.3";

class Application {
 public:
  explicit Application(Env env);
  ~Application();

  Env env;
  TForm1 Form1;
  TDialog Dialog;
  TfrmArt frmArt;
  TFrmKonf FrmKonf;
  TfrmIzvestaji frmIzvestaji;
  TUputstvo Uputstvo;
  // What the main window shows of the bridge's work.
  Activity activity;
  ShellWindows windows;

  // Shows the main window; its first activation runs the startup load,
  // which ends by starting the bridge.
  void Run();
  // The end of the program: tables with unsaved changes are saved.
  void Shutdown();

 private:
  void WireForm1();
};
