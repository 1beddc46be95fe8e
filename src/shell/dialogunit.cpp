/*
 * Shows one modal dialog in three modes that share the same title, text and button row. The mode
 * flags are set before Prikazi, and FormShow turns them into visible buttons as the window
 * appears. Each button stores its result before closing, so the caller can read it when the modal
 * call returns.
 */
#include "shell/dialogunit.h"

using platform::ControlKind;

TDialog::TDialog(Env& env)
    : TForm(env.host, "Dialog"),
      Naslov(this, ControlKind::Label, "Naslov"),
      tekst(this, ControlKind::Memo, "tekst"),
      Button1(this, ControlKind::Button, "Button1", "U redu"),
      Button2(this, ControlKind::Button, "Button2", "Otkaz"),
      BtnErrOk(this, ControlKind::Button, "BtnErrOk", "Nastavi"),
      BtnErrStop(this, ControlKind::Button, "BtnErrStop", "Zaustavi"),
      BtnRepeat(this, ControlKind::Button, "BtnRepeat", "Ponovi"),
      BtnOK(this, ControlKind::Button, "BtnOK", "OK"),
      env_(env) {
  SetSize(386, 170);
  Naslov.SetBounds(8, 0, 361, 20);
  tekst.SetBounds(8, 29, 361, 67);
  tekst.SetLines({"tekst"});
  Button1.SetBounds(76, 104, 100, 25);
  Button2.SetBounds(204, 104, 100, 25);
  BtnErrOk.SetBounds(8, 104, 100, 25);
  BtnErrStop.SetBounds(139, 104, 100, 25);
  BtnRepeat.SetBounds(270, 104, 100, 25);
  // Lies exactly over BtnErrStop, which works because FormShow makes only one mode's buttons
  // visible.
  BtnOK.SetBounds(139, 104, 100, 25);

  Button1.OnClick = [this] {
    confirmed = 1;
    Close();
  };
  Button2.OnClick = [this] {
    confirmed = 0;
    Close();
  };
  // The counter goes up even when the same button is chosen twice running, which errorChoice alone
  // could not show.
  BtnErrOk.OnClick = [this] {
    errorChoice = 1;
    ++choicesMade;
    Close();
  };
  BtnErrStop.OnClick = [this] {
    errorChoice = 2;
    ++choicesMade;
    Close();
  };
  BtnRepeat.OnClick = [this] {
    errorChoice = 3;
    ++choicesMade;
    Close();
  };
  BtnOK.OnClick = [this] { Close(); };
  OnShow = [this] { FormShow(); };
  FormCreate();
}

void TDialog::FormCreate() {
  errorChoiceMode = false;
  okOnlyMode = false;
}

// With both flags set, okOnly wins and only BtnOK appears; with neither, Button1 and Button2 do.
void TDialog::FormShow() {
  confirmed = 0;
  const bool okOnly = okOnlyMode;
  const bool choice = !okOnly && errorChoiceMode;
  const bool plain = !okOnly && !choice;
  BtnOK.SetVisible(okOnly);
  BtnErrOk.SetVisible(choice);
  BtnErrStop.SetVisible(choice);
  BtnRepeat.SetVisible(choice);
  Button1.SetVisible(plain);
  Button2.SetVisible(plain);
}

void TDialog::Prikazi(const std::string& title, const std::string& text) {
  Naslov.SetCaption(title);
  tekst.SetText(text);
  env_.host.RestoreTopMosts();
  ShowModal();
}

void TDialog::SetChoiceCaptions(const std::string& left, const std::string& middle, const std::string& right) {
  BtnErrOk.SetCaption(left);
  BtnErrStop.SetCaption(middle);
  BtnRepeat.SetCaption(right);
}

int TDialog::AskChoice(const std::string& title, const std::string& text) {
  SetModes(true, false);
  const int before = choicesMade;
  Prikazi(title, text);
  // errorChoice still holds the previous answer if no button was pressed. After an earlier 3, a
  // dialog closed from outside leaves choicesMade equal to before, so the result is 0 and not the
  // old 3.
  return choicesMade != before ? errorChoice : 0;
}
