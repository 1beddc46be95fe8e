/*
 * Builds the windows of five forms and gives each its own looks and window behaviour. Each
 * constructor fixes the window at its form's size, calls BindControls, and then adjusts widgets
 * found by control name through WidgetOf; a name that yields no widget of the expected class is
 * passed over. Behaviour after construction is changed in two places: the main window turns a
 * minimise into a call on its form, and the dialog picks its title bar buttons from the form's
 * state.
 */
#include "gui/Views.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "config/Konfiguracija.h"
#include "core/MainForm.h"
#include "reports/Izvestaji.h"
#include "shell/UputstvoUnit.h"
#include "shell/dialogunit.h"

namespace gui {

namespace {

// qobject_cast gives null for a null widget and for one that is no push button, so callers can
// pass a WidgetOf result unchecked.
void SetIcon(QWidget* w, QStyle::StandardPixmap pixmap) {
  if (auto* b = qobject_cast<QPushButton*>(w)) b->setIcon(QApplication::style()->standardIcon(pixmap));
}

}  // namespace

// ---- Main window -------------------------------------------------------------

MainWindowView::MainWindowView(TForm1& form) : FormView(form), form1_(form) {
  setFixedSize(form.Width(), form.Height());
  BindControls();
  SetIcon(WidgetOf("BtnStart"), QStyle::SP_MediaPlay);
  SetIcon(WidgetOf("BtnStart1"), QStyle::SP_MediaStop);
  SetIcon(WidgetOf("BitBtn1"), QStyle::SP_FileDialogDetailedView);
  SetIcon(WidgetOf("BtnIzvestaji"), QStyle::SP_FileDialogContentsView);
  SetIcon(WidgetOf("BtnKonfig"), QStyle::SP_ComputerIcon);
  SetIcon(WidgetOf("BitBtn2"), QStyle::SP_DialogHelpButton);
  SetIcon(WidgetOf("BtnGreske"), QStyle::SP_DirOpenIcon);
  SetIcon(WidgetOf("BtnArhiva"), QStyle::SP_DirOpenIcon);
  // The link's failure and the totals may take two lines.
  for (const char* name : {"LblVeza", "LblDanas"})
    if (auto* label = qobject_cast<QLabel*>(WidgetOf(name))) {
      label->setWordWrap(true);
      // Top alignment keeps the first line in place when a second one appears below it.
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
  if (auto* label = qobject_cast<QLabel*>(WidgetOf("LblStanje"))) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  // One line per file, scrolled sideways rather than wrapped.
  if (auto* list = qobject_cast<QPlainTextEdit*>(WidgetOf("MemoFajlovi"))) {
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setFocusPolicy(Qt::NoFocus);
  }
}

// A restore sends WindowStateChange too, so the minimised bit is tested as well. The queued call
// has this view as its context, and Qt drops it if the view is destroyed first.
void MainWindowView::changeEvent(QEvent* event) {
  FormView::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
  // After the state change has been handled: the bridge may hide the window.
  QMetaObject::invokeMethod(
      this, [this] { platform::RunHandler([this] { form1_.Minimize(); }); }, Qt::QueuedConnection);
}

// ---- Message dialog ----------------------------------------------------------

DialogView::DialogView(TDialog& dialog) : FormView(dialog), dialog_(dialog) {
  setFixedSize(dialog.Width(), dialog.Height());
  BindControls();
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(13);
  setFont(arial);
  // darker(108) divides the brightness by 1.08, so a value of 240 becomes 222. The colour is read
  // once here, and a later palette change does not reach the style sheets below.
  const QString background = palette().color(QPalette::Inactive, QPalette::Window).darker(108).name();
  if (auto* title = qobject_cast<QLabel*>(WidgetOf("Naslov"))) {
    title->setAlignment(Qt::AlignCenter);
    title->setAutoFillBackground(true);
    title->setStyleSheet(QStringLiteral("color: blue; background: %1;").arg(background));
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(WidgetOf("tekst"))) {
    text->setFrameShape(QFrame::NoFrame);
    text->setFocusPolicy(Qt::NoFocus);
    text->setStyleSheet(QStringLiteral("background: %1;").arg(background));
  }
}

// Worked out from the two buttons at each call, so the form must set their visibility before
// BeforeShow runs.
bool DialogView::ChoiceMode() const { return dialog_.BtnErrOk.Visible() && !dialog_.BtnOK.Visible(); }

// setWindowFlags hides a window that is showing, so the flags are settled before the show and left
// alone when they already match.
void DialogView::BeforeShow() {
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (!ChoiceMode()) flags |= Qt::WindowCloseButtonHint;
  if (windowFlags() != flags) setWindowFlags(flags);
}

// The same test decides the close button in BeforeShow; the two must stay in step.
bool DialogView::CloseBoxAllowed() const { return !ChoiceMode(); }

// ---- Configuration window ----------------------------------------------------

KonfView::KonfView(TFrmKonf& konf) : FormView(konf) {
  // CustomizeWindowHint turns off the default title bar hints, which leaves out the close button
  // and the system menu.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
  setFixedSize(konf.Width(), konf.Height());
  BindControls();
  // The tray option's text stands left of its box.
  if (auto* tray = qobject_cast<QCheckBox*>(WidgetOf("cbTray"))) tray->setLayoutDirection(Qt::RightToLeft);
}

// ---- Instructions window -----------------------------------------------------

UputstvoView::UputstvoView(TUputstvo& uputstvo) : FormView(uputstvo) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(uputstvo.Width(), uputstvo.Height());
  BindControls();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(WidgetOf("Memo1"))) {
    // Skipped by the tab key: the button has the focus.
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setTabChangesFocus(true);
  }
  if (auto* cause = qobject_cast<QLabel*>(WidgetOf("Uzrok"))) {
    cause->setWordWrap(true);
    cause->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cause->setStyleSheet(QStringLiteral("color: darkred;"));
  }
}

// ---- Reports window ----------------------------------------------------------

IzvestajiView::IzvestajiView(TfrmIzvestaji& izvestaji) : FormView(izvestaji) {
  setFixedSize(izvestaji.Width(), izvestaji.Height());
  // Qt stacks later siblings on top, so the frames are made before BindControls to lie behind the
  // widgets it creates.
  auto* upper = new QFrame(this);
  upper->setFrameShape(QFrame::Panel);
  upper->setFrameShadow(QFrame::Raised);
  upper->setGeometry(0, 0, 321, 113);
  auto* lower = new QFrame(this);
  lower->setFrameShape(QFrame::Panel);
  lower->setFrameShadow(QFrame::Raised);
  // Starts at 113, where the upper panel ends, and reaches down to 346.
  lower->setGeometry(0, 113, 321, 233);
  BindControls();

  const platform::TControl& from = izvestaji.EdtOd;
  const platform::TControl& to = izvestaji.EdtDo;
  auto* od = new QLabel(QStringLiteral("OD"), this);
  // Sixteen pixels up and fourteen high leaves a gap of two: for a field at 40 the caption spans
  // 24 to 38.
  od->setGeometry(from.Left(), from.Top() - 16, from.Width(), 14);
  auto* doLabel = new QLabel(QStringLiteral("DO"), this);
  doLabel->setGeometry(to.Left(), to.Top() - 16, to.Width(), 14);

  for (platform::TControl* c : izvestaji.Controls()) {
    if (c->Kind() != platform::ControlKind::Button) continue;
    if (QWidget* w = WidgetOf(c->Name())) {
      // font() returns a constant reference, so a copy is made bold and set back.
      QFont bold = w->font();
      bold.setBold(true);
      w->setFont(bold);
    }
  }
}

}  // namespace gui
