#include "shell/App.h"

#include "cashregister/Answers.h"

Application::Application(Env e)
    : env(e),
      Form1(env),
      Dialog(env),
      frmArt(env, Form1),
      FrmKonf(env, Form1),
      frmIzvestaji(env, Form1),
      Uputstvo(env),
      activity(Form1),
      windows(Form1, Dialog, frmArt, FrmKonf, frmIzvestaji, Uputstvo, activity) {
  Form1.windows = &windows;
  WireForm1();
  Form1.Dialog = &Dialog;
  Form1.frmArt = &frmArt;
  Form1.FrmKonf = &FrmKonf;
  Form1.frmIzvestaji = &frmIzvestaji;
  Form1.Uputstvo = &Uputstvo;
}

Application::~Application() { Form1.ForgetWindows(); }

// The program start gives the main window its handlers and the answer
// timer what a silent device means: both live in the folders above the
// session.
void Application::WireForm1() {
  TForm1& f = Form1;
  f.BtnStart.OnClick = [&f] { f.BtnStartClick(); };
  f.BtnStart1.OnClick = [&f, this] {
    activity.OperatorStops();
    f.BtnStart1Click();
  };
  f.BitBtn1.OnClick = [&f] { f.BitBtn1Click(); };
  f.BtnIzvestaji.OnClick = [&f] { f.BtnIzvestajiClick(); };
  f.BtnKonfig.OnClick = [&f] { f.BtnKonfigClick(); };
  f.BitBtn2.OnClick = [&f] { f.BitBtn2Click(); };
  // The day folder may not exist yet: then the archive itself.
  f.BtnGreske.OnClick = [this] { env.host.OpenFolder(activity.ErrorFolder()); };
  f.BtnArhiva.OnClick = [this, &f] {
    const std::string day = activity.TodayFolder();
    env.host.OpenFolder(env.fs.DirectoryExists(day) ? day : f.ArchiveFolder());
  };
  f.Vrati1.OnClick = [&f] { f.Vratiti1Click(); };
  f.Zatvori1.OnClick = [&f] { f.Zatvori1Click(); };
  f.Timer.OnTimer = [&f] { f.TimerTimer(); };
  f.TimerKasa.OnTimer = [&f] { f.TimerKasaTimer(); };
  f.OnActivate = [&f] { f.FormActivate(); };
  f.OnClose = [&f] { f.FormClose(); };
  f.ComPort.OnRxChar = [&f](int count) { f.ComPortRxChar(count); };

  cashregister::InstallSilenceHandlers(f);
}

void Application::Run() { Form1.Show(); }

void Application::Shutdown() {
  platform::DataSet::SaveAllModified([this](const std::string& message) { env.host.ShowError(message); });
}
