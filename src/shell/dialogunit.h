// The one message dialog of the bridge. Callers set the mode flags, the title
// and the text, show it modally and read the result afterwards.
#pragma once

#include <string>

#include "core/Env.h"
#include "platform/Controls.h"

class TDialog : public platform::TForm {
 public:
  explicit TDialog(Env& env);

  platform::TControl Naslov;      // title line
  platform::TControl tekst;       // message body (memo)
  platform::TControl Button1;     // "U redu", plain mode
  platform::TControl Button2;     // "Otkaz", plain mode
  platform::TControl BtnErrOk;    // "Nastavi", error-choice mode (left)
  platform::TControl BtnErrStop;  // "Zaustavi", error-choice mode (middle)
  platform::TControl BtnRepeat;   // "Ponovi", error-choice mode (right)
  platform::TControl BtnOK;       // "OK", OK-only mode

  // Result of the plain mode: 1 after "U redu", 0 after "Otkaz" or a close
  // without a button. Set to 0 each time the dialog is shown.
  int confirmed = 0;
  // Mode selectors; okOnlyMode takes precedence.
  bool errorChoiceMode = false;
  bool okOnlyMode = false;
  // Result of the error-choice mode: 1, 2 or 3 for the left, middle and
  // right button. Kept until one of the three buttons sets it again.
  int errorChoice = 0;
  // Counts the error-choice buttons pressed; a caller compares it before and
  // after the modal call to tell a choice from a close without one.
  int choicesMade = 0;

  void FormCreate();
  void FormShow();

  // Sets the title and the text, restores the top-most windows and shows
  // the dialog modally. The mode flags stay as the caller set them.
  void Prikazi(const std::string& title, const std::string& text);
  // Sets both mode flags.
  void SetModes(bool errorChoice, bool okOnly) {
    errorChoiceMode = errorChoice;
    okOnlyMode = okOnly;
  }
  // Error-choice captions, left to right.
  void SetChoiceCaptions(const std::string& left, const std::string& middle, const std::string& right);
  // Shows the dialog in error-choice mode and returns the choice made, or 0
  // when it was closed without one (a late device answer closed it).
  int AskChoice(const std::string& title, const std::string& text);

 private:
  Env& env_;
};
