#include "gui/FormView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "gui/Text.h"

namespace gui {

using platform::ControlKind;
using platform::TControl;

FormView::FormView(platform::TForm& form, QWidget* parent) : QWidget(parent, Qt::Window), form_(form) {
  setObjectName(QString::fromStdString(form.Name()));
  // The forms were laid out for a small font; the places and sizes of their
  // controls count on it.
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  subscription_ = form_.Subscribe([this](platform::TForm&, TControl* changed) {
    Sync(changed);
    // A form closed by program code ends its modal loop; wake the loop up so
    // that it sees the close at once.
    if (!changed && form_.CloseRequested())
      QMetaObject::invokeMethod(
          this, [] {}, Qt::QueuedConnection);
  });
}

FormView::~FormView() { form_.Unsubscribe(subscription_); }

QWidget* FormView::WidgetOf(const std::string& controlName) const {
  for (const auto& [control, widget] : widgets_)
    if (control->Name() == controlName) return widget;
  return nullptr;
}

void FormView::BindControls() {
  for (TControl* c : form_.Controls()) {
    if (widgets_.count(c)) continue;
    switch (c->Kind()) {
      case ControlKind::MenuItem:
      case ControlKind::Grid:
      case ControlKind::Navigator:
        break;  // the tray menu and the article grid have views of their own
      default:
        Bind(*c);
    }
  }
  Sync(nullptr);
}

QWidget* FormView::Bind(TControl& c) {
  QWidget* w = nullptr;
  switch (c.Kind()) {
    case ControlKind::Button: {
      auto* b = new QPushButton(this);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [&c] { c.Click(); });
      w = b;
      break;
    }
    case ControlKind::Edit: {
      auto* e = new QLineEdit(this);
      connect(e, &QLineEdit::textEdited, this, [&c](const QString& text) { c.Type(FromQt(text)); });
      w = e;
      break;
    }
    case ControlKind::Label:
      w = new QLabel(this);
      break;
    case ControlKind::Memo: {
      // No memo of the bridge takes input: it shows messages and steps.
      auto* m = new QPlainTextEdit(this);
      m->setReadOnly(true);
      w = m;
      break;
    }
    case ControlKind::CheckBox: {
      auto* b = new QCheckBox(this);
      // The model toggles and may set it back (a refused choice); the box
      // shows what the model holds.
      connect(b, &QCheckBox::clicked, this, [this, &c, b] {
        c.Click();
        SyncControl(c, b);
      });
      w = b;
      break;
    }
    case ControlKind::RadioButton: {
      auto* b = new QRadioButton(this);
      // The model keeps the group; Qt's own exclusivity would run ahead of it.
      b->setAutoExclusive(false);
      connect(b, &QRadioButton::clicked, this, [this, &c, b] {
        c.Click();
        SyncControl(c, b);
      });
      w = b;
      break;
    }
    case ControlKind::ComboBox: {
      auto* box = new QComboBox(this);
      box->setEditable(false);
      connect(box, qOverload<int>(&QComboBox::activated), this, [this, &c, box](int index) {
        c.Pick(index);
        SyncControl(c, box);
      });
      w = box;
      break;
    }
    default:
      return nullptr;
  }
  w->setObjectName(QString::fromStdString(c.Name()));
  widgets_[&c] = w;
  SyncControl(c, w);
  return w;
}

void FormView::Sync(TControl* changed) {
  if (changed) {
    auto it = widgets_.find(changed);
    if (it != widgets_.end()) SyncControl(*changed, it->second);
    return;
  }
  setWindowTitle(form_.Caption().empty() ? QStringLiteral("Brelint") : ToQt(form_.Caption()));
  for (const auto& [control, widget] : widgets_) SyncControl(*control, widget);
}

void FormView::SyncControl(TControl& c, QWidget* w) {
  const QSignalBlocker block(w);
  if (c.Width() > 0 && c.Height() > 0) w->setGeometry(c.Left(), c.Top(), c.Width(), c.Height());
  w->setEnabled(c.Enabled());
  w->setVisible(c.Visible());
  switch (c.Kind()) {
    case ControlKind::Button:
      static_cast<QPushButton*>(w)->setText(ToQt(c.Caption()));
      break;
    case ControlKind::Edit: {
      auto* e = static_cast<QLineEdit*>(w);
      const QString text = ToQt(c.Text());
      if (e->text() != text) e->setText(text);
      break;
    }
    case ControlKind::Label:
      static_cast<QLabel*>(w)->setText(ToQt(c.Caption()));
      break;
    case ControlKind::Memo: {
      auto* m = static_cast<QPlainTextEdit*>(w);
      QStringList lines;
      for (const std::string& line : c.Lines()) lines << ToQt(line);
      const QString text = lines.join(QLatin1Char('\n'));
      if (m->toPlainText() != text) m->setPlainText(text);
      break;
    }
    case ControlKind::CheckBox: {
      auto* b = static_cast<QCheckBox*>(w);
      b->setText(ToQt(c.Caption()));
      b->setChecked(c.Checked());
      break;
    }
    case ControlKind::RadioButton: {
      auto* b = static_cast<QRadioButton*>(w);
      b->setText(ToQt(c.Caption()));
      b->setChecked(c.Checked());
      break;
    }
    case ControlKind::ComboBox: {
      auto* box = static_cast<QComboBox*>(w);
      QStringList items;
      for (const std::string& item : c.Items()) items << ToQt(item);
      QStringList shown;
      for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
      if (shown != items) {
        box->clear();
        box->addItems(items);
      }
      box->setCurrentIndex(c.ItemIndex());
      break;
    }
    default:
      break;
  }
}

void FormView::closeEvent(QCloseEvent* event) {
  // The host hides the window once the form has closed; the form's own
  // close handler runs first.
  event->ignore();
  if (CloseBoxAllowed()) form_.Close();
}

}  // namespace gui
