// The reports window of the fiscal printer: the daily and the state report
// above, the periodic report and the reports by article, department and
// cashier ranges below, which take the two edits "OD" and "DO".
#pragma once

#include <cstdint>
#include <string>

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
  void BtnDnevniClick();
  void BtnPresekStanjaClick();
  void BtnPeriodicniClick();
  void BtnArtikliFlashClick();
  void BtnArtikliBezPonClick();
  void BtnOdeljenjaClick();
  void BtnOperateriClick();

 private:
  // The report by a number range: the check of both edits, then the
  // numbers written back and the report sent.
  void RangeReport(int kind, const char* emptyText, int32_t upper, bool clearTotals);
  void Refuse(const std::string& text);

  Env& env_;
  TForm1& form1_;
};
