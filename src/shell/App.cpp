#include "shell/App.h"

Application::Application(Env e)
    : env(e),
      Form1(env),
      Dialog(env),
      frmArt(env, Form1),
      FrmKonf(env, Form1),
      frmIzvestaji(env, Form1),
      Uputstvo(env),
      windows(Form1, Dialog, frmArt, FrmKonf, frmIzvestaji) {
  Form1.windows = &windows;
  Form1.Dialog = &Dialog;
  Form1.frmArt = &frmArt;
  Form1.FrmKonf = &FrmKonf;
  Form1.frmIzvestaji = &frmIzvestaji;
  Form1.Uputstvo = &Uputstvo;
}

Application::~Application() = default;

void Application::Run() { Form1.Show(); }

void Application::Shutdown() {
  platform::DataSet::SaveAllModified([this](const std::string& message) { env.host.ShowError(message); });
}
