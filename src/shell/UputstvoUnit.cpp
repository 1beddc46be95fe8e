/*
 * Builds a fixed help window with a memo, a closing button and a cause label that starts without
 * text and is filled from outside. StartupLoad shows it modally, so the button's Close() is what
 * lets the start-up go on and report its failure.
 */
#include "shell/UputstvoUnit.h"

using platform::ControlKind;

TUputstvo::TUputstvo(Env& env)
    : TForm(env.host, "Uputstvo"),
      Memo1(this, ControlKind::Memo, "Memo1"),
      BitBtn1(this, ControlKind::Button, "BitBtn1"),
      Uzrok(this, ControlKind::Label, "Uzrok") {
  SetSize(425, 270);
  Memo1.SetBounds(0, 0, 417, 155);
  BitBtn1.SetBounds(171, 165, 75, 25);
  Uzrok.SetBounds(8, 198, 409, 40);
  BitBtn1.OnClick = [this] { Button1Click(); };
  // Comes last because it fills controls that must already be built.
  FormCreate();
}

void TUputstvo::FormCreate() {
  BitBtn1.SetCaption("U redu");
  Memo1.ClearLines();
  Memo1.SetLines({
      "KORACI PRE PRVOG POKRETANJA PROGRAMA \"BRELINT\":",
      "1.    Pritisnite komandno dugme KONFIGURACIJA",
      "2.    Izvrsite konfiguraciju programa (COM port, Model kase, Broj kase...)",
      "",
      "KORACI PRE SVAKOG POKRETANJA PROGRAMA \"BRELINT\":",
      "1.   Fiskalna kasa mora biti povezana sa racunarom i ukljucena.",
      "2.   Fiskalna kasa mora biti prebacena u odgovarajuci rezim rada.",
  });
}

void TUputstvo::Button1Click() { Close(); }
