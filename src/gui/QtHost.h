// The windowed host: a modal form is its window with a nested event loop
// that runs until the form closes; the message boxes are QMessageBoxes with
// their Serbian captions; the tray icon is a QSystemTrayIcon.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "platform/Host.h"

class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QWidget;

class QFileDialog;

namespace gui {

class FormView;

class QtHost : public QObject, public platform::Host {
  Q_OBJECT

 public:
  QtHost();
  ~QtHost() override;

  // The window of a form; forms without one cannot be shown.
  void Register(platform::TForm& form, FormView* view);
  void Unregister(platform::TForm& form);
  FormView* ViewOf(const platform::TForm& form) const;

  void RunModal(platform::TForm& form) override;
  void FormShown(platform::TForm& form) override;
  void FormHidden(platform::TForm& form) override;
  bool Confirm(const std::string& text) override;
  void Warning(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> SaveFileName(const std::string& suggested) override;
  std::optional<std::string> OpenFileName(const std::string& suggested, const std::string& filter) override;
  void SetBusyCursor(bool busy) override;
  void OpenDocument(const std::string& path) override;
  void OpenFolder(const std::string& path) override;
  void ShowTrayIcon(platform::TForm& mainForm, const std::string& tip) override;
  void HideTrayIcon() override;
  void HideMainWindow(platform::TForm& form) override;
  void RestoreMainWindow(platform::TForm& form) override;
  void Quit() override;
  bool QuitRequested() const { return quitting_; }

  // Whether the desktop has a notification area. Without one the main window
  // is never hidden behind an icon: it could not be brought back.
  bool trayAvailable;

  // The tray icon's mouse messages for the main window: 515 for a double
  // click, 517 for the right button.
  std::function<void(int message)> onTrayMessage;

  // When set, takes the folders that would be opened in the desktop's file
  // manager: a test must not start one.
  std::function<void(const std::string& path)> onOpenFolder;

  // Runs once every modal window (a form, a message box or a file dialog)
  // is up, before its loop starts: a test answers it from here.
  std::function<void(QWidget& window)> onModalShown;

  // The tray icon while it exists (it is made on the first minimise to the
  // tray), and its menu.
  QSystemTrayIcon* TrayIcon() const { return tray_.get(); }
  QMenu* TrayMenu() const { return trayMenu_.get(); }

 private:
  // Shows a window modally and runs the loop until done() is true.
  void RunWindow(QWidget& window, const std::function<bool()>& done);
  // Shows a prepared file dialog modally: the chosen path, or nothing.
  std::optional<std::string> RunFileDialog(QFileDialog& dialog, const std::string& suggested);
  // Runs a message box and returns the button pressed (null when it was
  // closed without one).
  int RunBox(QMessageBox& box);
  QWidget* MainWidget() const;

  std::map<const platform::TForm*, FormView*> views_;
  const platform::TForm* mainForm_ = nullptr;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<QMenu> trayMenu_;
  bool busy_ = false;
  bool quitting_ = false;
};

}  // namespace gui
