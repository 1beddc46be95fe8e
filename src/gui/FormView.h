// A window over a form model. The widgets are made from the form's controls
// (kind, caption, place and state) and follow the model's change
// notifications; what the operator does goes back to the model as Click,
// Pick or Type, so that every handler runs in the bridge.
#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "platform/Controls.h"

namespace gui {

class FormView : public QWidget {
  Q_OBJECT

 public:
  explicit FormView(platform::TForm& form, QWidget* parent = nullptr);
  ~FormView() override;

  platform::TForm& Form() const { return form_; }
  // The widget of a control, by the control's name; null when none.
  QWidget* WidgetOf(const std::string& controlName) const;

  // Called by the host right before the form is shown: window flags that
  // depend on the form's mode at that moment.
  virtual void BeforeShow() {}
  // Where the host centres the window: on the main window, or on the screen.
  virtual bool CentredOnMainWindow() const { return true; }
  // Whether the window's close box may close the form.
  virtual bool CloseBoxAllowed() const { return true; }

 protected:
  // Widgets for every control that has a plain widget (buttons, edits,
  // labels, memos, check boxes, radio buttons, combo boxes), placed by the
  // controls' bounds.
  void BindControls();
  // The widget of one control, made and placed on this window.
  QWidget* Bind(platform::TControl& control);
  // Brings widgets in line with the model: one control, or all of them and
  // the caption when changed is null.
  virtual void Sync(platform::TControl* changed);
  void SyncControl(platform::TControl& control, QWidget* widget);

  void closeEvent(QCloseEvent* event) override;

 private:
  platform::TForm& form_;
  std::map<platform::TControl*, QWidget*> widgets_;
  int subscription_ = 0;
};

}  // namespace gui
