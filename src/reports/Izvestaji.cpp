#include "reports/Izvestaji.h"

#include "core/MainForm.h"

using platform::ControlKind;

// The reports window's buttons come with the reports; this is the window's
// frame that the main window and the printer's answers refer to.
TfrmIzvestaji::TfrmIzvestaji(Env& env, TForm1& form1)
    : TForm(env.host, "frmIzvestaji"),
      BtnDnevni(this, ControlKind::Button, "BtnDnevni", "DNEVNI IZVESTAJ"),
      BtnPresekStanja(this, ControlKind::Button, "BtnPresekStanja", "PRESEK STANJA"),
      BtnPeriodicni(this, ControlKind::Button, "BtnPeriodicni", "PERIODICNI IZVESTAJ"),
      BtnArtikliFlash(this, ControlKind::Button, "BtnArtikliFlash", "IZVESTAJ PO ARTIKLIMA"),
      BtnArtikliBezPon(this, ControlKind::Button, "BtnArtikliBezPon", "IZVESTAJ ARTIKLI BEZ PON"),
      BtnOdeljenja(this, ControlKind::Button, "BtnOdeljenja", "IZVESTAJ PO ODELJENJIMA"),
      BtnOperateri(this, ControlKind::Button, "BtnOperateri", "IZVESTAJ PO KASIRIMA"),
      EdtOd(this, ControlKind::Edit, "EdtOd"),
      EdtDo(this, ControlKind::Edit, "EdtDo"),
      env_(env),
      form1_(form1) {
  SetSize(321, 369);
  OnActivate = [this] { FormActivate(); };
}

void TfrmIzvestaji::FormActivate() {
  (void)env_;
  (void)form1_;
}
