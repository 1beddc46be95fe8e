// The fiscal printer's side of the answer timer: the ready report awaited
// after a document, and the status question that never got an answer.
#pragma once

class TForm1;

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
