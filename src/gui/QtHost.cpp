/*
 * Shows the bridge's form models as Qt windows and runs its dialogs, tray icon and busy cursor. A
 * form must be registered with its view first; later calls look the view up by form. Modal forms,
 * message boxes and file dialogs all pass through RunWindow, a nested event loop that blocks the
 * caller until its condition holds or Quit has been called. FormShown records the main form, over
 * which modal forms and message boxes are then centred.
 */
#include "gui/QtHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUrl>
#include <stdexcept>

#include "gui/FormView.h"
#include "gui/Text.h"
#include "platform/Controls.h"

namespace gui {

namespace {

// Centres a window on another one, or on the screen when there is none.
void Centre(QWidget& window, const QWidget* over) {
  // The size is settled first, because the position below is computed from it.
  window.adjustSize();
  const QSize size = window.frameGeometry().size();
  QRect area;
  // A hidden main window, as when it sits in the tray, gives no useful place, so the screen is
  // used instead.
  if (over && over->isVisible()) {
    area = over->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  // A 400x300 window over a frame of 1000x800 at 0,0 goes to 299,249, since QRect puts that
  // frame's centre at 499,399.
  window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// A toolkit filter "text|pattern|text|pattern" as Qt's "text (pattern);;...".
QString QtFilter(const std::string& filter) {
  // "Text|*.txt;*.csv|All (*.*)|*.*" becomes "Text (*.txt *.csv);;All (*.*)". A last text without
  // a pattern is dropped.
  const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt reads the patterns from the parentheses, so a text that already has some is kept as it is
    // and its separate pattern is ignored.
    if (!text.contains(QLatin1Char('('))) text += QStringLiteral(" (") + pattern + QLatin1Char(')');
    out << text;
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace

QtHost::QtHost() : trayAvailable(QSystemTrayIcon::isSystemTrayAvailable()) {}

QtHost::~QtHost() {
  // Takes back the application-wide cursor that SetBusyCursor may have left set.
  if (busy_) QApplication::restoreOverrideCursor();
}

void QtHost::Register(platform::TForm& form, FormView* view) { views_[&form] = view; }

void QtHost::Unregister(platform::TForm& form) {
  views_.erase(&form);
  // MainWidget looks the main form up on each call, so it must not keep pointing at a form that
  // has been unregistered.
  if (mainForm_ == &form) mainForm_ = nullptr;
}

FormView* QtHost::ViewOf(const platform::TForm& form) const {
  auto it = views_.find(&form);
  return it == views_.end() ? nullptr : it->second;
}

QWidget* QtHost::MainWidget() const { return mainForm_ ? ViewOf(*mainForm_) : nullptr; }

void QtHost::RunWindow(QWidget& window, const std::function<bool()>& done) {
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  window.raise();
  window.activateWindow();
  // Runs before the first wait, so a hook that already finishes the window here ends the loop
  // without waiting for an event.
  if (onModalShown) onModalShown(window);
  // Timers and device events go on while the window is up, as in any modal
  // loop; the program's end also ends it.
  while (!done() && !quitting_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtHost::RunModal(platform::TForm& form) {
  FormView* view = ViewOf(form);
  // Without a window nothing could ever close the form, so this fails before the loop is entered.
  if (!view) throw std::logic_error("no window for the form " + form.Name());
  view->BeforeShow();
  QWidget* main = MainWidget();
  // The main form itself, when run modally, is centred on the screen, not on itself.
  Centre(*view, view->CentredOnMainWindow() && main != view ? main : nullptr);
  // The loop looks at the flag only after an event; FormView posts an empty call on a close by
  // program code so that the loop wakes up.
  RunWindow(*view, [&form] { return form.CloseRequested(); });
  view->hide();
}

void QtHost::FormShown(platform::TForm& form) {
  // The one form shown without a modal loop is the main window.
  mainForm_ = &form;
  FormView* view = ViewOf(form);
  if (!view) return;
  view->BeforeShow();
  Centre(*view, nullptr);
  view->show();
}

void QtHost::FormHidden(platform::TForm& form) {
  if (FormView* view = ViewOf(form)) view->hide();
}

int QtHost::RunBox(QMessageBox& box) {
  bool finished = false;
  connect(&box, &QMessageBox::finished, &box, [&finished] { finished = true; });
  if (QWidget* main = MainWidget()) Centre(box, main);
  RunWindow(box, [&finished] { return finished; });
  QAbstractButton* clicked = box.clickedButton();
  // No button has been clicked when Quit ended the loop. The 0 then returned matches no button, so
  // Confirm answers false.
  return clicked ? static_cast<int>(box.standardButton(clicked)) : 0;
}

bool QtHost::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Potvrda!"), ToQt(text), QMessageBox::Yes | QMessageBox::No);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Da"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Ne"));
  // Enter answers "Ne": every question asked here would otherwise delete
  // or change something on a key pressed out of habit, such as the
  // receipts of the receipt folder that were never printed.
  box.setDefaultButton(QMessageBox::No);
  // Closing the box or pressing Escape also counts as "Ne".
  box.setEscapeButton(QMessageBox::No);
  return RunBox(box) == QMessageBox::Yes;
}

void QtHost::Warning(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Upozorenje!"), ToQt(text), QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("U redu"));
  RunBox(box);
}

void QtHost::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Brelint"), ToQt(text), QMessageBox::Ok);
  RunBox(box);
}

std::optional<std::string> QtHost::RunFileDialog(QFileDialog& dialog, const std::string& suggested) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Paths are bytes in the file system's encoding, hence decodeName here and encodeName on the way
  // back, not the conversion used for texts.
  dialog.selectFile(QFile::decodeName(suggested.c_str()));
  bool finished = false;
  connect(&dialog, &QFileDialog::finished, &dialog, [&finished] { finished = true; });
  RunWindow(dialog, [&finished] { return finished; });
  // A dialog ended by Quit was never accepted, so it reads as a cancel.
  if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

std::optional<std::string> QtHost::SaveFileName(const std::string& suggested) {
  QFileDialog dialog(MainWidget());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  return RunFileDialog(dialog, suggested);
}

std::optional<std::string> QtHost::OpenFileName(const std::string& suggested, const std::string& filter) {
  QFileDialog dialog(MainWidget());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!filter.empty()) dialog.setNameFilter(QtFilter(filter));
  return RunFileDialog(dialog, suggested);
}

void QtHost::SetBusyCursor(bool busy) {
  // Qt stacks override cursors; skipping repeated calls keeps one set matched by one restore, so a
  // single false ends the busy state however often true was passed.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtHost::OpenDocument(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void QtHost::OpenFolder(const std::string& path) {
  // A set handler replaces the desktop's way of opening the folder altogether.
  if (onOpenFolder) {
    onOpenFolder(path);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void QtHost::ShowTrayIcon(platform::TForm& mainForm, const std::string& tip) {
  if (!trayAvailable) return;  // the window stays minimised as usual
  // Icon and menu are built on the first call only and then reused; later calls renew just the
  // picture and the tip, and the menu keeps the captions and controls of the first form.
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>();
    trayMenu_ = std::make_unique<QMenu>();
    // The menu items are the main window's own ("Vrati", "Zatvori").
    for (platform::TControl* c : mainForm.Controls()) {
      if (c->Kind() != platform::ControlKind::MenuItem) continue;
      QAction* action = trayMenu_->addAction(ToQt(c->Caption()));
      action->setObjectName(QString::fromStdString(c->Name()));
      connect(action, &QAction::triggered, this, [c] { c->Click(); });
    }
    tray_->setContextMenu(trayMenu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Looked up at each activation, so the handler may be set after the icon is shown.
      if (!onTrayMessage) return;
      if (reason == QSystemTrayIcon::DoubleClick) onTrayMessage(515);
      if (reason == QSystemTrayIcon::Context) onTrayMessage(517);
    });
  }
  QIcon icon = QApplication::windowIcon();
  // An application without a window icon gets a standard one, so that the tray entry can be seen
  // and clicked.
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
  tray_->setIcon(icon);
  tray_->setToolTip(ToQt(tip));
  tray_->show();
}

void QtHost::HideTrayIcon() {
  if (tray_) tray_->hide();
}

void QtHost::HideMainWindow(platform::TForm& form) {
  // Without a tray there would be no icon to bring the window back with, so it is left showing.
  if (!trayAvailable) return;
  if (FormView* view = ViewOf(form)) view->hide();
}

void QtHost::RestoreMainWindow(platform::TForm& form) {
  FormView* view = ViewOf(form);
  if (!view) return;
  // Brings the window back from minimised as well as from hidden.
  view->showNormal();
  view->raise();
  view->activateWindow();
}

void QtHost::Quit() {
  // Ends the nested loops, which exit on their own condition and not through
  // QCoreApplication::exit; a window run after this returns without waiting.
  quitting_ = true;
  // Queued, so that it also works before the main loop has started.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace gui
