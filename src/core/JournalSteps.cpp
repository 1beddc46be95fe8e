/*
 * Passes a journal step's result through, and on failure shows the cause and stops the bridge
 * before returning false.
 */
#include "core/MainForm.h"

bool TForm1::Journaled(bool written) {
  if (written) return true;
  windows->ShowMessage(MessageMode::Plain, "Greska",
                       "Nije moguce upisati zapis o radu u toku (" + journal.Path() + ": " + journal.LastError() +
                           "). Rad je zaustavljen. Proverite radni direktorijum i pritisnite Start.");
  Stop();
  return false;
}
