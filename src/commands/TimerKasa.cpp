// The answer timer: every frame sent starts it (3000 ms, one-shot), every
// recognised answer stops it, so a tick means that the device has been
// silent since the last send. A frame is sent again three times; then a
// receipt is put to the operator, and an article or service command is given
// up with a message.
#include <cstring>

#include "articles/ArtUnit.h"
#include "cashregister/Answers.h"
#include "shell/dialogunit.h"

using namespace cashregister;

namespace {

constexpr const char* kSilenceText = "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.";
constexpr const char* kGiveUpText = "Doslo je do greske u komunikaciji!";
constexpr uint8_t kStatusCommand = 0x0D;

bool IsTessaroFamily(int model) { return model == 1 || model == 5; }

// Models 1 and 5 keep no copy of a receipt frame: it is built again from the
// line at stepIndex, as the next-line step first sent it (their end marker
// goes out as a payment), under the current sequence byte, with the
// builder's pauses. The builder's fresh count is undone, so that the
// re-sends go on counting. False when the line has nothing to send.
bool RebuildReceiptFrame(TForm1& f) {
  if (f.receipt.stepIndex < 0 || f.receipt.stepIndex >= kReceiptLines) return false;
  const int tag = f.receipt.receiptLines[f.receipt.stepIndex].tag;
  if (tag != kTagHeader && tag != kTagItem && tag != kTagPayment && tag != kTagEnd) return false;
  const int32_t count = f.link.receiptResendCount;
  NextLine(f);
  f.link.receiptResendCount = count;
  return true;
}

// Models 2, 3 and 4 send the stored copy of the receipt frame as it was.
void ResendReceiptCopy(TForm1& f) {
  const int length = f.FrameLength(f.link.lastReceiptFrame);
  if (f.modelIndex == 4)
    f.Write_(f.link.lastReceiptFrame, length);
  else
    f.ComPort.Write(f.link.lastReceiptFrame, length);
}

void ClearReceipt(TForm1& f) {
  f.receipt.receiptInProgress = false;
  f.receipt.checkAfterOpen = false;
  ClearCheckFlags(f);
}

// The receipt has had its four sends: the operator decides.
void AskAboutSilentReceipt(TForm1& f) {
  // Something else may have been sent, or the receipt ended, while the
  // question waited for the dialog.
  if (f.TimerKasa.Enabled() || f.link.receiptResendCount <= 2 || !(f.receipt.receiptInProgress || f.receipt.checkAfterOpen)) return;
  // The fiscal printer's own questions put other captions on the buttons.
  if (f.modelIndex == 4) f.Dialog->SetChoiceCaptions("Nastavi", "Zaustavi", "Ponovi");
  const int choice = f.Dialog->AskChoice("Greska!", kSilenceText);
  // A late answer closed the question; its handler has taken the receipt on.
  if (choice == 0) return;
  f.ResetRx();
  switch (choice) {
    case 1:
      // The device may well have printed what it did not confirm, so the
      // receipt is archived as done. It leaves no message behind: one kept
      // in errorText would end up in the description of some later file.
      if (IsTessaroFamily(f.modelIndex))
        f.PrebaciTessaro(f.receipt.bonFileName, true, 0);
      else
        f.Prebaci(f.receipt.bonFileName, true);
      GoOn(f);
      ClearReceipt(f);
      break;
    case 2:
      f.AddError(kSaleError);
      f.PrebaciGreska(f.receipt.bonFileName, true);
      StopBridge(f);
      ClearReceipt(f);
      break;
    default:
      if (!IsTessaroFamily(f.modelIndex)) {
        ResendReceiptCopy(f);
        f.TimerKasa.SetEnabled(true);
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
          if (RebuildReceiptFrame(f)) f.TimerKasa.SetEnabled(true);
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

void ReceiptSilence(TForm1& f) {
  if (f.link.receiptResendCount <= 2) {
    f.ResetRx();
    ++f.link.receiptResendCount;
    if (IsTessaroFamily(f.modelIndex)) {
      if (!RebuildReceiptFrame(f)) return;
    } else {
      ResendReceiptCopy(f);
    }
    f.TimerKasa.SetEnabled(true);
    return;
  }
  if (f.modelIndex != 1 && f.modelIndex != 5 && f.Dialog->Showing()) f.Dialog->Close();
  WhenDialogFree(f, [&f] { AskAboutSilentReceipt(f); });
}

// An article or service command has had its four sends.
void GiveUp(TForm1& f) {
  const bool command = f.command.commandActive;
  // An article write of a receipt's check: the receipt cannot go on.
  const bool check = f.modelIndex == 4 ? f.receipt.receiptInProgress && f.receipt.rewritingOldArticle
                                       : f.receipt.receiptContext && !f.receipt.receiptInProgress && !command && CheckWriteInFlight(f);
  f.link.resendCount = 0;
  f.link.lastShortCommand.clear();
  f.command.clearTotalsAfterReport = false;
  f.command.commandActive = false;
  f.command.reportActive = false;
  f.frmArt->EnableAllArticleButtons();
  WhenDialogFree(f, [&f, command, check] {
    const int32_t sequence = f.link.frameSequence;
    // Nothing is chosen here, so the message offers only "OK".
    f.Dialog->SetModes(false, true);
    f.Dialog->Prikazi("Greska", kGiveUpText);
    // A late answer closed the message; its handler goes on. Answers that
    // leave the sequence as it is still end the wait or send the next frame.
    if (f.link.frameSequence != sequence || !f.link.answerPending || f.TimerKasa.Enabled()) return;
    const bool statusQuery = f.link.lastFrame[7] == kStatusCommand;
    std::memset(f.link.lastFrame, 0, sizeof f.link.lastFrame);
    if (f.modelIndex == 4 && statusQuery) {
      // The printer never answered the status request of Start, or the one
      // the bridge put after a finished receipt.
      printer::StatusNeverCame(f);
      f.BtnStart1Click();
    } else if (command) {
      // The command file is done with: it goes to the error folder, where
      // the point-of-sale application learns why, and the next file is
      // taken instead of this one coming round again.
      GiveUpCommand(f, kGiveUpText);
      GoOn(f);
    } else if (check) {
      // The bridge stops with the receipt file left in its folder; the next
      // Start takes it again, as after the other refusals of the check.
      ClearCheckFlags(f);
      f.receipt.receiptInProgress = false;
      f.BtnStart1Click();
    }
  });
}

void ServiceSilence(TForm1& f) {
  if (!f.link.answerPending) return;
  if (f.link.resendCount > 2) {
    GiveUp(f);
    return;
  }
  ++f.link.resendCount;
  f.ResetRx();
  if (f.modelIndex == 2) {
    f.ComPort.WriteStr(f.link.lastShortCommand);
  } else {
    const int length = f.FrameLength(f.link.lastFrame);
    if (f.modelIndex == 4)
      f.Write_(f.link.lastFrame, length);
    else if (length > 0)
      f.ComPort.Write(f.link.lastFrame, length);
  }
  f.TimerKasa.SetEnabled(true);
}

}  // namespace

void TForm1::TimerKasaTimer() {
  TimerKasa.SetEnabled(false);
  // The printer has not reported ready after a finished document.
  if (printer::AskIfReadyOverdue(*this)) return;
  // The printer's article write in the middle of a receipt is no receipt
  // frame: sending the stored receipt frame for it would repeat the last
  // sale.
  const bool printerArticleWrite = modelIndex == 4 && receipt.receiptInProgress && link.answerPending && receipt.rewritingOldArticle;
  // Model 3's opening ahead of the article check is a receipt frame too:
  // without it the timer would let it go unanswered for ever.
  if ((receipt.receiptInProgress && !printerArticleWrite) || (modelIndex == 3 && receipt.checkAfterOpen)) {
    ReceiptSilence(*this);
    return;
  }
  ServiceSilence(*this);
}
