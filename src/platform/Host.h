// The host shows everything modal: forms, the toolkit's standard message
// boxes and the default error display. Three hosts exist: the windowed one,
// the headless one (answers by policy and prints), and a scripted one for
// tests.
#pragma once

#include <optional>
#include <string>

namespace platform {

class TForm;

class Host {
 public:
  virtual ~Host();

  // Runs the modal loop for a form that TForm::ShowModal has shown; returns
  // when the form has asked to close.
  virtual void RunModal(TForm& form) = 0;
  // A non-modal form became visible or hidden (the main window).
  virtual void FormShown(TForm& form) { (void)form; }
  virtual void FormHidden(TForm& form) { (void)form; }

  // Confirmation box "Potvrda!" with "Da" and "Ne": true for "Da".
  virtual bool Confirm(const std::string& text) = 0;
  // Warning box "Upozorenje!" with "U redu".
  virtual void Warning(const std::string& text) = 0;
  // The toolkit's default display of an error that ended a handler.
  virtual void ShowError(const std::string& text) = 0;

  // File dialogs: the chosen path, or nothing when cancelled.
  virtual std::optional<std::string> SaveFileName(const std::string& suggested) = 0;
  virtual std::optional<std::string> OpenFileName(const std::string& suggested, const std::string& filter) = 0;

  // Brings the application's top-most windows back before a modal dialog.
  virtual void RestoreTopMosts() {}
  // Wait cursor on or off.
  virtual void SetBusyCursor(bool busy) { (void)busy; }
  // Opens a document with the desktop's viewer (the help file).
  virtual void OpenDocument(const std::string& path) { (void)path; }
  // Opens a folder in the desktop's file manager.
  virtual void OpenFolder(const std::string& path) { (void)path; }

  // Tray icon (shown while minimised to the tray).
  virtual void ShowTrayIcon(TForm& mainForm, const std::string& tip) {
    (void)mainForm;
    (void)tip;
  }
  virtual void HideTrayIcon() {}
  // Minimise and restore requests for the main window.
  virtual void HideMainWindow(TForm& form) { (void)form; }
  virtual void RestoreMainWindow(TForm& form) { (void)form; }
  // Ends the program after the main window has closed.
  virtual void Quit() {}
};

}  // namespace platform
