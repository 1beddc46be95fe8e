// The reports window of the fiscal printer.
#pragma once

#include "core/Env.h"
#include "platform/Controls.h"

class TForm1;

class TfrmIzvestaji : public platform::TForm {
 public:
  TfrmIzvestaji(Env& env, TForm1& form1);

  platform::TControl BtnDnevni;
  platform::TControl BtnPresekStanja;
  platform::TControl BtnPeriodicni;
  platform::TControl BtnArtikliFlash;
  platform::TControl BtnArtikliBezPon;
  platform::TControl BtnOdeljenja;
  platform::TControl BtnOperateri;
  platform::TControl EdtOd;
  platform::TControl EdtDo;

  void FormActivate();

 private:
  Env& env_;
  TForm1& form1_;
};
