// The answer timer: every frame sent starts it (3000 ms, one-shot), every
// recognised answer stops it, so a tick means that the device has been
// silent since the last send. A frame is sent again three times; what
// happens then is the work in hand's own (TForm1::silence).
#include "commands/Commands.h"
#include "core/Frames.h"
#include "core/Models.h"

namespace {

void ReceiptSilence(TForm1& f) {
  if (f.link.receiptResendCount <= 2) {
    f.ResetRx();
    ++f.link.receiptResendCount;
    commands::ResendReceiptFrame(f);
    return;
  }
  if (f.silence.receiptGivenUp) f.silence.receiptGivenUp();
}

void ServiceSilence(TForm1& f) {
  if (!f.link.answerPending) return;
  if (f.link.resendCount > 2) {
    if (f.silence.serviceGivenUp) f.silence.serviceGivenUp();
    return;
  }
  ++f.link.resendCount;
  f.ResetRx();
  // The timer before the write: a write that fails is one more silence,
  // never a bridge left waiting with no timer running.
  frames::StartAnswerTimer(f);
  if (f.modelIndex == 2) {
    f.device.Write(f.link.lastShortCommand);
  } else {
    const int length = f.FrameLength(f.link.lastFrame);
    if (length > 0) f.Write_(f.link.lastFrame, length);
  }
}

}  // namespace

void TForm1::TimerKasaTimer() {
  TimerKasa.SetEnabled(false);
  // The device has been silent for a whole answer period.
  if (receipt.receiptInProgress || receipt.checkAfterOpen || link.answerPending) {
    const std::string file = receipt.receiptInProgress || receipt.checkAfterOpen ? receipt.bonFileName
                             : command.commandActive                             ? command.commandFileName
                                                                                 : std::string();
    windows->WaitingForDevice(file);
  }
  // The printer has not reported ready after a finished document.
  if (silence.beforeResend && silence.beforeResend()) return;
  // The printer's article write in the middle of a receipt is no receipt
  // frame: sending the stored receipt frame for it would repeat the last
  // sale.
  const bool printerArticleWrite =
      modelIndex == 4 && receipt.receiptInProgress && link.answerPending && receipt.rewritingOldArticle;
  // Model 3's opening ahead of the article check is a receipt frame too:
  // without it the timer would let it go unanswered for ever.
  if ((receipt.receiptInProgress && !printerArticleWrite) || (modelIndex == 3 && receipt.checkAfterOpen)) {
    ReceiptSilence(*this);
    return;
  }
  ServiceSilence(*this);
}

namespace commands {

bool ResendReceiptFrame(TForm1& f) {
  const bool tessaro = Model(f.modelIndex).family == Family::Tessaro;
  if (!tessaro) {
    frames::StartAnswerTimer(f);
    f.Write_(f.link.lastReceiptFrame, f.FrameLength(f.link.lastReceiptFrame));
    return true;
  }
  const int step = f.receipt.stepIndex;
  return step >= 0 && step < kReceiptLines &&
         ResendReceiptLine(f, f.receipt.receiptLines[step], [&f] { frames::StartAnswerTimer(f); });
}

}  // namespace commands
