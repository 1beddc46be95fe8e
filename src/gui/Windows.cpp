/*
 * Creates the views of the six forms, registers each with the host, and routes the host's tray
 * messages to the main form. The views are owned here while the host keeps plain pointers, so the
 * destructor has to undo both links.
 */
#include "gui/Windows.h"

#include "gui/ArtView.h"
#include "gui/QtHost.h"
#include "gui/Views.h"
#include "shell/App.h"

namespace gui {

Windows::Windows(Application& app, QtHost& host)
    : app_(app),
      host_(host),
      main_(std::make_unique<MainWindowView>(app.Form1)),
      dialog_(std::make_unique<DialogView>(app.Dialog)),
      art_(std::make_unique<ArtView>(app.frmArt, host)),
      konf_(std::make_unique<KonfView>(app.FrmKonf)),
      izvestaji_(std::make_unique<IzvestajiView>(app.frmIzvestaji)),
      uputstvo_(std::make_unique<UputstvoView>(app.Uputstvo)) {
  host_.Register(app.Form1, main_.get());
  host_.Register(app.Dialog, dialog_.get());
  host_.Register(app.frmArt, art_.get());
  host_.Register(app.FrmKonf, konf_.get());
  host_.Register(app.frmIzvestaji, izvestaji_.get());
  host_.Register(app.Uputstvo, uputstvo_.get());
  // The tray icon's double click and right button reach the main window as
  // its mouse messages.
  host_.onTrayMessage = [&app](int message) { platform::RunHandler([&] { app.Form1.FormMouseMove(message); }); };
}

// The body runs before the members are destroyed, so the views still exist while they are
// unregistered.
Windows::~Windows() {
  // The handler holds a reference to the application and must not outlive it.
  host_.onTrayMessage = nullptr;
  for (platform::TForm* form : std::initializer_list<platform::TForm*>{
           &app_.Form1, &app_.Dialog, &app_.frmArt, &app_.FrmKonf, &app_.frmIzvestaji, &app_.Uputstvo})
    host_.Unregister(*form);
}

}  // namespace gui
