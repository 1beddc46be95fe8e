// What a silent device means for the work in hand, once the answer timer
// has sent its frame four times: a receipt is put to the operator, an
// article or service command is given up with a message.
#include <cstring>

#include "cashregister/Answers.h"
#include "commands/ArticleLoops.h"
#include "core/Models.h"
#include "printer/PrinterSession.h"

namespace cashregister {

namespace {

constexpr const char* kSilenceText = "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.";
constexpr const char* kGiveUpText = "Doslo je do greske u komunikaciji!";
constexpr uint8_t kStatusCommand = 0x0D;

bool IsTessaroFamily(int model) { return Model(model).family == Family::Tessaro; }

void ClearReceipt(TForm1& f) {
  f.receipt.receiptInProgress = false;
  f.receipt.checkAfterOpen = false;
  ClearCheckFlags(f);
}

// The receipt has had its four sends: the operator decides.
void AskAboutSilentReceipt(TForm1& f) {
  // Something else may have been sent, or the receipt ended, while the
  // question waited for the dialog.
  if (f.TimerKasa.Enabled() || f.link.receiptResendCount <= 2 ||
      !(f.receipt.receiptInProgress || f.receipt.checkAfterOpen))
    return;
  // The fiscal printer's own questions put other captions on the buttons.
  if (f.modelIndex == 4) f.windows->SetChoiceCaptions("Nastavi", "Zaustavi", "Ponovi");
  const int choice = f.windows->AskChoice("Greska!", kSilenceText);
  // A late answer closed the question; its handler has taken the receipt on.
  if (choice == 0) return;
  f.ResetRx();
  switch (choice) {
    case 1:
      // The device may well have printed what it did not confirm, so the
      // receipt is archived as done. It leaves no message behind: one kept
      // in errorText would end up in the description of some later file.
      f.givenUp = FileResult::SilenceGivenUp;
      if (IsTessaroFamily(f.modelIndex))
        f.PrebaciTessaro(f.receipt.bonFileName, true, 0);
      else
        f.Prebaci(f.receipt.bonFileName, true);
      GoOn(f);
      ClearReceipt(f);
      break;
    case 2:
      f.AddError(kSaleError);
      f.givenUp = FileResult::OperatorGivenUp;
      f.PrebaciGreska(f.receipt.bonFileName, true);
      StopBridge(f);
      ClearReceipt(f);
      break;
    default:
      if (!IsTessaroFamily(f.modelIndex)) {
        commands::ResendReceiptFrame(f);
        break;
      }
      // Prijava and Placanje count afresh, giving the line three more
      // re-sends; a rebuilt sale keeps the count, so that the next silence
      // asks at once.
      if (f.receipt.stepIndex < 0 || f.receipt.stepIndex >= kReceiptLines) break;
      switch (f.receipt.receiptLines[f.receipt.stepIndex].tag) {
        case kTagHeader:
          f.Prijava(f.receipt.receiptLines[f.receipt.stepIndex]);
          break;
        case kTagItem:
          commands::ResendReceiptFrame(f);
          break;
        case kTagPayment:
        case kTagEnd:
          f.Placanje(f.receipt.receiptLines[f.receipt.stepIndex]);
          break;
        default:
          break;
      }
      break;
  }
}

void ReceiptGivenUp(TForm1& f) {
  if (!IsTessaroFamily(f.modelIndex) && f.windows->DialogShowing()) f.windows->CloseDialog();
  f.windows->WhenDialogFree([&f] { AskAboutSilentReceipt(f); });
}

// An article or service command has had its four sends.
void GiveUp(TForm1& f) {
  const bool command = f.command.commandActive;
  // An article write of a receipt's check: the receipt cannot go on.
  const bool check =
      f.modelIndex == 4 ? f.receipt.receiptInProgress && f.receipt.rewritingOldArticle
                        : f.receipt.receiptContext && !f.receipt.receiptInProgress && !command && CheckWriteInFlight(f);
  f.link.resendCount = 0;
  f.link.lastShortCommand.clear();
  f.command.clearTotalsAfterReport = false;
  f.command.commandActive = false;
  f.command.reportActive = false;
  // The article loop in hand ends with it: a flag left set would take the
  // next article answer of a receipt's check for a step of the loop.
  commands::ClearLoopFlags(f);
  f.windows->EnableArticleButtons(ArticleButtons::AllAndSync);
  f.windows->WhenDialogFree([&f, command, check] {
    const int32_t sequence = f.link.frameSequence;
    // Nothing is chosen here, so the message offers only "OK".
    f.windows->ShowMessage(MessageMode::OkOnly, "Greska", kGiveUpText);
    // A late answer closed the message; its handler goes on. Answers that
    // leave the sequence as it is still end the wait or send the next frame.
    if (f.link.frameSequence != sequence || !f.link.answerPending || f.TimerKasa.Enabled()) return;
    const bool statusQuery = f.link.lastFrame[7] == kStatusCommand;
    std::memset(f.link.lastFrame, 0, sizeof f.link.lastFrame);
    if (f.modelIndex == 4 && statusQuery) {
      // The printer never answered the status request of Start, or the one
      // the bridge put after a finished receipt.
      printer::StatusNeverCame(f);
      f.Stop();
    } else if (command) {
      // The command file is done with: it goes to the error folder, where
      // the point-of-sale application learns why, and the next file is
      // taken instead of this one coming round again.
      f.givenUp = FileResult::SilenceGivenUp;
      GiveUpCommand(f, kGiveUpText);
      GoOn(f);
    } else if (check) {
      // The bridge stops with the receipt file left in its folder; the next
      // Start takes it again, as after the other refusals of the check.
      ClearCheckFlags(f);
      f.receipt.receiptInProgress = false;
      f.Stop();
    }
  });
}

}  // namespace

void InstallSilenceHandlers(TForm1& f) {
  f.silence.beforeResend = [&f] { return printer::AskIfReadyOverdue(f); };
  f.silence.receiptGivenUp = [&f] { ReceiptGivenUp(f); };
  f.silence.serviceGivenUp = [&f] { GiveUp(f); };
}

}  // namespace cashregister
