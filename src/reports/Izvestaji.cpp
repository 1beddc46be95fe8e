#include "reports/Izvestaji.h"

#include "core/MainForm.h"

using platform::ControlKind;

// The window as the main window opens it: caption, size and the places of
// its buttons and edits. The reports behind the buttons come with the
// reports themselves; until then the buttons do nothing.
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
  SetCaption("Izvestaji");
  SetSize(321, 369);

  // Upper panel (321 x 113): the two reports without parameters.
  constexpr int kLeft = (321 - 177) / 2;
  BtnDnevni.SetBounds(kLeft, 24, 177, 25);
  BtnPresekStanja.SetBounds(kLeft, 64, 177, 25);
  // Lower panel (321 x 233 from 113): "OD" and "DO" side by side, then the
  // five reports that take them.
  EdtOd.SetBounds(kLeft, 145, 80, 21);
  EdtDo.SetBounds(kLeft + 97, 145, 80, 21);
  BtnPeriodicni.SetBounds(kLeft, 180, 177, 25);
  BtnArtikliFlash.SetBounds(kLeft, 212, 177, 25);
  BtnArtikliBezPon.SetBounds(kLeft, 244, 177, 25);
  BtnOdeljenja.SetBounds(kLeft, 276, 177, 25);
  BtnOperateri.SetBounds(kLeft, 308, 177, 25);

  OnActivate = [this] { FormActivate(); };
}

void TfrmIzvestaji::FormActivate() {
  (void)env_;
  // The printer prints reports only for a logged-in operator; its answer
  // sets operatorLoggedIn.
  if (!form1_.operatorLoggedIn) form1_.PrijavaOperatera();
}
