// The serial receive path: every byte the device sends arrives here. Bytes
// are gathered in rxBuffer until they form a complete answer of the
// configured model's family, which is then handed to its handler.
#include <cstring>
#include <vector>

#include "cashregister/Answers.h"

namespace cashregister {

namespace {

constexpr uint8_t kLongStart = 0xAA;
constexpr uint8_t kShortStart = 0x5F;
constexpr uint8_t kCr = 0x0D;

// A long answer is complete when the buffer holds exactly its declared
// length and ends in CR; the check bytes are not examined.
bool IsLong(const TForm1& f, uint8_t code) {
  return f.link.rxLength >= 12 && f.link.rxBuffer[0] == kLongStart && f.link.rxBuffer[7] == code &&
         f.link.rxLength == f.link.rxBuffer[8] + 12 && f.link.rxBuffer[f.link.rxLength - 1] == kCr;
}

bool IsShort(const TForm1& f, uint8_t code) {
  return f.link.rxLength >= 4 && f.link.rxBuffer[0] == kShortStart && f.link.rxBuffer[1] == code &&
         f.link.rxLength == f.link.rxBuffer[2] + 4 && f.link.rxBuffer[f.link.rxLength - 1] == kCr;
}

// Model 2's article-mode close answer is known by its first four bytes.
bool IsQuadrelClose(const TForm1& f) {
  return f.link.rxLength >= 4 && f.link.rxBuffer[0] == kShortStart && f.link.rxBuffer[1] == 0x10 &&
         f.link.rxBuffer[2] == 0x00 && f.link.rxBuffer[3] == kCr;
}

// The first steps of a recognised answer. An open message dialog is closed
// first: it is a question about the silence this answer has just ended, or
// a message the answer makes stale, and the handler takes the flow on.
struct Steps {
  bool stopTimer;
  bool clearPending;
  bool fillBuffer;  // false: link.rxLength 0 only, the bytes stay until a branch clears them
  bool advanceSequence;
};

Answer FirstSteps(TForm1& f, const Steps& s) {
  const Answer a = CopyAnswer(f.link);
  f.windows->DeviceAnswered();
  if (f.windows->DialogShowing()) f.windows->CloseDialog();
  if (s.stopTimer) f.TimerKasa.SetEnabled(false);
  if (s.clearPending) f.link.answerPending = false;
  if (s.fillBuffer)
    f.ResetRx();
  else
    f.link.rxLength = 0;
  if (s.advanceSequence) f.link.frameSequence += 2;
  return a;
}

constexpr Steps kArticleAnswer{true, true, true, true};
constexpr Steps kReceiptClosed{true, false, true, true};
constexpr Steps kAcknowledgement{true, false, false, true};
constexpr Steps kModeAnswer{false, false, true, false};
constexpr Steps kModeArticleAnswer{true, true, true, false};
constexpr Steps kNoviAcknowledgement{true, true, false, true};

// Family A: models 1 (Tessaro) and 5 (Miravel). True when an answer was
// recognised.
bool DispatchTessaro(TForm1& f) {
  if (IsLong(f, 0x73)) {
    TessaroArticleRead(f, FirstSteps(f, kArticleAnswer));
  } else if (IsLong(f, 0x74)) {
    const Answer a = FirstSteps(f, kArticleAnswer);
    // Whichever step took the answer, the table on disk follows the device:
    // the check saves before it sends its next frame, the window's loops here.
    if (TessaroArticleLoopWritten(f, a))
      SaveArticles(f);
    else if (a[9] == 0xFF && CheckWriteInFlight(f))
      // Refused (byte 10 says why): the device does not hold the article,
      // so the table must not either, and the item cannot be sold.
      TessaroCheckWriteRefused(f, a[10]);
    else
      CheckArticleWritten(f);
  } else if (IsLong(f, 0x1C)) {
    TessaroReceiptClosed(f, FirstSteps(f, kReceiptClosed));
  } else if (IsLong(f, 0x1F)) {
    const Answer a = FirstSteps(f, kAcknowledgement);
    if (!TessaroArticleLoopRefused(f, a)) TessaroAcknowledged(f, a);
  } else {
    return false;
  }
  return true;
}

// Family B: model 2 (Quadrel), short answers in its article mode, framed
// answers in receipts.
bool DispatchQuadrel(TForm1& f) {
  for (uint8_t code : {uint8_t{0xFD}, uint8_t{0x00}, uint8_t{0x20}}) {
    if (IsShort(f, code)) {
      QuadrelArticleModeAnswer(f, code, FirstSteps(f, kModeAnswer));
      return true;
    }
  }
  if (IsQuadrelClose(f)) {
    QuadrelArticleModeAnswer(f, 0x10, FirstSteps(f, kModeAnswer));
    return true;
  }
  for (uint8_t code : {uint8_t{0x85}, uint8_t{0x80}}) {
    if (IsShort(f, code)) {
      QuadrelArticleModeAnswer(f, code, FirstSteps(f, kModeArticleAnswer));
      return true;
    }
  }
  if (IsLong(f, 0x20)) {
    QuadrelAcknowledged(f, FirstSteps(f, kAcknowledgement));
    return true;
  }
  return false;
}

// Family C: model 3 (Quadrel(Novi)).
bool DispatchNovi(TForm1& f) {
  if (IsLong(f, 0x16)) {
    NoviArticleRead(f, FirstSteps(f, kArticleAnswer));
    return true;
  }
  if (IsLong(f, 0x20)) {
    // An article-window answer that comes after a re-send is taken as
    // positive: the device acknowledges a repeated write with another
    // status.
    if (f.link.resendCount > 0 && !f.receipt.receiptContext) f.link.rxBuffer[9] = 0xFF;
    const Answer a = FirstSteps(f, kNoviAcknowledgement);
    if (f.receipt.receiptContext)
      NoviAcknowledged(f, a);
    else
      NoviArticleWindowAcknowledged(f, a);
    return true;
  }
  return false;
}

}  // namespace

}  // namespace cashregister

// The bytes are taken one at a time and every byte may complete an answer,
// as the fiscal printer's reader does over TCP: two answers that arrive in
// one event are both handled, and stray bytes in front of an answer are
// dropped up to its start byte instead of taking the answer with them.
void TForm1::ComPortRxChar(int count) {
  // An answer's pause before the next line counts from here, not from the
  // end of the steps its handler takes first.
  link.rxAtUs = env.loop.NowUs();
  struct OnlyWhileHandled {
    LinkState& link;
    ~OnlyWhileHandled() { link.rxAtUs = -1; }
  } onlyWhileHandled{link};
  const std::string bytes = ComPort.ReadStr(count);
  for (char c : bytes) {
    AppendRx(static_cast<uint8_t>(c));
    if (link.rxBuffer[0] != 0xAA && link.rxBuffer[0] != 0x5F) {
      ResetRx();
      continue;
    }
    if (modelIndex == 4) {
      RECEIVED();
      continue;
    }
    switch (modelIndex) {
      case 1:
      case 5:
        cashregister::DispatchTessaro(*this);
        break;
      case 2:
        cashregister::DispatchQuadrel(*this);
        break;
      case 3:
        cashregister::DispatchNovi(*this);
        break;
      default:
        break;
    }
  }
}
