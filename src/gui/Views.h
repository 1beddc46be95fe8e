// The windows of the bridge's forms, one class per form. The article window
// has its grid and lives in ArtView.h.
#pragma once

#include "gui/FormView.h"

class TForm1;
class TDialog;
class TFrmKonf;
class TUputstvo;
class TfrmIzvestaji;

namespace gui {

// The main window: fixed 300 x 290, the column of buttons. Minimising asks
// the bridge, which may hide it behind the tray icon.
class MainWindowView : public FormView {
  Q_OBJECT

 public:
  explicit MainWindowView(TForm1& form);
  bool CentredOnMainWindow() const override { return false; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  TForm1& form1_;
};

// The message dialog: always on top, fixed 386 x 170. In its error-choice
// mode it has no close box: the operator must choose.
class DialogView : public FormView {
  Q_OBJECT

 public:
  explicit DialogView(TDialog& dialog);
  void BeforeShow() override;
  bool CloseBoxAllowed() const override;

 private:
  bool ChoiceMode() const;
  TDialog& dialog_;
};

// The configuration window: no close box and no system menu, so it closes
// only through OK and OTKAZ.
class KonfView : public FormView {
  Q_OBJECT

 public:
  explicit KonfView(TFrmKonf& konf);
  bool CloseBoxAllowed() const override { return false; }
};

// The instructions window, centred on the screen.
class UputstvoView : public FormView {
  Q_OBJECT

 public:
  explicit UputstvoView(TUputstvo& uputstvo);
  bool CentredOnMainWindow() const override { return false; }
};

// The reports window: two panels, the buttons in bold.
class IzvestajiView : public FormView {
  Q_OBJECT

 public:
  explicit IzvestajiView(TfrmIzvestaji& izvestaji);
};

}  // namespace gui
