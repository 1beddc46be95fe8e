// What the fiscal printer's answer handling remembers between answers,
// beyond the fields every subsystem shares: how the receipt in hand has
// ended on the printer, and whether the bridge waits for the printer to
// report ready after a finished document.
#pragma once

class TForm1;

struct PrinterSession {
  // A receipt, or free text, has been ended on the printer and the bridge
  // waits for the status answer that reports it ready. When none comes
  // within the answer timer's period, the bridge asks for it itself.
  bool awaitingReady = false;
  // The printer has closed the receipt in hand with every line on it; the
  // ready status archives the file under the receipt number it carries.
  bool endConfirmed = false;
  // A line of the receipt in hand was refused and then skipped, or the
  // receipt was closed before its end: what the printer printed is not
  // what the file asked for.
  bool cutShort = false;
};

namespace printer {

// The answer timer's tick while the bridge waits for the ready status:
// the status is asked for, under the answer timer, and true returned.
// False when nothing is awaited.
bool AskIfReadyOverdue(TForm1& f);
// The status question has gone unanswered to its end: a receipt the
// printer has closed is archived without its number before the bridge
// stops, so that the next Start does not print it again.
void StatusNeverCame(TForm1& f);

}  // namespace printer
