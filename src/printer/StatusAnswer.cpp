// The status answer: where the bridge leaves a device activity. After a
// finished receipt the printer reports ready and the file is archived under
// the receipt number; after Start the same answer starts the poll; a receipt
// or free text left open is closed, a busy printer is asked again.
#include "printer/PrinterAnswers.h"

namespace printer {

namespace {

constexpr int kBusyWaitMs = 5000;

void ClearActivityFlags(TForm1& f) {
  f.receipt.rewritingOldArticle = false;
  f.articleLoop.writeTableRunning = false;
  f.articleLoop.writeAllRunning = false;
  f.articleLoop.emptyingRunning = false;
  f.command.reportActive = false;
}

// A free-text document left open on the printer is finished: a blank line
// when it has none yet, then its end.
void FinishFreeText(TForm1& f, bool hasLines) {
  ClearActivityFlags(f);
  f.command.commandActive = true;
  f.ResetRx();
  if (hasLines)
    f.FreeTextEnd();
  else
    f.FreeTextPrint(" ");
}

constexpr const char* kInterruptedTitle = "Prekinut rad";

// The receipt the last run left on the printer, settled by the printer's
// own word: a receipt closed since the record began is that file, printed;
// the same number means the printer never closed it, so it is printed
// again. A lower number (another printer, a reset counter) tells nothing,
// and the operator decides as for a cash register. False when the bridge
// must not go on.
bool SettleLeftReceipt(TForm1& f, int64_t number) {
  if (!f.printer.interrupted) return true;
  const JournalRecord r = *f.printer.interrupted;
  f.printer.interrupted.reset();
  if (number < r.lastReceiptNumber) return f.DecideInterrupted(r);
  if (number > r.lastReceiptNumber) {
    f.windows->ShowMessage(MessageMode::OkOnly, kInterruptedTitle,
                           "Rad je prekinut dok je stampac radio na fajlu " + r.file +
                               ". Stampac je zatvorio racun broj " + std::to_string(number) +
                               ": fajl se arhivira kao odstampan.");
    return f.PrebaciTessaro(r.file, true, number);
  }
  f.windows->ShowMessage(MessageMode::OkOnly, kInterruptedTitle,
                         "Rad je prekinut dok je stampac radio na fajlu " + r.file +
                             ". Stampac nije zatvorio taj racun: fajl se stampa ponovo.");
  return f.Journaled(f.journal.Clear());
}

void Ready(TForm1& f, const Answer& a) {
  const int64_t number = ReceiptNumber(a);
  f.printer.lastReceiptNumber = number;
  f.ResetRx();
  if ((f.windows->CloseReportsWindow() || f.windows->CloseArticleWindow())) {
    f.windows->Start();
    return;
  }
  if (!SettleLeftReceipt(f, number)) {
    if (f.running) intake::StopBridge(f);
    return;
  }
  // bonFileName outlives the move of its file, so only a receipt the
  // printer has just closed is archived: a later ready report must not
  // move a new file of the same name that was never printed.
  if (f.printer.endConfirmed && !f.receipt.bonFileName.empty()) f.PrebaciTessaro(f.receipt.bonFileName, true, number);
  f.printer.endConfirmed = false;
  // An idle printer runs no command any more.
  f.command.commandActive = false;
  f.command.reportActive = false;
  f.windows->ShowReady(false);
  intake::ResumePoll(f);
}

// State 2 with no receipt of the bridge in hand: the operator closes,
// cancels or leaves the printer's open receipt.
void AskAboutOpenReceipt(TForm1& f) {
  f.ResetRx();
  f.windows->WhenDialogFree([&f] {
    const int choice = Ask(f, "Stampac je u statusu prodaje. Izaberite neku opciju za nastavak rada.",
                           "Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje");
    if (choice == 0) return;
    f.ResetRx();
    if (choice == 1) {
      CloseOnPrinter(f, false);
    } else if (choice == 2) {
      CloseOnPrinter(f, true);
    } else {
      // Left open, the receipt would take the next file's lines: the bridge
      // does not take files, and says so by showing Start.
      NothingLeft(f);
    }
  });
}

void StatusRefused(TForm1& f, const Answer& a) {
  const std::string text = "Doslo je do greske " + f.DekodirajGresku(a[11], a[12], a[13], a[14]) + kChooseSuffix;
  f.ResetRx();
  f.windows->WhenDialogFree([&f, text] {
    const int choice = Ask(f, text, "Nastavi", "Zaustavi", "Ponovi");
    if (choice == 0) return;
    f.ResetRx();
    if (choice == 3) {
      // What was refused is the status request itself.
      f.GetStatus();
      return;
    }
    // A receipt closed on the printer but never reported ready goes to the
    // error folder with its message; without a file no message is kept.
    if (f.printer.endConfirmed && !f.receipt.bonFileName.empty()) {
      f.AddError(intake::kSaleError);
      f.PrebaciGreska(f.receipt.bonFileName, true);
    }
    f.printer.endConfirmed = false;
    f.receipt.receiptInProgress = false;
    f.command.clearTotalsAfterReport = false;
    // The command that waited for this status is over either way.
    f.command.commandActive = false;
    f.command.reportActive = false;
    if (choice == 1)
      intake::ResumePoll(f);
    else
      intake::StopBridge(f);
  });
}

}  // namespace

void StatusAnswer(TForm1& f, const Answer& a) {
  f.printer.awaitingReady = false;
  if (a[9] != 0xFF) {
    StatusRefused(f, a);
    return;
  }
  switch (a[10]) {
    case 2:
    case 3:
      // The receipt the last run left is open and not paid in full: it is
      // cancelled, and the ready status after it has the file printed again.
      if (f.printer.interrupted) {
        f.ResetRx();
        CloseOnPrinter(f, true);
        return;
      }
      if (a[10] == 3) {
        f.ResetRx();
        CloseOnPrinter(f, false);
        return;
      }
      AskAboutOpenReceipt(f);
      return;
    case 4:
      // Paid in full, only the close missing: closed, the ready status
      // after it has the printer's number for the file.
      f.ResetRx();
      CloseOnPrinter(f, false);
      return;
    case 30:
      FinishFreeText(f, false);
      return;
    case 31:
      FinishFreeText(f, true);
      return;
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 22:
      f.ResetRx();
      f.env.loop.Sleep(kBusyWaitMs);
      f.GetStatus();
      return;
    case 70:
      f.GetStatus();
      return;
    case 1:
      if (f.command.commandActive || f.command.reportActive) {
        if (f.command.clearTotalsAfterReport) {
          f.command.clearTotalsAfterReport = false;
          f.IsprazniTotal();
          return;
        }
        // The report is through; the answer stays until the next frame.
        f.command.commandActive = false;
        f.command.reportActive = false;
        intake::ResumePoll(f);
        return;
      }
      break;
    default:
      break;
  }
  Ready(f, a);
}

bool AskIfReadyOverdue(TForm1& f) {
  if (f.modelIndex != 4 || !f.printer.awaitingReady || f.receipt.receiptInProgress) return false;
  f.printer.awaitingReady = false;
  f.GetStatus();
  return true;
}

void StatusNeverCame(TForm1& f) {
  // The printer confirmed the end: the receipt is printed, only its number
  // is unknown.
  if (f.printer.endConfirmed && !f.receipt.bonFileName.empty()) f.Prebaci(f.receipt.bonFileName, true);
  f.printer.endConfirmed = false;
}

}  // namespace printer
